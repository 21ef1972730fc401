// strumvale-tool audio-test OUT.wav
// Renders a scripted scene through the sound engine's silent output into a
// WAV file and measures it: two streams started together, a pitch-bend sweep
// on the guitar stream, a one-shot, and a fade of the backing stream. The
// source sounds are generated into a temporary directory. Prints the level
// and dominant frequency of every half second and checks the expected ones;
// the exit code is 1 when a check fails.

#include "command.h"

#include "audio/engine/analysis.h"
#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace audio::engine;

// kRate is the sample rate of the generated sources and of the rendered mix, so seconds times
// kRate gives a frame index (4.5 s is frame 198450).
constexpr int kRate = 44100;
// At 44100 Hz, 441 frames is 10 ms. Scripted changes take effect only at these boundaries. 8 s is
// exactly 800 steps, so the last Advance fills the mix buffer to its end.
constexpr std::size_t kStep = 441; // one 10 ms game frame
constexpr double kBackingHz = 220, kGuitarHz = 440, kShotHz = 1320;
// These are peak amplitudes. A sine's RMS is its peak divided by sqrt(2), and the level checks
// derive their expected values from these numbers.
constexpr float kBackingLevel = 0.25f, kGuitarLevel = 0.45f, kShotLevel = 0.6f;

// Generates a sine with `level` as its peak, writing the same value to every channel of each
// interleaved frame. The frame count is truncated: 0.4 s gives 17640 frames.
std::vector<float> Tone(double frequency, double seconds, int channels, float level) {
  auto frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    float v = level * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / kRate));
    for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
  }
  return out;
}

// Owns a uniquely named directory under the system temp directory. mkdtemp creates it in the
// constructor, and the destructor removes it with its contents. Copying is deleted so that only
// one object removes it.
class ScratchDir {
public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "strumvale-audio-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so on success `pattern` holds the real path. On
    // failure path_ stays empty and Ok() reports false.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code overload of remove_all does not throw, which keeps the destructor from
    // throwing when removal fails.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  bool Ok() const { return !path_.empty(); }
  std::string File(const char* name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

struct Check {
  const char* what;
  bool passed;
};

// Exit code 2 means a usage or setup failure, 1 means a measurement check failed, and 0 means
// every check passed.
int RunAudioTest(const tool::Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: strumvale-tool audio-test OUT.wav\n");
    return 2;
  }
  ScratchDir dir;
  if (!dir.Ok()) {
    std::fprintf(stderr, "strumvale-tool audio-test: cannot create a temporary directory\n");
    return 2;
  }
  const std::string backingPath = dir.File("backing.wav");
  const std::string guitarPath = dir.File("guitar.wav");
  const std::string shotPath = dir.File("shot.wav");
  // The && chain stops at the first failed write. Backing and guitar are 10 s stereo tones, longer
  // than the 8 s rendered, so neither stream runs out. The shot is 0.4 s of mono.
  bool written = WriteWavFile(backingPath, Tone(kBackingHz, 10, 2, kBackingLevel), 2, kRate, WavSampleFormat::Pcm16) &&
                 WriteWavFile(guitarPath, Tone(kGuitarHz, 10, 2, kGuitarLevel), 2, kRate, WavSampleFormat::Pcm16) &&
                 WriteWavFile(shotPath, Tone(kShotHz, 0.4, 1, kShotLevel), 1, kRate, WavSampleFormat::Pcm16);
  if (!written) {
    std::fprintf(stderr, "strumvale-tool audio-test: cannot write the source sounds\n");
    return 2;
  }

  std::unique_ptr<System> system;
  System::Create(system);
  InitOptions options;
  // With silent output, audio is produced only when Advance is called, so the test renders exactly
  // the frames it asks for.
  options.output = OutputType::Silent;
  Sound *backing = nullptr, *guitar = nullptr, *shot = nullptr;
  Dsp* pitch = nullptr;
  // Any failure in this chain ends with exit code 2. Backing and guitar are opened as streams; the
  // shot is opened with CreateSound.
  if (system->Init(32, options) != Result::Ok || system->CreateStream(backingPath, kLoopOff, &backing) != Result::Ok ||
      system->CreateStream(guitarPath, kLoopOff, &guitar) != Result::Ok ||
      system->CreateSound(shotPath, kLoopOff, &shot) != Result::Ok ||
      system->CreateDspByType(DspType::PitchShift, &pitch) != Result::Ok) {
    std::fprintf(stderr, "strumvale-tool audio-test: the sound engine did not start\n");
    return 2;
  }

  // The song's way of starting: both streams paused, effect attached, go.
  Channel backingChannel, guitarChannel;
  // Both channels start paused and are unpaused only after the DSP is attached. This makes both
  // streams begin on the same Advance, which the final position check (both positions equal total)
  // relies on.
  system->PlaySound(backing, true, &backingChannel);
  system->PlaySound(guitar, true, &guitarChannel);
  backingChannel.SetPriority(0);
  guitarChannel.SetPriority(0);
  guitarChannel.AddDsp(pitch);
  backingChannel.SetPaused(false);
  guitarChannel.SetPaused(false);

  const std::size_t total = 8 * kRate;
  std::vector<float> mix(total * 2);
  // Each step first applies the script for time t, then renders kStep stereo frames into mix at
  // interleaved offset frame * 2.
  for (std::size_t frame = 0; frame < total; frame += kStep) {
    const double t = static_cast<double>(frame) / kRate;
    // Linear bend from 1.0 at 2 s down to 0.95 at 4 s. For example, at t = 3.0 the value is 1 -
    // 0.05 * 1 / 2 = 0.975, which puts 440 Hz at about 429 Hz.
    if (t >= 2.0 && t < 4.0) pitch->SetParameter(kPitchShiftPitch, static_cast<float>(1.0 - 0.05 * (t - 2.0) / 2.0));
    if (t >= 4.0 && t < 5.0) pitch->SetParameter(kPitchShiftPitch, 0.95f);
    if (t >= 5.0) pitch->SetParameter(kPitchShiftPitch, 1.0f);
    // Exact equality works because 4.5 * 44100 = 198450 = 450 * 441 lands on a step boundary. The
    // shot plays with no channel handle kept.
    if (frame == static_cast<std::size_t>(4.5 * kRate)) system->PlaySound(shot, false, nullptr);
    // Volume falls linearly from 1 at 5 s to 0 at 7 s. The inclusive bound catches the step at
    // exactly 7.0 s (frame 308700 = 700 * 441), so the last volume set is 0.
    if (t >= 5.0 && t <= 7.0) backingChannel.SetVolume(static_cast<float>(1.0 - (t - 5.0) / 2.0));
    system->Advance(kStep, mix.data() + frame * 2);
  }

  if (!WriteWavFile(args[0], mix, 2, kRate, WavSampleFormat::Pcm16)) {
    std::fprintf(stderr, "strumvale-tool audio-test: cannot write %s\n", args[0].c_str());
    return 2;
  }

  // Only the left channel is measured. Tone writes identical samples to each channel, so left
  // carries every source.
  std::vector<float> left = ExtractChannel(mix, 2, 0);
  // Returns a view of `left` from `from` to `to` seconds, with both ends truncated to frames.
  // There is no bounds check, so arguments must stay within 0 to 8 s.
  auto segment = [&](double from, double to) {
    return std::span<const float>(left.data() + static_cast<std::size_t>(from * kRate),
                                  static_cast<std::size_t>((to - from) * kRate));
  };
  std::printf("wrote %s: %.1f s, 44100 Hz stereo\n", args[0].c_str(), static_cast<double>(total) / kRate);
  std::printf("  from    to     RMS   dominant Hz\n");
  for (double from = 0.0; from < 8.0; from += 0.5) {
    std::span<const float> s = segment(from, from + 0.5);
    std::printf("  %4.1f  %4.1f  %.4f  %9.1f\n", from, from + 0.5, static_cast<double>(Rms(s)),
                DominantFrequency(s, kRate));
  }
  std::uint64_t backingEnd = 0, guitarEnd = 0;
  backingChannel.GetPositionPcm(backingEnd);
  guitarChannel.GetPositionPcm(guitarEnd);
  std::printf("stream positions at the end: backing %llu, guitar %llu frames\n",
              static_cast<unsigned long long>(backingEnd), static_cast<unsigned long long>(guitarEnd));

  // The tolerance is relative to the expected value. For example, 0.01 around 440 accepts 435.6 to
  // 444.4 Hz.
  auto near = [](double value, double expected, double tolerance) {
    return std::fabs(value - expected) <= tolerance * expected;
  };
  // Powers of sines at different frequencies add: sqrt((0.0625 + 0.2025) / 2) = sqrt(0.1325),
  // about 0.364.
  const double bothRms = std::sqrt((kBackingLevel * kBackingLevel + kGuitarLevel * kGuitarLevel) / 2.0);
  // Each window lies inside a stable stretch of the script. 4.55 to 4.85 s sits within the shot's
  // 4.5 to 4.9 s. 7.1 to 7.9 s comes after the backing reached volume 0, so only 0.45 / sqrt(2),
  // about 0.318, remains.
  const Check checks[] = {
      {"both streams: guitar tone dominates at 440 Hz",
       near(DominantFrequency(segment(0.5, 1.0), kRate), kGuitarHz, 0.01)},
      {"both streams: level is the sum of the two tones", near(Rms(segment(0.5, 1.0)), bothRms, 0.02)},
      {"sweep end: guitar bent down 5 % (418 Hz)",
       near(DominantFrequency(segment(4.0, 4.5), kRate), kGuitarHz * 0.95, 0.01)},
      {"one-shot: 1320 Hz on top", near(DominantFrequency(segment(4.55, 4.85), kRate), kShotHz, 0.01)},
      {"back at pitch 1.0: 440 Hz", near(DominantFrequency(segment(5.5, 6.0), kRate), kGuitarHz, 0.01)},
      {"after the fade: guitar alone", near(Rms(segment(7.1, 7.9)), kGuitarLevel / std::sqrt(2.0), 0.02)},
      {"never above full scale", Peak(left) <= 1.0f},
      {"streams in step, 8 s played", backingEnd == total && guitarEnd == total},
  };
  int failed = 0;
  for (const Check& check : checks) {
    std::printf("%s  %s\n", check.passed ? "ok  " : "FAIL", check.what);
    failed += check.passed ? 0 : 1;
  }
  return failed ? 1 : 0;
}

// A namespace-scope registrar, so the command is registered during static initialisation, before
// main parses the command line.
tool::CommandRegistrar audioTestCommand({"audio-test",
                                         "audio-test OUT.wav            render and measure a scripted sound scene",
                                         RunAudioTest});

} // namespace
