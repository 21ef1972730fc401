/*
 * Implements the video texture and its frame clock. The constructor opens a decoder, reads the
 * stream's size, rate and frame count, looks for a texture format the device accepts and sizes a
 * 32-bit staging buffer. Update asks VideoClock which frame is due; when one is, ShowFrame decodes
 * it into the staging buffer and copies it row by row into the texture, converting to 16-bit if
 * that format was chosen. InstallVideoTextures registers a factory so the resource manager builds
 * looping CVideoTexture objects.
 */
#include "render/video_texture.h"

#include "platform/file_system.h"
#include "platform/trace.h"
#include "platform/video_decoder.h"
#include "render/ref_manager.h"
#include "render/texel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace render {

// The clock starts with one whole duration already accumulated, so the first Advance with a step
// of zero or more enters the frame loop. At 25 fps the duration is 0.04 s, and a rate of 0 or
// below is treated as 1.
VideoClock::VideoClock(int framesPerSecond, std::int64_t frameCount, bool loop)
    : duration_(1.0f / static_cast<float>(std::max(framesPerSecond, 1))),
      frameCount_(frameCount),
      loop_(loop),
      accumulated_(duration_) {}

std::int64_t VideoClock::Advance(float seconds) {
  accumulated_ += seconds;
  if (accumulated_ < duration_) return -1;
  // A huge step need not be walked frame by frame: whole loops change
  // nothing for a looping video, and a video without loop stops anyway.
  const float span = duration_ * static_cast<float>(std::max<std::int64_t>(frameCount_ - 1, 1));
  // Example: 25 fps and 11 frames give a span of 0.4 s. An accumulated 5 s exceeds 0.84, so it
  // becomes fmod(5, 0.4) + 0.4 = 0.6, which leaves 15 steps for the loop below.
  if (accumulated_ > 2.0f * span + duration_) accumulated_ = std::fmod(accumulated_, span) + span;
  std::int64_t frame = current_;
  while (accumulated_ >= duration_) {
    accumulated_ -= duration_;
    std::int64_t next = frame + 1;
    if (next >= frameCount_ - 1) {
      // A clock without loop returns -1 here, with the remaining time left in accumulated_, so
      // each later Advance again stops at this frame and keeps the picture.
      if (!loop_) {
        current_ = frame;
        return -1;
      }
      next = 0;
    }
    frame = next;
  }
  current_ = frame;
  return frame;
}

namespace {

// The texture formats a video is decoded into, best first: 32-bit with and
// without alpha, then 16-bit.
constexpr PixelFormat kVideoFormats[] = {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5};

// Clamps into 0..65535, so a negative or oversized value from the stream does not wrap when it is
// stored in the 16-bit fields.
std::uint16_t Narrow(int value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0, int(std::numeric_limits<std::uint16_t>::max())));
}

} // namespace

CVideoTexture::CVideoTexture(const std::string& file, Device& device, bool loop) : file_(file), loop_(loop) {
  std::string error;
  decoder_ = platform::VideoDecoder::Open(platform::ResolvePath(file), &error);
  if (!decoder_) {
    platform::Trace("Video %s not loaded: %s\n", file.c_str(), error.c_str());
    return;
  }
  const platform::VideoInfo& info = decoder_->Info();
  width_ = Narrow(info.width);
  height_ = Narrow(info.height);
  // This is integer division: a rate of 30000 over a scale of 1001 gives 29. A quotient below 1
  // becomes 0, and the check below then rejects the video.
  framesPerSecond_ = Narrow(info.rate / info.scale);
  frameCount_ = info.frameCount;
  if (framesPerSecond_ == 0 || width_ == 0 || height_ == 0) {
    // Dropping the decoder while loaded_ stays false makes Update return at once.
    decoder_.reset();
    return;
  }
  // The formats are tried in order until the device creates a one-level texture of the video's
  // size.
  for (PixelFormat format : kVideoFormats) {
    texture_ = device.CreateTexture(width_, height_, 1, format);
    if (texture_) break;
  }
  if (!texture_) {
    platform::Trace("Video %s not loaded: no texture of %ux%u\n", file.c_str(), unsigned(width_), unsigned(height_));
    decoder_.reset();
    return;
  }
  // The buffer holds 4 bytes per pixel whatever texture format was chosen, because the decode
  // pitch below is width * 4.
  picture_.assign(std::size_t(width_) * height_ * 4, 0);
  // The clock is rebuilt with the real rate and count. The default clock is never advanced,
  // because Update returns while loaded_ is false.
  clock_ = VideoClock(framesPerSecond_, frameCount_, loop_);
  loaded_ = true;
}

CVideoTexture::~CVideoTexture() = default;

void CVideoTexture::Update(float seconds) {
  if (!loaded_) return;
  const std::int64_t due = clock_.Advance(seconds);
  if (due >= 0) ShowFrame(due);
}

bool CVideoTexture::ShowFrame(std::int64_t index) {
  const std::size_t pitch = std::size_t(width_) * 4;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!decoder_->DecodeFrame(index, picture_.data(), pitch)) return false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  LockedRect rect;
  if (!texture_->Lock(0, rect)) return false;
  const PixelFormat format = texture_->Format();
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint8_t* source = picture_.data() + pitch * y;
    std::uint8_t* target = rect.bits + rect.pitch * y;
    // For a 16-bit texture, bytes 2, 1 and 0 of each pixel become red, green and blue. Example:
    // bytes (0xFF, 0x80, 0x40) give blue 31, green 32 and red 8, which packs to 0x441F.
    if (format == PixelFormat::R5G6B5) {
      for (std::uint32_t x = 0; x < width_; ++x) {
        const std::uint8_t* p = source + x * 4;
        const std::uint16_t texel = std::uint16_t(((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3));
        std::memcpy(target + x * 2, &texel, 2);
      }
    } else {
      // The 32-bit formats take the decoded row as it is. Only width * 4 bytes are copied, so the
      // texture's pitch may be larger.
      std::memcpy(target, source, pitch);
    }
  }
  texture_->Unlock(0);
  return true;
}

void InstallVideoTextures(CRefManager& resources) {
  // Every video opened through the manager loops. A video that fails to open still comes back as a
  // CVideoTexture that reports itself not loaded.
  resources.SetVideoFactory([](Device& device, const std::string& path) {
    return MakeResourcePtr<VideoSource>(std::make_unique<CVideoTexture>(path, device, true));
  });
}

} // namespace render
