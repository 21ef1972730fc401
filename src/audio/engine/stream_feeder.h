#pragma once
// Decode-ahead buffer of one stream. The decode thread fills a bounded ring
// of interleaved frames from the stream's decoder; the mixer reads from it
// without waiting, so its work per block is mixing only.
//
// Positions: whoever moves the stream (a play, a seek, the pitch effect
// being attached) posts a request: a start frame and the loop flag, under a
// new serial. The decode thread seeks, says from which ring index the
// request's frames begin, and refills. Frames of an older request are never
// delivered for a newer one.
//
// Late data: in real time the mixer takes what is there, fills the rest
// with silence and counts an underrun; the frames it missed are skipped when
// they arrive, so the stream stays on the clock. Offline (the silent
// output) the mixer waits for the decoder instead, so rendering is exact and
// repeatable.

#include "audio/engine/decoder.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio::engine {

class DecodeThread;

class StreamFeeder {
public:
  // About 370 ms at 44.1 kHz; the decode thread tops the ring up in blocks
  // of at most kDecodeFrames once that much room is free.
  static constexpr std::size_t kCapacityFrames = 16384;
  static constexpr std::size_t kDecodeFrames = 4096;

  StreamFeeder(std::unique_ptr<Decoder> decoder, DecodeThread* thread);
  StreamFeeder(const StreamFeeder&) = delete;
  StreamFeeder& operator=(const StreamFeeder&) = delete;

  const AudioFormat& Format() const { return format_; }

  // Any thread: the stream is to be read from `frame` (a frame at or past
  // the end wraps when `loop`, else stays at the end). Returns the serial
  // the reader passes to Read().
  std::uint32_t Request(std::uint64_t frame, bool loop);
  // True while `serial` is the latest request.
  bool IsCurrent(std::uint32_t serial) const;
  // Not the mixer: waits at most `timeout` until the request's first frames
  // (or its end) are buffered, so that a play or seek starts with data.
  bool WaitReady(std::uint32_t serial, std::chrono::milliseconds timeout);

  // Mixer: the next `frames` frames of request `serial`. `skip` is the
  // reader's count of frames it replaced with silence and must pass over.
  // Returns fewer than `frames` only at the end of the stream; a request
  // that is no longer current reads as silence.
  std::size_t Read(std::uint32_t serial, std::uint64_t& skip, float* out, std::size_t frames);

  // Decode thread: one step (a seek, or one block decoded). True when it
  // did something.
  bool Service();

private:
  static std::uint32_t SerialOf(std::uint64_t request) { return static_cast<std::uint32_t>(request >> 41); }
  // Frames of `serial` ready to read from `from`, or end reached; for waits.
  bool HasData(std::uint32_t serial, std::uint64_t from) const;
  void CopyOut(std::uint64_t from, float* out, std::size_t frames) const;

  std::unique_ptr<Decoder> decoder_;
  DecodeThread* thread_;
  AudioFormat format_;
  std::size_t channels_;
  std::vector<float> ring_; // kCapacityFrames frames

  // Request: serial (23 bits) << 41 | loop << 40 | frame (40 bits).
  std::atomic<std::uint64_t> request_{0};
  std::atomic<std::uint32_t> nextSerial_{0};

  // Ring indices count frames since the feeder was made (never wrap).
  std::atomic<std::uint64_t> write_{0}; // written by the decode thread
  std::atomic<std::uint64_t> read_{0};  // advanced by the reader
  // The request whose frames the ring receives, from ring index ackStart_.
  std::atomic<std::uint32_t> ackSerial_{0};
  std::atomic<std::uint64_t> ackStart_{0};
  // The request whose frames end at ring index endAt_.
  std::atomic<std::uint32_t> endSerial_{0};
  std::atomic<std::uint64_t> endAt_{0};
  // Set by the reader while it reads; lets the decode thread drop an old
  // request's frames to make room for a new one.
  std::atomic<bool> reading_{false};

  // Decode thread only.
  std::uint32_t producing_ = 0;
  bool loop_ = false;
  bool ended_ = true;
  bool wrappedEmpty_ = false;
  bool reclaimed_ = true;

  // Mixer only: the request the read index belongs to.
  std::uint32_t consumer_ = 0;
};

} // namespace audio::engine
