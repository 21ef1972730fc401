// Sound engine benchmarks:
//  - MixGameScene: one second of the play screen's worst case (two Ogg
//    streams, the guitar through the pitch effect, four looping sounds and
//    eight one-shots) mixed on one core; "realtime" is seconds of audio
//    mixed per second of the mixing thread's CPU, block_p99_us the 99th
//    percentile of its CPU time to mix one 512-frame block (an output
//    callback's work). Streams are decoded ahead on the engine's decode
//    thread; realtime_all_threads counts that thread's CPU too.
//  - PlayToFirstMixedFrame: from a play command on the game thread to the
//    end of the first block holding it on the SDL output's thread.

#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "audio_signals.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using namespace audio::engine;

double CpuMicros(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double ThreadCpuMicros() { return CpuMicros(CLOCK_THREAD_CPUTIME_ID); }

struct SceneFiles {
  test::TempDir dir;
  std::string backing, guitar;
  std::vector<std::string> loops, shots;
  SceneFiles() {
    backing = dir.File("backing.ogg");
    guitar = dir.File("guitar.ogg");
    audio_test::WriteOggTone(backing, 220, 44100 * 20, 2);
    audio_test::WriteOggTone(guitar, 330, 44100 * 20, 2);
    for (int i = 0; i < 4; ++i) {
      loops.push_back(
          dir.Write("loop" + std::to_string(i) + ".wav",
                    EncodeWav(audio_test::Sine(100.0 * (i + 1), 44100 * 2, 2), 2, 44100, WavSampleFormat::Pcm16)));
    }
    for (int i = 0; i < 8; ++i) {
      shots.push_back(
          dir.Write("shot" + std::to_string(i) + ".wav",
                    EncodeWav(audio_test::Sine(500.0 + 50 * i, 22050, 1), 1, 44100, WavSampleFormat::Pcm16)));
    }
  }
};

SceneFiles& Files() {
  static SceneFiles files;
  return files;
}

// range(0): 0 streams at their nominal rate, 1 streams nudged by +1000 Hz
// (the song clock catching up), 2 the pitch effect at exactly 1.0 (bypass).
void MixGameScene(benchmark::State& state) {
  SceneFiles& files = Files();
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Silent;
  system->Init(32, options);
  Sound *backing, *guitar;
  system->CreateStream(files.backing, kLoopNormal, &backing);
  system->CreateStream(files.guitar, kLoopNormal, &guitar);
  Dsp* pitch = nullptr;
  system->CreateDspByType(DspType::PitchShift, &pitch);
  Channel backingChannel, guitarChannel;
  system->PlaySound(backing, true, &backingChannel);
  system->PlaySound(guitar, true, &guitarChannel);
  guitarChannel.AddDsp(pitch);
  pitch->SetParameter(kPitchShiftPitch, state.range(0) == 2 ? 1.0f : 0.95f);
  if (state.range(0) == 1) {
    backingChannel.SetFrequency(45100);
    guitarChannel.SetFrequency(45100);
  }
  backingChannel.SetPaused(false);
  guitarChannel.SetPaused(false);
  for (const std::string& loop : files.loops) {
    Sound* sound;
    system->CreateSound(loop, kLoopNormal, &sound);
    Channel channel;
    system->PlaySound(sound, false, &channel);
    channel.SetVolume(0.3f);
  }
  std::vector<Sound*> shots;
  for (const std::string& shot : files.shots) {
    Sound* sound;
    system->CreateSound(shot, kLoopOff, &sound);
    shots.push_back(sound);
  }
  std::vector<float> out(44100 * 2);
  system->Advance(44100, out.data()); // warm up: the effect and decoders fill
  // Each second is mixed in blocks of the size an output callback asks for;
  // their CPU times give the callback's 99th percentile (CPU time, so that
  // other programs on the machine do not count).
  std::vector<double> blockMicros;
  const double processStart = CpuMicros(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    for (Sound* shot : shots) system->PlaySound(shot, false, nullptr);
    for (std::size_t done = 0; done < 44100;) {
      const std::size_t n = std::min<std::size_t>(512, 44100 - done);
      const double start = ThreadCpuMicros();
      system->Advance(n, out.data() + done * 2);
      blockMicros.push_back(ThreadCpuMicros() - start);
      done += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  const double processSeconds = (CpuMicros(CLOCK_PROCESS_CPUTIME_ID) - processStart) / 1e6;
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (processSeconds > 0)
    state.counters["realtime_all_threads"] = static_cast<double>(state.iterations()) / processSeconds;
  if (!blockMicros.empty()) {
    std::sort(blockMicros.begin(), blockMicros.end());
    state.counters["block_p99_us"] = blockMicros[blockMicros.size() * 99 / 100];
    state.counters["block_max_us"] = blockMicros.back();
  }
}
BENCHMARK(MixGameScene)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void PlayToFirstMixedFrame(benchmark::State& state) {
  SceneFiles& files = Files();
  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  options.output = OutputType::Sdl;
  options.periodFrames = static_cast<int>(state.range(0));
  if (system->Init(32, options) != Result::Ok) {
    state.SkipWithError("no SDL audio output");
    return;
  }
  OutputInfo info;
  system->GetOutputInfo(info);
  Sound* sound;
  system->CreateSound(files.shots[0], kLoopOff, &sound);
  std::vector<double> latencies;
  for (auto _ : state) {
    Channel channel;
    auto start = std::chrono::steady_clock::now();
    system->PlaySound(sound, false, &channel);
    std::uint64_t position = 0;
    while (channel.GetPositionPcm(position) == Result::Ok && position == 0) std::this_thread::yield();
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    latencies.push_back(elapsed * 1000.0);
    channel.Stop();
    // Start the next command at an unrelated point of the device's period.
    std::this_thread::sleep_for(std::chrono::microseconds(1700 + 1300 * (latencies.size() % 7)));
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = latencies[latencies.size() / 2];
  state.counters["max_ms"] = latencies.back();
  state.counters["period_frames"] = info.periodFrames;
  state.SetLabel(info.driver);
}
BENCHMARK(PlayToFirstMixedFrame)->Arg(441)->Arg(512)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
