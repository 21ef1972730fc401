// The decode-ahead ring of a stream: exact frames across seeks and loops
// when rendering offline, and no waiting in real time (late frames are
// played as silence, counted, and passed over so the stream keeps time).

#include "audio/engine/stream_feeder.h"
#include "audio/engine/decode_thread.h"
#include "audio/engine/system.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace audio_test {
namespace {

using namespace audio::engine;
using namespace std::chrono_literals;

// Mono frames whose value is their own index / 65536 (exact in a float and
// below the limiter's threshold up to 52428); Read can be held at a gate.
class RampDecoder final : public Decoder {
public:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    void Set(bool value) {
      {
        std::lock_guard lock(mutex);
        open = value;
      }
      changed.notify_all();
    }
  };

  RampDecoder(std::uint64_t length, std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {
    format_ = AudioFormat{1, 44100, length};
  }
  std::size_t Read(float* out, std::size_t frames) override {
    {
      std::unique_lock lock(gate_->mutex);
      gate_->changed.wait(lock, [&] { return gate_->open; });
    }
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, format_.lengthFrames - next_));
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(next_ + i) / 65536.0f;
    next_ += n;
    return n;
  }
  bool Seek(std::uint64_t frame) override {
    if (frame > format_.lengthFrames) return false;
    next_ = frame;
    return true;
  }

private:
  std::shared_ptr<Gate> gate_;
  std::uint64_t next_ = 0;
};

struct Fixture {
  explicit Fixture(bool offline, std::uint64_t length = 10000) : thread(offline) {
    feeder = std::make_shared<StreamFeeder>(std::make_unique<RampDecoder>(length, gate), &thread);
    thread.Add(feeder);
  }
  ~Fixture() {
    gate->Set(true);
    thread.Remove(feeder.get());
  }
  // Reads `frames` in mixer-sized blocks; stops at the end of the stream.
  std::vector<float> Read(std::uint32_t serial, std::size_t frames, std::size_t block = 512) {
    std::vector<float> out;
    std::vector<float> buffer(block);
    while (out.size() < frames) {
      std::size_t want = std::min(block, frames - out.size());
      std::size_t got = feeder->Read(serial, skip, buffer.data(), want);
      out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
      if (got < want) break;
    }
    return out;
  }

  std::shared_ptr<RampDecoder::Gate> gate = std::make_shared<RampDecoder::Gate>();
  DecodeThread thread;
  std::shared_ptr<StreamFeeder> feeder;
  std::uint64_t skip = 0;
};

std::vector<float> Ramp(std::uint64_t from, std::size_t count, std::uint64_t length) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>((from + i) % length) / 65536.0f;
  return out;
}

TEST(StreamFeeder, OfflineReadsAreExactAcrossSeeksLoopsAndTheEnd) {
  struct Case {
    const char* what;
    std::uint64_t start;
    bool loop;
    std::size_t read;
    std::vector<float> expected;
  };
  const std::uint64_t length = 10000;
  const Case cases[] = {
      {"from the start, past the ring's size", 0, false, 9000, Ramp(0, 9000, length)},
      {"a loop wraps to the first frame", 9000, true, 3000, Ramp(9000, 3000, length)},
      {"a loop several times round", 0, true, 25000, Ramp(0, 25000, length)},
      {"the end of a stream that does not loop", 9500, false, 2000, Ramp(9500, 500, length)},
      {"a start at the end of a loop is its first frame", length, true, 100, Ramp(0, 100, length)},
      {"a start past the end of a stream is its end", length + 5, false, 100, {}},
  };
  Fixture f(true, length);
  for (const Case& c : cases) {
    // One feeder for every case: each request must flush the one before.
    std::uint32_t serial = f.feeder->Request(c.start, c.loop);
    f.skip = 0;
    EXPECT_EQ(f.Read(serial, c.read), c.expected) << c.what;
  }
  EXPECT_EQ(f.thread.Underruns(), 0u);
}

TEST(StreamFeeder, AnOldRequestReadsSilenceAndLeavesTheNewOneIntact) {
  Fixture f(true);
  std::uint32_t old = f.feeder->Request(0, false);
  EXPECT_EQ(f.Read(old, 1000), Ramp(0, 1000, 10000));
  std::uint32_t current = f.feeder->Request(5000, false);
  std::vector<float> stale(256, 1.0f);
  EXPECT_EQ(f.feeder->Read(old, f.skip, stale.data(), stale.size()), stale.size());
  EXPECT_EQ(stale, std::vector<float>(256, 0.0f));
  EXPECT_EQ(f.Read(current, 1000), Ramp(5000, 1000, 10000));
}

TEST(StreamFeeder, RealTimeReadsNeverWaitAndPassOverWhatWasLate) {
  Fixture f(false, 100000);
  f.gate->Set(false); // the decoder is stuck
  std::uint32_t serial = f.feeder->Request(1000, false);
  std::vector<float> block(512, 1.0f);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(f.feeder->Read(serial, f.skip, block.data(), block.size()), block.size());
    EXPECT_EQ(block, std::vector<float>(512, 0.0f));
  }
  EXPECT_EQ(f.thread.Underruns(), 3u);
  EXPECT_EQ(f.skip, 3u * 512);
  f.gate->Set(true);
  ASSERT_TRUE(f.feeder->WaitReady(serial, 5s));
  // The stream kept time: it goes on where the clock is, not where it stopped.
  EXPECT_EQ(f.Read(serial, 2048), Ramp(1000 + 3 * 512, 2048, 100000));
  EXPECT_EQ(f.skip, 0u);
}

TEST(StreamFeeder, ASeekMakesRoomInAFullRingWithoutTheMixer) {
  Fixture f(false, 100000);
  std::uint32_t first = f.feeder->Request(0, false);
  ASSERT_TRUE(f.feeder->WaitReady(first, 5s));
  EXPECT_EQ(f.Read(first, 300), Ramp(0, 300, 100000));
  std::this_thread::sleep_for(50ms); // let the ring fill up with the old position
  std::uint32_t second = f.feeder->Request(50000, false);
  ASSERT_TRUE(f.feeder->WaitReady(second, 5s));
  // WaitReady promises a decode block; reading more at once could outrun it.
  EXPECT_EQ(f.Read(second, StreamFeeder::kDecodeFrames), Ramp(50000, StreamFeeder::kDecodeFrames, 100000));
  EXPECT_EQ(f.thread.Underruns(), 0u);
}

TEST(StreamFeeder, AFeederRemovedMidDecodeIsFreedSafely) {
  auto gate = std::make_shared<RampDecoder::Gate>();
  DecodeThread thread(false);
  {
    auto feeder = std::make_shared<StreamFeeder>(std::make_unique<RampDecoder>(100000, gate), &thread);
    thread.Add(feeder);
    gate->Set(false);
    feeder->Request(0, true);
    std::this_thread::sleep_for(20ms); // the thread is now held inside Read
    thread.Remove(feeder.get());
  }
  gate->Set(true); // it finishes its step and drops the last reference
}

std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> out(stereo.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
  return out;
}

TEST(StreamPlayback, OfflineMixHasEveryFrameThroughPlaySeekAndLoop) {
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Silent;
  ASSERT_EQ(system->Init(8, options), Result::Ok);
  const std::uint64_t length = 40000;
  Sound* stream = nullptr;
  ASSERT_EQ(system->CreateSoundFromDecoder(std::make_unique<RampDecoder>(length, std::make_shared<RampDecoder::Gate>()),
                                           kCreateStream | kLoopNormal, &stream),
            Result::Ok);
  Channel channel;
  ASSERT_EQ(system->PlaySound(stream, false, &channel), Result::Ok);
  std::vector<float> out(3000 * 2);
  ASSERT_EQ(system->Advance(3000, out.data()), Result::Ok);
  EXPECT_EQ(Left(out), Ramp(0, 3000, length));
  ASSERT_EQ(channel.SetPositionPcm(38500), Result::Ok);
  ASSERT_EQ(system->Advance(3000, out.data()), Result::Ok);
  EXPECT_EQ(Left(out), Ramp(38500, 3000, length)) << "a seek, then the loop's wrap";
  // Played again: the stream starts over from its first frame.
  ASSERT_EQ(system->PlaySound(stream, false, &channel), Result::Ok);
  ASSERT_EQ(system->Advance(3000, out.data()), Result::Ok);
  EXPECT_EQ(Left(out), Ramp(0, 3000, length));
  std::uint64_t underruns = 1;
  system->GetStreamUnderruns(underruns);
  EXPECT_EQ(underruns, 0u);
}

TEST(StreamPlayback, RealTimeMixerKeepsGoingWhileAStreamIsLate) {
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Sdl;
  options.periodFrames = 441;
  if (system->Init(8, options) == Result::Output) GTEST_SKIP() << "no SDL audio device";
  auto gate = std::make_shared<RampDecoder::Gate>();
  gate->Set(false);
  Sound* stream = nullptr;
  ASSERT_EQ(system->CreateSoundFromDecoder(std::make_unique<RampDecoder>(44100 * 60, gate), kCreateStream, &stream),
            Result::Ok);
  Channel channel;
  // Waits a little for the first frames, then plays without them.
  ASSERT_EQ(system->PlaySound(stream, false, &channel), Result::Ok);
  std::uint64_t position = 0, underruns = 0;
  for (int i = 0; i < 400 && (position < 4410 || underruns == 0); ++i) {
    std::this_thread::sleep_for(5ms);
    channel.GetPositionPcm(position);
    system->GetStreamUnderruns(underruns);
  }
  // The stream keeps to the clock while its decoder is stuck.
  EXPECT_GE(position, 4410u);
  EXPECT_GT(underruns, 0u);
  gate->Set(true);
  std::uint64_t later = position;
  for (int i = 0; i < 400 && later < position + 44100 / 2; ++i) {
    std::this_thread::sleep_for(5ms);
    channel.GetPositionPcm(later);
  }
  EXPECT_GE(later, position + 44100 / 2);
  system->Close();
}

} // namespace
} // namespace audio_test
