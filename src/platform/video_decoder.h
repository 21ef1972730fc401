#pragma once
// Video files through FFmpeg: a decoder that gives the frames of a file's
// first video stream one by one as upright 32-bit pictures, and an encoder
// that writes such pictures as a video file (the content generator's
// clips, test fixtures). Any container and codec the installed FFmpeg reads
// will do; the game's own clips are AVI files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct VideoInfo {
  int width = 0, height = 0;
  // The stream's frame rate as a fraction (frames per second = rate / scale).
  int rate = 0, scale = 1;
  // Frames in the stream (from the container, else its duration).
  std::int64_t frameCount = 0;
};

class VideoDecoder {
public:
  // Largest picture side accepted; bigger streams are refused.
  static constexpr int kMaxSide = 4096;
  // Longest stream accepted, in frames.
  static constexpr std::int64_t kMaxFrames = std::int64_t(1) << 24;

  // nullptr (with a reason) when the file has no video stream FFmpeg can
  // decode, or its size, rate or length are unusable.
  static std::unique_ptr<VideoDecoder> Open(const std::string& path, std::string* error = nullptr);
  // The same from bytes in memory.
  static std::unique_ptr<VideoDecoder> OpenMemory(std::vector<std::uint8_t> bytes, std::string* error = nullptr);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  const VideoInfo& Info() const { return info_; }

  // Decodes frame `index` into `pixels` (rows from the top, `pitch` bytes
  // apart, 4 bytes a pixel: B, G, R, A with A = 255, i.e. 0xAARRGGBB
  // little-endian). Frames are read in order: a later index decodes the
  // frames between (without converting them), an earlier one starts again
  // from the beginning. A frame whose picture is not of the stream's size is
  // skipped. False when the frame cannot be had.
  bool DecodeFrame(std::int64_t index, std::uint8_t* pixels, std::size_t pitch);

private:
  struct State;
  explicit VideoDecoder(std::unique_ptr<State> state);
  static std::unique_ptr<VideoDecoder> Prepare(std::unique_ptr<State> state, std::string* error);
  bool Rewind();
  // The next picture of the stream's size into the state's frame; false at
  // the end or on an error.
  bool NextPicture();

  std::unique_ptr<State> state_;
  VideoInfo info_;
  std::int64_t next_ = 0; // index of the frame NextPicture gives
};

// Writes a video file: the container from the file name's extension (".avi"
// is AVI), the codec given by FFmpeg's encoder name ("mpeg4", "mjpeg", ...).
class VideoEncoder {
public:
  static std::unique_ptr<VideoEncoder> Create(const std::string& path, int width, int height, int framesPerSecond,
                                              const std::string& codec = "mpeg4", int bitRate = 2000000,
                                              std::string* error = nullptr);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // One frame of 0xAARRGGBB pixels, rows from the top.
  bool AddFrame(const std::uint32_t* pixels, std::size_t pitchInPixels);
  // Flushes the encoder and writes the trailer; also done on destruction.
  bool Finish();

private:
  struct State;
  explicit VideoEncoder(std::unique_ptr<State> state);
  bool Drain(bool flush);
  std::unique_ptr<State> state_;
  bool finished_ = false;
};

} // namespace platform
