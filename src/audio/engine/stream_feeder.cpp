#include "audio/engine/stream_feeder.h"

#include "audio/engine/decode_thread.h"

#include <algorithm>
#include <cstring>

namespace audio::engine {
namespace {

constexpr std::uint64_t kFrameBits = 40;
constexpr std::uint64_t kFrameMask = (std::uint64_t{1} << kFrameBits) - 1;
constexpr std::uint64_t kLoopBit = std::uint64_t{1} << kFrameBits;
constexpr std::uint32_t kSerialMask = (1u << 23) - 1;
// An offline reader waits this long at a time (the decoder always moves on,
// so this only bounds a single wait).
constexpr std::chrono::milliseconds kOfflineWait{1000};

} // namespace

StreamFeeder::StreamFeeder(std::unique_ptr<Decoder> decoder, DecodeThread* thread)
    : decoder_(std::move(decoder)),
      thread_(thread),
      format_(decoder_->Format()),
      channels_(static_cast<std::size_t>(format_.channels)),
      ring_(kCapacityFrames * channels_) {}

std::uint32_t StreamFeeder::Request(std::uint64_t frame, bool loop) {
  std::uint32_t serial = 0;
  while (serial == 0) serial = (nextSerial_.fetch_add(1, std::memory_order_relaxed) + 1) & kSerialMask;
  const std::uint64_t length = format_.lengthFrames;
  if (frame >= length) frame = (loop && length > 0) ? frame % length : length;
  request_.store((std::uint64_t{serial} << 41) | (loop ? kLoopBit : 0) | (frame & kFrameMask));
  thread_->Wake();
  return serial;
}

bool StreamFeeder::IsCurrent(std::uint32_t serial) const {
  return SerialOf(request_.load(std::memory_order_acquire)) == serial;
}

bool StreamFeeder::HasData(std::uint32_t serial, std::uint64_t from) const {
  if (!IsCurrent(serial)) return true; // nothing more will come for it
  if (ackSerial_.load(std::memory_order_acquire) != serial) return false;
  if (endSerial_.load(std::memory_order_acquire) == serial) return true;
  return write_.load(std::memory_order_acquire) > from;
}

bool StreamFeeder::WaitReady(std::uint32_t serial, std::chrono::milliseconds timeout) {
  return thread_->WaitUntil(
      [&] {
        if (!IsCurrent(serial) || endSerial_.load(std::memory_order_acquire) == serial) return true;
        if (ackSerial_.load(std::memory_order_acquire) != serial) return false;
        return write_.load(std::memory_order_acquire) - ackStart_.load(std::memory_order_relaxed) >= kDecodeFrames;
      },
      timeout);
}

void StreamFeeder::CopyOut(std::uint64_t from, float* out, std::size_t frames) const {
  if (frames == 0) return;
  const std::size_t at = static_cast<std::size_t>(from % kCapacityFrames);
  const std::size_t first = std::min(frames, kCapacityFrames - at);
  std::memcpy(out, ring_.data() + at * channels_, first * channels_ * sizeof(float));
  if (first < frames) std::memcpy(out + first * channels_, ring_.data(), (frames - first) * channels_ * sizeof(float));
}

std::size_t StreamFeeder::Read(std::uint32_t serial, std::uint64_t& skip, float* out, std::size_t frames) {
  struct ReadingFlag {
    std::atomic<bool>& flag;
    explicit ReadingFlag(std::atomic<bool>& f) : flag(f) { flag.store(true); }
    ~ReadingFlag() { flag.store(false, std::memory_order_release); }
  } reading(reading_);
  auto silence = [&](std::size_t from) {
    std::fill(out + from * channels_, out + frames * channels_, 0.0f);
    return frames;
  };
  // Checked after raising the reading flag: once the decode thread has seen
  // a newer request with the flag down, this read sees that request too and
  // leaves the ring alone.
  if (SerialOf(request_.load()) != serial) return silence(0);
  const bool offline = thread_->Offline();
  if (consumer_ != serial) {
    if (ackSerial_.load(std::memory_order_acquire) != serial) {
      if (!offline) {
        skip += frames;
        thread_->CountUnderrun();
        return silence(0);
      }
      while (!HasData(serial, 0)) thread_->WaitUntil([&] { return HasData(serial, 0); }, kOfflineWait);
      if (!IsCurrent(serial)) return silence(0);
    }
    // Frames before the request's start belong to older requests.
    consumer_ = serial;
    read_.store(ackStart_.load(std::memory_order_relaxed), std::memory_order_release);
  }
  std::uint64_t r = read_.load(std::memory_order_relaxed);
  std::size_t done = 0;
  bool padded = false;
  while (true) {
    std::uint64_t available = write_.load(std::memory_order_acquire) - r;
    if (skip > 0 && available > 0) {
      const std::uint64_t n = std::min(skip, available);
      r += n;
      skip -= n;
      available -= n;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, available));
    CopyOut(r, out + done * channels_, n);
    r += n;
    done += n;
    if (done == frames) break;
    if (endSerial_.load(std::memory_order_acquire) == serial && r >= endAt_.load(std::memory_order_relaxed)) break;
    if (!offline) {
      // Late: play what there is and keep to the clock; the missing frames
      // are passed over when they arrive.
      skip += frames - done;
      thread_->CountUnderrun();
      silence(done);
      padded = true;
      break;
    }
    const std::uint64_t from = r;
    while (!HasData(serial, from)) thread_->WaitUntil([&] { return HasData(serial, from); }, kOfflineWait);
    if (!IsCurrent(serial)) return silence(0);
  }
  // The decode thread moved on to a newer request while this read ran: what
  // was copied may not be this request's, and the read index is no longer
  // ours to move.
  if (ackSerial_.load(std::memory_order_acquire) != serial) return silence(0);
  read_.store(r, std::memory_order_release);
  return padded ? frames : done;
}

bool StreamFeeder::Service() {
  const std::uint64_t request = request_.load();
  const std::uint32_t serial = SerialOf(request);
  if (serial != producing_) {
    producing_ = serial;
    loop_ = (request & kLoopBit) != 0;
    const bool ok = decoder_->Seek(request & kFrameMask);
    ended_ = !ok;
    wrappedEmpty_ = false;
    reclaimed_ = false;
    const std::uint64_t start = write_.load(std::memory_order_relaxed);
    ackStart_.store(start, std::memory_order_relaxed);
    ackSerial_.store(serial, std::memory_order_release);
    if (!ok) {
      endAt_.store(start, std::memory_order_relaxed);
      endSerial_.store(serial, std::memory_order_release);
    }
    return true;
  }
  bool progress = false;
  if (!reclaimed_ && !reading_.load()) {
    // Older requests' frames still take room the new one needs. No read is
    // under way, and any read that starts now sees the new request first.
    std::uint64_t r = read_.load(std::memory_order_acquire);
    const std::uint64_t start = ackStart_.load(std::memory_order_relaxed);
    if (r < start) progress = read_.compare_exchange_strong(r, start, std::memory_order_acq_rel);
    reclaimed_ = true;
  }
  if (ended_) return progress;
  const std::uint64_t w = write_.load(std::memory_order_relaxed);
  const std::uint64_t used = w - read_.load(std::memory_order_acquire);
  if (kCapacityFrames - used < kDecodeFrames) return progress;
  const std::size_t at = static_cast<std::size_t>(w % kCapacityFrames);
  const std::size_t want = std::min(kDecodeFrames, kCapacityFrames - at);
  const std::size_t got = decoder_->Read(ring_.data() + at * channels_, want);
  if (got == 0) {
    // The end: a looping stream starts over; one that yields nothing right
    // after starting over would spin, so it ends too.
    if (loop_ && !wrappedEmpty_ && decoder_->Seek(0)) {
      wrappedEmpty_ = true;
      return true;
    }
    ended_ = true;
    endAt_.store(w, std::memory_order_relaxed);
    endSerial_.store(producing_, std::memory_order_release);
    return true;
  }
  wrappedEmpty_ = false;
  // A newer request came in while decoding: these frames are not wanted.
  if (SerialOf(request_.load(std::memory_order_acquire)) != producing_) return true;
  write_.store(w + got, std::memory_order_release);
  return true;
}

} // namespace audio::engine
