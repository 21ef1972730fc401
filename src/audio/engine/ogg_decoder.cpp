// Ogg Vorbis through libvorbisfile, reading through our ByteSource so that
// files are found case-insensitively and fuzzers can feed memory.

#include "audio/engine/decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace audio::engine {
namespace {

// Holes (lost or damaged packets) are skipped; this many in a row end the
// stream so that a hostile file cannot keep a read spinning.
constexpr int kMaxHolesInRow = 64;

// Adapts ByteSource to the stdio-style read callback, which counts whole items, so a partial
// trailing item is dropped from the count.
std::size_t ReadCallback(void* out, std::size_t size, std::size_t count, void* data) {
  if (size == 0 || count == 0) return 0;
  auto* source = static_cast<ByteSource*>(data);
  return source->Read(out, size * count) / size;
}

// Turns whence into an absolute target; a negative target or an unknown whence returns -1.
int SeekCallback(void* data, ogg_int64_t offset, int whence) {
  auto* source = static_cast<ByteSource*>(data);
  std::int64_t base = 0;
  if (whence == SEEK_CUR)
    base = static_cast<std::int64_t>(source->Tell());
  else if (whence == SEEK_END)
    base = static_cast<std::int64_t>(source->Size());
  else if (whence != SEEK_SET)
    return -1;
  std::int64_t target = base + offset;
  if (target < 0) return -1;
  return source->Seek(static_cast<std::uint64_t>(target)) ? 0 : -1;
}

long TellCallback(void* data) { return static_cast<long>(static_cast<ByteSource*>(data)->Tell()); }

class OggDecoder final : public Decoder {
public:
  explicit OggDecoder(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
  // ov_clear runs only after ov_open_callbacks has succeeded, because before that file_ holds
  // nothing to release.
  ~OggDecoder() override {
    if (open_) ov_clear(&file_);
  }
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  Result Open() {
    // There is no close callback: source_ stays owned by the decoder and is freed through its
    // unique_ptr.
    ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    int status = ov_open_callbacks(source_.get(), &file_, nullptr, 0, callbacks);
    // A stream not recognised as Vorbis maps to Format; every other open failure maps to FileBad.
    if (status < 0) return status == OV_ENOTVORBIS ? Result::Format : Result::FileBad;
    // Set before the remaining checks so that a decoder refused later still releases the library
    // state in its destructor.
    open_ = true;
    // ov_pcm_total below and ov_pcm_seek in Seek both rely on a seekable stream.
    if (!ov_seekable(&file_)) return Result::Unsupported;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels <= 0) return Result::FileBad;
    if (info->channels > 2) return Result::Unsupported;
    if (info->rate < kMinSampleRate || info->rate > kMaxSampleRate) return Result::Unsupported;
    // Chained files must keep one layout: the mixer cannot change it midway.
    long links = ov_streams(&file_);
    for (long link = 0; link < links; ++link) {
      const vorbis_info* linkInfo = ov_info(&file_, static_cast<int>(link));
      if (!linkInfo || linkInfo->channels != info->channels || linkInfo->rate != info->rate) {
        return Result::Unsupported;
      }
    }
    ogg_int64_t total = ov_pcm_total(&file_, -1);
    if (total < 0) return Result::FileBad;
    // Caps the length at kMaxLengthSeconds of audio; at 44100 Hz that is 86400 * 44100 =
    // 3,810,240,000 frames.
    if (static_cast<std::uint64_t>(total) > kMaxLengthSeconds * static_cast<std::uint64_t>(info->rate)) {
      return Result::FileBad;
    }
    format_.channels = info->channels;
    format_.sampleRate = static_cast<int>(info->rate);
    format_.lengthFrames = static_cast<std::uint64_t>(total);
    return Result::Ok;
  }

  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t done = 0;
    int holes = 0;
    while (done < frames) {
      float** pcm = nullptr;
      int link = 0;
      // Each request is capped at 4096 frames before the cast to int.
      int want = static_cast<int>(std::min<std::size_t>(frames - done, 4096));
      long got = ov_read_float(&file_, &pcm, want, &link);
      // Consecutive holes are retried 63 times; the 64th in a row falls through to the break,
      // since OV_HOLE is negative.
      if (got == OV_HOLE && ++holes < kMaxHolesInRow) continue;
      // 0 marks the end of the stream and other negative values are errors; either way the frames
      // already decoded are returned.
      if (got <= 0) break;
      holes = 0;
      const vorbis_info* info = ov_info(&file_, link);
      // Stops if a link reports a layout different from the one opened, even though Open already
      // compared every link.
      if (!info || info->channels != format_.channels) break;
      const int channels = format_.channels;
      float* dst = out + done * static_cast<std::size_t>(channels);
      for (long i = 0; i < got; ++i) {
        for (int c = 0; c < channels; ++c) {
          // The library returns planar channels; they are interleaved here, and any non-finite
          // value becomes 0.
          float v = pcm[c][i];
          dst[static_cast<std::size_t>(i) * channels + c] = std::isfinite(v) ? v : 0.0f;
        }
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  bool Seek(std::uint64_t frame) override {
    // frame == lengthFrames is accepted and leaves the decoder at the end.
    if (frame > format_.lengthFrames) return false;
    return ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame)) == 0;
  }

private:
  std::unique_ptr<ByteSource> source_;
  OggVorbis_File file_{};
  bool open_ = false;
};

} // namespace

// out is cleared first so it is null on every failure; a null source reports FileNotFound.
Result OpenOggDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out) {
  out.reset();
  if (!source) return Result::FileNotFound;
  auto decoder = std::make_unique<OggDecoder>(std::move(source));
  Result result = decoder->Open();
  if (result != Result::Ok) return result;
  out = std::move(decoder);
  return Result::Ok;
}

} // namespace audio::engine
