/*
 * Reads and writes the little-endian layouts of the asset formats and writes whole files
 * atomically. ByteReader moves a cursor over a buffer. An overrun sets the failed flag, which none
 * of these methods clears, and parks the cursor at the end so later reads return zero or empty
 * values. WriteFileAtomic writes through a per-process temporary file that
 * RemoveAtomicWriteLeftovers can delete after a killed run.
 */
#include "formats/binary_io.h"
#include "formats/atomic_write.h"

#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace formats {

bool ByteReader::Take(std::size_t count, const std::uint8_t*& out) {
  if (count > Remaining()) {
    failed_ = true;
    // Without this, a smaller read after a failed one could succeed mid-record.
    pos_ = size_;
    return false;
  }
  out = data_ + pos_;
  pos_ += count;
  return true;
}

std::uint8_t ByteReader::U8() {
  const std::uint8_t* p;
  return Take(1, p) ? p[0] : 0;
}

std::int8_t ByteReader::I8() { return static_cast<std::int8_t>(U8()); }

std::uint16_t ByteReader::U16() {
  const std::uint8_t* p;
  if (!Take(2, p)) return 0;
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int16_t ByteReader::I16() { return static_cast<std::int16_t>(U16()); }

std::uint32_t ByteReader::U32() {
  const std::uint8_t* p;
  if (!Take(4, p)) return 0;
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::int32_t ByteReader::I32() { return static_cast<std::int32_t>(U32()); }

float ByteReader::F32() { return std::bit_cast<float>(U32()); }

std::string ByteReader::ZString() {
  // Without a terminator, the rest of the buffer is returned and the reader fails. At the end,
  // memchr scans zero bytes and lands here too.
  const void* zero = std::memchr(data_ + pos_, 0, Remaining());
  if (!zero) {
    std::string rest(reinterpret_cast<const char*>(data_ + pos_), Remaining());
    pos_ = size_;
    failed_ = true;
    return rest;
  }
  std::size_t length = static_cast<const std::uint8_t*>(zero) - (data_ + pos_);
  std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
  pos_ += length + 1;
  return text;
}

std::string ByteReader::FixedString(std::size_t width) {
  const std::uint8_t* p;
  if (!Take(width, p)) return {};
  // All width bytes are consumed whatever the text length. The text stops at the first zero or
  // fills the whole field.
  const void* zero = std::memchr(p, 0, width);
  std::size_t length = zero ? static_cast<const std::uint8_t*>(zero) - p : width;
  return std::string(reinterpret_cast<const char*>(p), length);
}

bool ByteReader::Bytes(void* out, std::size_t count) {
  const std::uint8_t* p;
  if (!Take(count, p)) return false;
  if (count) std::memcpy(out, p, count);
  return true;
}

bool ByteReader::Skip(std::size_t count) {
  const std::uint8_t* p;
  return Take(count, p);
}

bool ByteReader::Seek(std::size_t offset) {
  if (offset > size_) {
    failed_ = true;
    pos_ = size_;
    return false;
  }
  pos_ = offset;
  return true;
}

bool ByteReader::Fits(std::uint64_t count, std::size_t minElementSize) const {
  if (minElementSize == 0) return true;
  // Division avoids overflowing count × size: with 10 bytes left and 4-byte elements, at most 2
  // fit.
  return count <= Remaining() / minElementSize;
}

void ByteWriter::U16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::ZString(std::string_view text) {
  Bytes(text.data(), text.size());
  U8(0);
}

void ByteWriter::FixedString(std::string_view text, std::size_t width) {
  std::size_t used = std::min(text.size(), width);
  Bytes(text.data(), used);
  // Longer text is cut to width, and text of exactly width gets no terminating zero.
  bytes_.insert(bytes_.end(), width - used, 0);
}

void ByteWriter::Bytes(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

void ByteWriter::PatchU32(std::size_t offset, std::uint32_t v) {
  // Offsets whose four bytes are not all written yet are ignored silently.
  if (offset + 4 > bytes_.size()) return;
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string AtomicWriteTempPath(const std::string& path, int pid) { return path + ".tmp" + std::to_string(pid); }

std::size_t RemoveAtomicWriteLeftovers(const std::string& folder, int pid) {
  const std::string suffix = AtomicWriteTempPath("", pid);
  std::error_code ec;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the suffix, so a file called just ".tmp<pid>" is kept.
    if (name.size() > suffix.size() && name.ends_with(suffix) && it->is_regular_file(ec))
      leftovers.push_back(it->path());
  }
  std::size_t removed = 0;
  // Paths are gathered first so the directory is not changed while it is iterated.
  for (const std::filesystem::path& path : leftovers) removed += std::filesystem::remove(path, ec) ? 1 : 0;
  return removed;
}

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string temp = AtomicWriteTempPath(path, static_cast<int>(::getpid()));
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // ok goes last, so fflush, fsync and fclose all run even after a failed step and the file is
  // always closed.
  ok = (std::fflush(file) == 0) && ok;
  ok = (::fsync(::fileno(file)) == 0) && ok;
  ok = (std::fclose(file) == 0) && ok;
  // Syncing before the rename puts the data on disk before the target name points at it.
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

} // namespace formats
