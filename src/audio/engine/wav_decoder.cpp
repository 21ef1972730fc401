// RIFF/WAVE reading: PCM 8, 16, 24 and 32 bit and 32-bit float, mono or
// stereo, plain or WAVE_FORMAT_EXTENSIBLE. Chunks are walked one by one and
// each declared size is checked against the bytes the file really has.

#include "audio/engine/decoder.h"

#include "formats/binary_io.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace audio::engine {
namespace {

// Format tags as stored in the fmt chunk. An extensible header carries its real tag in the
// sub-format field, which ParseFormatChunk copies into the layout.
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Upper bound on the fmt chunk body; a larger declared size is rejected as FileBad before any
// buffer is allocated for it.
constexpr std::uint32_t kMaxFormatChunk = 1024;
// Frames converted per pass of Read. raw_ holds this many frames of bytes, so a 16-bit stereo file
// (block align 4) reads at most 8192 bytes at a time.
constexpr std::size_t kChunkFrames = 2048;

// The tail shared by the sub-format GUIDs of KSDATAFORMAT_SUBTYPE_PCM and
// _IEEE_FLOAT; their first two bytes are the plain format tag.
constexpr std::array<std::uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// What ReadLayout learns from the header: the sample format, plus where the data chunk's bytes
// start and how many there are.
struct WavLayout {
  std::uint16_t tag = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataSize = 0;
};

// Reads the fixed 16-byte fmt body, then the extensible extension when the tag asks for it. It
// accepts only 1 or 2 channels of PCM 8/16/24/32 or 32-bit float. Reader failures and inconsistent
// fields give FileBad; well-formed but unhandled formats give Unsupported.
Result ParseFormatChunk(const std::vector<std::uint8_t>& bytes, WavLayout& layout) {
  formats::ByteReader reader(bytes);
  layout.tag = reader.U16();
  layout.channels = reader.U16();
  std::uint32_t rate = reader.U32();
  reader.U32(); // byte rate: derived, not trusted
  layout.blockAlign = reader.U16();
  layout.bitsPerSample = reader.U16();
  // Checked here because the caller only guarantees 16 bytes. The extension fields below are read
  // past that point and checked again.
  if (reader.Failed()) return Result::FileBad;
  if (layout.tag == kTagExtensible) {
    std::uint16_t extraSize = reader.U16();
    reader.U16(); // valid bits per sample: the container size decides
    reader.U32(); // channel mask
    std::uint16_t subTag = reader.U16();
    std::array<std::uint8_t, 14> tail{};
    reader.Bytes(tail.data(), tail.size());
    // An extraSize under 22 is too short to hold the sub-format, even when the chunk itself had
    // the bytes.
    if (reader.Failed() || extraSize < 22) return Result::FileBad;
    if (tail != kSubFormatTail) return Result::Unsupported;
    // From here on the sub-format's tag replaces the extensible tag, so the checks below and
    // Convert only ever see PCM or float.
    layout.tag = subTag;
  }
  if (layout.channels == 0) return Result::FileBad;
  if (layout.channels > 2) return Result::Unsupported;
  if (rate < static_cast<std::uint32_t>(kMinSampleRate) || rate > static_cast<std::uint32_t>(kMaxSampleRate)) {
    return Result::Unsupported;
  }
  layout.sampleRate = static_cast<int>(rate);
  bool pcm = layout.tag == kTagPcm && (layout.bitsPerSample == 8 || layout.bitsPerSample == 16 ||
                                       layout.bitsPerSample == 24 || layout.bitsPerSample == 32);
  bool ieee = layout.tag == kTagFloat && layout.bitsPerSample == 32;
  if (!pcm && !ieee) return Result::Unsupported;
  // Block align must equal the packed frame size, e.g. stereo 24-bit gives 2*24/8 = 6. Read
  // divides byte counts by it, and with at least 1 channel and 8 bits it is never zero.
  if (layout.blockAlign != layout.channels * layout.bitsPerSample / 8) return Result::FileBad;
  return Result::Ok;
}

// Checks the 12-byte RIFF/WAVE header, then walks the chunks from offset 12 until both fmt and
// data have been seen, skipping other chunks by their declared size. The walk stops when a chunk
// header would run past the end, and the call fails unless both chunks turned up.
Result ReadLayout(ByteSource& source, WavLayout& layout) {
  std::uint8_t header[12];
  if (!source.ReadExact(header, sizeof header)) return Result::Format;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return Result::Format;

  const std::uint64_t fileSize = source.Size();
  std::uint64_t offset = 12;
  bool haveFormat = false;
  bool haveData = false;
  while (!(haveFormat && haveData)) {
    std::uint8_t chunk[8];
    // Seeking to each chunk's start, instead of reading on, means a skipped chunk's body is never
    // read.
    if (offset + 8 > fileSize || !source.Seek(offset) || !source.ReadExact(chunk, sizeof chunk)) break;
    // Chunk sizes are little-endian 32-bit values.
    std::uint32_t size = std::uint32_t(chunk[4]) | (std::uint32_t(chunk[5]) << 8) | (std::uint32_t(chunk[6]) << 16) |
                         (std::uint32_t(chunk[7]) << 24);
    const std::uint64_t body = offset + 8;
    const bool isFormat = std::memcmp(chunk, "fmt ", 4) == 0;
    const bool isData = std::memcmp(chunk, "data", 4) == 0;
    // The check above keeps body at most fileSize, so this subtraction cannot wrap. A data chunk
    // that runs past the end is reported as an early end of file; any other oversized chunk is
    // reported as a bad file.
    if (size > fileSize - body) return isData ? Result::FileEof : Result::FileBad;
    if (isFormat) {
      if (haveFormat || size < 16 || size > kMaxFormatChunk) return Result::FileBad;
      std::vector<std::uint8_t> bytes(size);
      if (!source.ReadExact(bytes.data(), bytes.size())) return Result::FileEof;
      Result result = ParseFormatChunk(bytes, layout);
      if (result != Result::Ok) return result;
      haveFormat = true;
    } else if (isData) {
      if (haveData) return Result::FileBad;
      // Only the position and size are noted here; WavDecoder reads the samples later.
      layout.dataOffset = body;
      layout.dataSize = size;
      haveData = true;
    }
    // Chunks are padded to an even length, so a 7-byte chunk at offset 12 puts the next header at
    // 12+8+7+1 = 28.
    offset = body + size + (size & 1u);
  }
  if (!haveFormat || !haveData) return Result::FileBad;
  return Result::Ok;
}

// A NaN or infinite float sample becomes silence so it cannot spread through the mix.
float Sanitize(float value) { return std::isfinite(value) ? value : 0.0f; }

class WavDecoder final : public Decoder {
public:
  // The length is rounded down to whole frames, so trailing bytes shorter than a block are never
  // decoded. The source is positioned by OpenWavDecoder's Seek(0), not here.
  WavDecoder(std::unique_ptr<ByteSource> source, const WavLayout& layout)
      : source_(std::move(source)), layout_(layout) {
    format_.channels = layout.channels;
    format_.sampleRate = layout.sampleRate;
    format_.lengthFrames = layout.dataSize / static_cast<std::uint64_t>(layout.blockAlign);
    raw_.resize(kChunkFrames * static_cast<std::size_t>(layout.blockAlign));
  }

  // Converts up to `frames` interleaved frames into `out`, at most kChunkFrames per pass and never
  // past the data chunk's frame count. It returns fewer frames at the end of the data or after a
  // short source read; 0 means nothing more could be read.
  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t done = 0;
    while (done < frames && frame_ < format_.lengthFrames) {
      std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>({frames - done, kChunkFrames, format_.lengthFrames - frame_}));
      std::size_t bytes = source_->Read(raw_.data(), want * static_cast<std::size_t>(layout_.blockAlign));
      std::size_t got = bytes / static_cast<std::size_t>(layout_.blockAlign);
      if (got == 0) break;
      Convert(raw_.data(), out + done * static_cast<std::size_t>(format_.channels),
              got * static_cast<std::size_t>(format_.channels));
      done += got;
      frame_ += got;
      // The bytes of a partial frame were read but not converted, so seeking back to frame_ puts
      // the next read on a frame boundary again.
      if (bytes % static_cast<std::size_t>(layout_.blockAlign) != 0) {
        // A partial frame means the file shrank under us: resynchronise.
        Seek(frame_);
      }
      // A short read ends the call even if more frames were wanted; the caller can call again.
      if (got < want) break;
    }
    return done;
  }

  // Accepts frame == lengthFrames (the end) but nothing beyond it. frame_ changes only after the
  // source seek succeeds.
  bool Seek(std::uint64_t frame) override {
    if (frame > format_.lengthFrames) return false;
    if (!source_->Seek(layout_.dataOffset + frame * static_cast<std::uint64_t>(layout_.blockAlign))) return false;
    frame_ = frame;
    return true;
  }

private:
  // Turns little-endian samples into floats by dividing by 2^(bits-1). 8-bit data is unsigned and
  // centred on 128, so 0 gives -1.0 and 255 gives 127/128.
  void Convert(const std::uint8_t* in, float* out, std::size_t samples) const {
    switch (layout_.bitsPerSample) {
      case 8:
        for (std::size_t i = 0; i < samples; ++i) out[i] = (static_cast<int>(in[i]) - 128) * (1.0f / 128.0f);
        break;
      case 16:
        for (std::size_t i = 0; i < samples; ++i) {
          auto v = static_cast<std::int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
          out[i] = v * (1.0f / 32768.0f);
        }
        break;
      case 24:
        for (std::size_t i = 0; i < samples; ++i) {
          const std::uint8_t* p = in + 3 * i;
          // The three bytes go into the top of a 32-bit word and are shifted back arithmetically,
          // which sign-extends; FF FF FF gives -1.
          std::int32_t v = static_cast<std::int32_t>((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) |
                                                     (std::uint32_t(p[2]) << 24)) >>
                           8;
          out[i] = static_cast<float>(v) * (1.0f / 8388608.0f);
        }
        break;
      default:
        for (std::size_t i = 0; i < samples; ++i) {
          const std::uint8_t* p = in + 4 * i;
          std::uint32_t bits = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                               (std::uint32_t(p[3]) << 24);
          if (layout_.tag == kTagFloat) {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            out[i] = Sanitize(f);
          } else {
            // Scaled in double because a float cannot hold every 32-bit integer exactly.
            out[i] = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(bits)) * (1.0 / 2147483648.0));
          }
        }
        break;
    }
  }

  std::unique_ptr<ByteSource> source_;
  WavLayout layout_;
  std::uint64_t frame_ = 0;
  std::vector<std::uint8_t> raw_;
};

} // namespace

// Reads the layout and rejects data longer than kMaxLengthSeconds at the file's rate. The decoder
// is handed out only once it is positioned at the first frame, and `out` is cleared first so it is
// null on every failure.
Result OpenWavDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out) {
  out.reset();
  if (!source) return Result::FileNotFound;
  WavLayout layout;
  Result result = ReadLayout(*source, layout);
  if (result != Result::Ok) return result;
  std::uint64_t frames = layout.dataSize / static_cast<std::uint64_t>(layout.blockAlign);
  if (frames > kMaxLengthSeconds * static_cast<std::uint64_t>(layout.sampleRate)) return Result::FileBad;
  auto decoder = std::make_unique<WavDecoder>(std::move(source), layout);
  if (!decoder->Seek(0)) return Result::FileBad;
  out = std::move(decoder);
  return Result::Ok;
}

// Picks the decoder by the first four bytes, then rewinds the source so the chosen decoder reads
// the header again itself.
Result OpenDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out) {
  out.reset();
  if (!source) return Result::FileNotFound;
  std::uint8_t magic[4] = {};
  if (!source->ReadExact(magic, sizeof magic) || !source->Seek(0)) return Result::Format;
  if (std::memcmp(magic, "RIFF", 4) == 0) return OpenWavDecoder(std::move(source), out);
  if (std::memcmp(magic, "OggS", 4) == 0) return OpenOggDecoder(std::move(source), out);
  return Result::Format;
}

} // namespace audio::engine
