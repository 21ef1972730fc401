#pragma once
// CVideoTexture: a video file shown as a texture. Frames are decoded at the
// stream's frame rate into a one-level texture as time advances; a looping
// video starts again after its last shown frame. Shared by file name
// through CRefManager::GetVideo (InstallVideoTextures registers it) and
// advanced by the manager once per frame.
//
// Timing: the accumulated time starts at one frame duration, so the first
// Update shows frame 1; each whole frame duration moves one frame on, and
// a step of several durations decodes only the last frame due. Frame
// n - 1 of an n-frame stream is never shown: reaching it, a looping video
// goes on with frame 0 and a video without loop stays on frame n - 2.

#include "render/device.h"
#include "render/video_source.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRefManager;
namespace platform {
class VideoDecoder;
}

namespace render {

// The frame clock of a video (no decoding): which frame is due after each
// step of time.
class VideoClock {
public:
  VideoClock() = default;
  // `framesPerSecond` > 0, `frameCount` > 0.
  VideoClock(int framesPerSecond, std::int64_t frameCount, bool loop);

  // Adds `seconds`; the frame to show now, or -1 when the picture stays.
  std::int64_t Advance(float seconds);
  std::int64_t Current() const { return current_; }
  float FrameDuration() const { return duration_; }

private:
  float duration_ = 1.0f;
  std::int64_t frameCount_ = 0;
  bool loop_ = true;
  std::int64_t current_ = 0;
  float accumulated_ = 0.0f;
};

class CVideoTexture final : public VideoSource {
public:
  // Opens and prepares the video; IsLoaded tells whether that worked.
  CVideoTexture(const std::string& file, Device& device, bool loop);
  ~CVideoTexture() override;

  bool IsLoaded() const override { return loaded_; }
  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return height_; }
  Texture* GetTexture() const override { return texture_.get(); }
  void Update(float seconds) override;

  const std::string& FileName() const { return file_; }
  int FramesPerSecond() const { return framesPerSecond_; }
  std::int64_t FrameCount() const { return frameCount_; }
  std::int64_t CurrentFrame() const { return clock_.Current(); }

private:
  // Decodes frame `index` and copies it into the texture.
  bool ShowFrame(std::int64_t index);

  std::string file_;
  bool loop_ = true;
  bool loaded_ = false;
  std::uint16_t width_ = 0, height_ = 0;
  std::uint16_t framesPerSecond_ = 0;
  std::int64_t frameCount_ = 0;
  VideoClock clock_;
  std::unique_ptr<platform::VideoDecoder> decoder_;
  std::vector<std::uint8_t> picture_; // one decoded frame, 32-bit
  std::unique_ptr<Texture> texture_;
  // Decoding and the copy into the texture each hold it.
  std::mutex lock_;
};

// Makes `resources` open videos as CVideoTexture.
void InstallVideoTextures(CRefManager& resources);

} // namespace render
