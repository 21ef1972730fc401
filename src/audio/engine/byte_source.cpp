/*
 * Implements the two kinds of ByteSource. FileSource owns an open stdio file, closes it when
 * destroyed and tracks its own offset alongside the stream. MemoryByteSource owns a copy of the
 * bytes and serves reads with memcpy. OpenFileSource finds the file's size once by seeking to the
 * end. Both factories return the source as a unique_ptr.
 */
#include "audio/engine/byte_source.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

namespace audio::engine {
namespace {

class FileSource final : public ByteSource {
public:
  FileSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  ~FileSource() override { std::fclose(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t Read(void* out, std::size_t count) override {
    std::size_t read = std::fread(out, 1, count, file_);
    // The offset is advanced by what fread actually returned, so a short read at the end keeps
    // Tell accurate.
    offset_ += read;
    return read;
  }
  bool Seek(std::uint64_t offset) override {
    // Seeking to exactly size_ (the end) is allowed; a target past the end fails without moving.
    if (offset > size_ || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    offset_ = offset;
    return true;
  }
  std::uint64_t Tell() const override { return offset_; }
  std::uint64_t Size() const override { return size_; }

private:
  std::FILE* file_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
};

class MemoryByteSource final : public ByteSource {
public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  std::size_t Read(void* out, std::size_t count) override {
    // Reads are clamped to the bytes remaining, so a read at the end returns 0.
    std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset_);
    if (n) std::memcpy(out, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  bool Seek(std::uint64_t offset) override {
    if (offset > bytes_.size()) return false;
    offset_ = static_cast<std::size_t>(offset);
    return true;
  }
  std::uint64_t Tell() const override { return offset_; }
  std::uint64_t Size() const override { return bytes_.size(); }

private:
  std::vector<std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

} // namespace

std::unique_ptr<ByteSource> OpenFileSource(std::string_view name) {
  std::FILE* file = platform::OpenFile(name, "rb");
  if (!file) return nullptr;
  long size = -1;
  // The size is the end position reported by ftell; the file is then rewound so reading starts at
  // byte 0.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    // Closed here because no FileSource takes ownership of the file on this path.
    std::fclose(file);
    return nullptr;
  }
  return std::make_unique<FileSource>(file, static_cast<std::uint64_t>(size));
}

std::unique_ptr<ByteSource> MemorySource(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemoryByteSource>(bytes);
}

} // namespace audio::engine
