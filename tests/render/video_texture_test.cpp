// Video textures: the frame clock (which frame shows after each step of
// time, looping and stopping) and a generated clip decoded into a texture
// at the right frames; files that cannot play stay not loaded.

#include "render/video_texture.h"
#include "platform/video_decoder.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/texel.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using render::VideoClock;

TEST(VideoClock, ShowsFramesAtTheRateLoopsAndStops) {
  struct Case {
    const char* name;
    bool loop;
    std::vector<float> steps;
    std::vector<std::int64_t> shown; // -1: the picture stays
  };
  // 10 frames a second, 5 frames: frames 0..3 are shown, frame 4 never.
  const Case cases[] = {
      {"the accumulator starts full: the first update shows frame 1", true, {0.0f}, {1}},
      {"one frame per duration, then frame 0 after frame 3", true, {0.0f, 0.1f, 0.1f, 0.1f, 0.1f}, {1, 2, 3, 0, 1}},
      {"less than a frame keeps the picture", true, {0.0f, 0.05f, 0.04f, 0.02f}, {1, -1, -1, 2}},
      {"a long step skips to the last frame due", true, {0.0f, 0.25f}, {1, 3}},
      {"without loop the video stays on frame 3", false, {0.0f, 0.1f, 0.1f, 0.1f, 0.5f}, {1, 2, 3, -1, -1}},
      {"a step of many loops lands where looping would", true, {100.05f}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock runs at 10 frames a second over 5 frames and only shows frames 0 to 3. As the
    // cases trace, a step of 100.05 s plus the full start gives 1001 frame advances, and 1001 mod
    // 4 = 1.
    VideoClock clock(10, 5, c.loop);
    std::vector<std::int64_t> shown;
    // Advance returns the frame that became due, or -1 when the picture stays.
    for (float step : c.steps) shown.push_back(clock.Advance(step));
    EXPECT_EQ(shown, c.shown);
  }
  // Without looping, ten steps of 0.1 s leave the clock on frame 3, the last one it ever shows.
  VideoClock stopped(10, 5, false);
  for (int i = 0; i < 10; ++i) stopped.Advance(0.1f);
  EXPECT_EQ(stopped.Current(), 3);
}

// A clip whose frame i is a solid grey of level 40 + 20 * i.
std::string WriteCountingClip(const test::TempDir& dir, const char* name, int frames, int fps,
                              const char* codec = "mpeg4") {
  std::string path = dir.File(name);
  std::string error;
  // The clip is 64 × 32 pixels, and its frame rate comes from fps. On failure the path is still
  // returned, so callers go on to the load they test.
  auto encoder = platform::VideoEncoder::Create(path, 64, 32, fps, codec, 4000000, &error);
  EXPECT_NE(encoder, nullptr) << error;
  if (!encoder) return path;
  std::vector<std::uint32_t> pixels(64 * 32);
  for (int i = 0; i < frames; ++i) {
    const std::uint32_t grey = std::uint32_t(40 + 20 * i);
    // The grey goes into the low three bytes, and the top byte is set to 0xFF.
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u | grey << 16 | grey << 8 | grey);
    EXPECT_TRUE(encoder->AddFrame(pixels.data(), 64));
  }
  EXPECT_TRUE(encoder->Finish());
  return path;
}

// This reads the centre pixel of the 64 × 32 texture and takes bits 8 to 15. Because every colour
// channel holds the same grey, one channel gives the level.
int GreyOf(render::Texture& texture) {
  render::PixelImage image;
  EXPECT_TRUE(render::ReadTexture(texture, image));
  return int((image.At(32, 16) >> 8) & 0xFF);
}

TEST(VideoTexture, DecodesTheFrameDueIntoTheTextureAndLoops) {
  test::TempDir dir;
  WriteCountingClip(dir, "clip.avi", 6, 10);
  render::NullDevice device;
  render::CVideoTexture video(dir.File("clip.avi"), device, true);
  ASSERT_TRUE(video.IsLoaded());
  EXPECT_EQ(video.Width(), 64u);
  EXPECT_EQ(video.Height(), 32u);
  // These values come from the clip written above: 6 frames at 10 fps.
  EXPECT_EQ(video.FramesPerSecond(), 10);
  EXPECT_EQ(video.FrameCount(), 6);
  ASSERT_NE(video.GetTexture(), nullptr);
  EXPECT_EQ(video.GetTexture()->Levels(), 1u);

  // Frames 1, 2, 3, 4, then 0 again (frame 5 is never shown), then 2
  // after a step of two frames.
  const std::vector<std::pair<float, int>> steps = {{0.0f, 1}, {0.1f, 2}, {0.1f, 3}, {0.1f, 4}, {0.1f, 0}, {0.2f, 2}};
  // The tolerance of 6 allows for encoding loss in the greys, which are 40 + 20 × frame.
  for (auto [step, frame] : steps) {
    video.Update(step);
    EXPECT_EQ(video.CurrentFrame(), frame);
    EXPECT_NEAR(GreyOf(*video.GetTexture()), 40 + 20 * frame, 6) << "frame " << frame;
  }
}

TEST(VideoTexture, FilesThatCannotPlayStayNotLoaded) {
  test::TempDir dir;
  dir.Write("text.avi", "RIFF....AVI this is not a video");
  dir.Write("empty.avi", "");
  render::NullDevice device;
  // An unreadable file, an empty file and an absent file all leave the texture unloaded and null,
  // and Update then does nothing.
  for (const char* name : {"text.avi", "empty.avi", "missing.avi"}) {
    render::CVideoTexture video(dir.File(name), device, true);
    EXPECT_FALSE(video.IsLoaded()) << name;
    EXPECT_EQ(video.GetTexture(), nullptr);
    video.Update(1.0f); // nothing happens
  }

  // A stream whose rate is 0 (its header patched) opens only with a usable
  // rate, if at all.
  std::string path = WriteCountingClip(dir, "zero.avi", 4, 10);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::string text(bytes.begin(), bytes.end());
  std::size_t strh = text.find("strh");
  ASSERT_NE(strh, std::string::npos);
  // The offset of 8 skips the four-byte chunk tag and the four-byte size, and dwRate lies 24 bytes
  // into the stream header that follows.
  std::memset(bytes.data() + strh + 8 + 24, 0, 4); // dwRate
  dir.Write("zero.avi", std::string_view(bytes.data(), bytes.size()));
  render::CVideoTexture zero(dir.File("zero.avi"), device, true);
  // A decoder may refuse the file, so only a loaded result is checked, and a loaded result must
  // report a positive rate.
  if (zero.IsLoaded()) {
    EXPECT_GT(zero.FramesPerSecond(), 0);
  }
}

TEST(VideoTexture, TheResourceManagerSharesAndAdvancesVideos) {
  test::TempDir dir;
  WriteCountingClip(dir, "screen.avi", 6, 10);
  render::NullDevice device;
  CRefManager resources(nullptr, dir.Path());
  render::InstallVideoTextures(resources);
  // After installation, GetVideo decodes real files. The upper-case and lower-case names share one
  // entry.
  render::VideoSource* video = resources.GetVideo(device, "SCREEN.AVI", true);
  ASSERT_TRUE(video->IsLoaded());
  EXPECT_EQ(resources.GetVideo(device, "screen.avi", true), video);
  // The first update shows frame 1 (grey 60), and 0.1 s later frame 2 (grey 80).
  resources.Update(0.0f);
  EXPECT_NEAR(GreyOf(*video->GetTexture()), 60, 6);
  resources.Update(0.1f);
  EXPECT_NEAR(GreyOf(*video->GetTexture()), 80, 6);
}

TEST(VideoDecoder, OpensBytesInMemoryButNoPlaylistsOrOtherFiles) {
  test::TempDir dir;
  const std::string clip = WriteCountingClip(dir, "clip.avi", 4, 10);
  std::ifstream in(clip, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto decoder = platform::VideoDecoder::OpenMemory(bytes, &error);
  ASSERT_NE(decoder, nullptr) << error;
  std::vector<std::uint8_t> pixels(64 * 32 * 4);
  // Frame 2 of the counting clip has a grey of 40 + 40 = 80. The index picks byte 1 of the centre
  // pixel (row 16, column 32, 4 bytes per pixel).
  EXPECT_TRUE(decoder->DecodeFrame(2, pixels.data(), 64 * 4));
  EXPECT_NEAR(pixels[4 * (16 * 64 + 32) + 1], 80, 6);
  // The clip has frames 0 to 3, so index 4 fails.
  EXPECT_FALSE(decoder->DecodeFrame(4, pixels.data(), 64 * 4)); // beyond the stream

  // A playlist that names the clip is not followed, from a file or from
  // memory.
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + clip + "\n#EXT-X-ENDLIST\n";
  dir.Write("list.avi", playlist);
  EXPECT_EQ(platform::VideoDecoder::Open(dir.File("list.avi"), &error), nullptr);
  EXPECT_EQ(platform::VideoDecoder::OpenMemory(std::vector<std::uint8_t>(playlist.begin(), playlist.end()), &error),
            nullptr);
}

} // namespace
