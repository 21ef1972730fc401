/*
 * Plays a chart from start to end without a window or sound device and measures how far the song
 * clock drifts from the backing stream's play position. RunSyncTest wires a play screen to a
 * silent mixer, a keyboard driven by the autoplayer and a joystick that never connects. It then
 * steps the game state queue, the mixer and the screen with random frame times and occasional
 * stalls. The per-frame differences are reduced to percentiles, a maximum and the drift over the
 * last second. WriteSyncTestSong builds a song and chart the test can play.
 */
#include "gameplay/sync_test.h"

#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "base/game_state_queue.h"
#include "base/random.h"
#include "gameplay/autoplay.h"
#include "gameplay/play_screen.h"
#include "input/joystick.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace gameplay {
namespace {

constexpr float kPi = 3.14159265358979f;

// A joystick that is never there: the autoplayer plays on the keyboard.
class NoJoystick final : public platform::JoystickSource {
public:
  bool Open() override { return false; }
  bool IsOpen() const override { return false; }
  void Close() override {}
  bool Read(platform::JoystickRawState&) override { return false; }
  bool HasForceFeedback() const override { return false; }
};

// Works on its own copy, so sorting does not reorder the caller's vector. The index is the nearest
// rank: with 5 values, 0.5 gives floor(2.5) = 2 (the middle) and 0.99 gives floor(4.46) = 4 (the
// largest). An empty vector gives 0.
float Percentile(std::vector<float> values, float fraction) {
  if (values.empty()) return 0.0f;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::min<double>(
      static_cast<double>(values.size() - 1), std::floor(fraction * static_cast<double>(values.size() - 1) + 0.5)));
  return values[index];
}

} // namespace

SyncTestResult RunSyncTest(const SyncTestOptions& options) {
  SyncTestResult result;
  // Rejects a zero or negative minimum and a reversed range before any audio is created, since the
  // frame time is 1 / a rate drawn from the range.
  if (options.minFps <= 0.0f || options.maxFps < options.minFps) {
    result.error = "frame rates must satisfy 0 < min <= max";
    return result;
  }
  std::unique_ptr<audio::engine::System> audio;
  if (audio::engine::System::Create(audio) != audio::engine::Result::Ok) {
    result.error = "cannot create the sound system";
    return result;
  }
  audio::engine::InitOptions init;
  // The silent output lets the mixer run with no sound hardware.
  init.output = audio::engine::OutputType::Silent;
  if (audio->Init(32, init) != audio::engine::Result::Ok) {
    result.error = "cannot start the silent sound output";
    return result;
  }
  // Seeds the generator the frame rates and stalls are drawn from below.
  base::SeedRandom(options.seed);
  CSettings settings(nullptr, "", "");
  CJoystick joystick(std::make_unique<NoJoystick>());
  CKeyboardState keyboard;
  GameStateQueue states;
  PlayScreen screen(settings, joystick, &states);
  screen.SetKeyboard(&keyboard);
  screen.SetAudioSystem(audio.get());
  screen.SetChartPath(options.chartPath);
  screen.SetDifficulty(options.difficulty);
  // Audio names are looked up beside the chart unless told otherwise.
  std::string directory = options.programDirectory;
  // A given directory gets a trailing slash. With none given, the chart's folder is used, slash
  // included ("songs/a/song.sng" gives "songs/a/"), or "./" for a chart path with no slash.
  if (!directory.empty() && directory.back() != '/') directory += '/';
  if (directory.empty()) {
    const std::size_t slash = options.chartPath.find_last_of('/');
    directory = slash == std::string::npos ? std::string("./") : options.chartPath.substr(0, slash + 1);
  }
  screen.SetProgramDirectory(directory);
  states.SetNow(STATE_START_SONG);
  if (!screen.StartSong()) {
    result.error = screen.LoadError();
    return result;
  }
  if (!screen.Chart()->HasAudio()) {
    result.error = "the chart's backing audio cannot be played";
    return result;
  }
  Autoplay autoplay(*screen.Chart());
  std::vector<float> distances;
  std::vector<std::pair<float, float>> signedByTime;
  // Bounds the loop with a 30 second margin, in case the state never reaches song over.
  const float limit = screen.Chart()->LengthSeconds() + 30.0f;
  float elapsed = 0.0f;
  double deviceDebt = 0.0;
  while (elapsed < limit) {
    // A drawn rate of 60 gives a frame of about 0.0167 s; a stall replaces that frame's time with
    // stallSeconds.
    float dt = 1.0f / base::RandomFloat(options.minFps, options.maxFps);
    if (base::RandomFloat(0.0f, 1.0f) < options.stallChance) {
      dt = options.stallSeconds;
      ++result.stalls;
    }
    elapsed += dt;
    states.Update(dt);
    const int state = states.State();
    if (state == STATE_SONG_OVER || state == STATE_RETURN_TO_FRONTEND) break;
    song::SongChart& chart = *screen.Chart();
    // The autoplayer presses keys only in the playing state, for the chart's time at this frame.
    if (state == STATE_PLAYING) PressKeys(autoplay.Next(screen, chart.Now()), keyboard, settings);
    // The output device takes whole periods as real time passes.
    deviceDebt += static_cast<double>(dt) * 44100.0;
    while (options.periodFrames > 0 && deviceDebt >= options.periodFrames) {
      audio->Advance(static_cast<std::size_t>(options.periodFrames));
      deviceDebt -= options.periodFrames;
    }
    // With no period size, the mixer is instead updated by exactly the frame's time.
    if (options.periodFrames <= 0) audio->Update(dt);
    screen.Update(dt);
    screen.WalkHighway();
    ++result.frames;
    // Samples are taken only while the state is playing and the chart is playing and not ended, so
    // the lead-in and the end are not measured. The difference is song clock minus play position,
    // stored in milliseconds.
    if (states.State() == STATE_PLAYING && chart.Playing() && !chart.Ended()) {
      const float difference = chart.SongTime() - chart.PlaybackPositionSeconds();
      distances.push_back(std::fabs(difference) * 1000.0f);
      signedByTime.emplace_back(chart.SongTime(), difference * 1000.0f);
    }
  }
  if (distances.empty()) {
    result.error = "the song never played";
    return result;
  }
  result.medianMs = Percentile(distances, 0.5f);
  result.p99Ms = Percentile(distances, 0.99f);
  result.maxMs = *std::max_element(distances.begin(), distances.end());
  // The last sample is the latest, so its song time is where measurement ended.
  result.songSeconds = signedByTime.back().first;
  double sum = 0.0;
  int count = 0;
  // Walks back from the end while samples lie within one second of the last one and averages their
  // signed differences.
  for (auto it = signedByTime.rbegin(); it != signedByTime.rend() && it->first > result.songSeconds - 1.0f; ++it) {
    sum += it->second;
    ++count;
  }
  result.endDriftMs = count > 0 ? static_cast<float>(sum / count) : 0.0f;
  result.notesHit = screen.Perf().notesHit;
  result.noteCount = screen.Chart()->NoteCount(screen.Chart()->Difficulty());
  result.ok = true;
  return result;
}

std::string WriteSyncTestSong(const std::string& directory, float seconds) {
  constexpr int kRate = 44100;
  constexpr float kBpm = 120.0f;
  constexpr float kBeat = 60.0f / kBpm;
  // The negated comparison also rejects NaN; songs outside 4 to 900 seconds give "".
  if (!(seconds >= 4.0f) || seconds > 900.0f) return {};
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  // Interleaved stereo: two floats per frame.
  std::vector<float> backing(frames * 2, 0.0f);
  std::vector<float> guitar(frames * 2, 0.0f);
  // I - V - vi - IV in C: roots in Hz.
  const float roots[4] = {130.81f, 196.00f, 220.00f, 174.61f};
  const float thirds[4] = {1.2599f, 1.2599f, 1.1892f, 1.2599f};
  const int leadSteps[8] = {0, 4, 7, 12, 7, 4, 2, 4};
  std::string chart =
      "<BASE>:backing.wav\n<GUITAR>:guitar.wav\n<TRACK>:Clockwork\n<ARTIST>:The Sync Test\n"
      "<CLICKS>:480\n<TIMESIG>:4:4\n<TEMPO>:0.0:1.0:0:120\n";
  // Leaves the last two seconds without beats: 10 seconds gives 8 / 0.5 = 16 beats.
  const int beats = static_cast<int>((seconds - 2.0f) / kBeat);
  for (int beat = 0; beat < beats; ++beat) {
    // The chord changes every four beats and the four roots repeat every four bars.
    const int bar = beat / 4;
    const float root = roots[bar % 4];
    // Each beat starts 22050 frames after the previous one; t restarts at 0 on each beat, so the
    // envelopes decay within a beat.
    const auto start = static_cast<std::size_t>(static_cast<float>(beat) * kBeat * kRate);
    const auto length = static_cast<std::size_t>(kBeat * kRate);
    for (std::size_t i = 0; i < length && start + i < frames; ++i) {
      const float t = static_cast<float>(i) / kRate;
      const float envelope = std::exp(-3.0f * t);
      // Kick on every beat, a pad chord and the bass.
      const float kick = (beat % 2 == 0 ? 0.5f : 0.25f) * std::exp(-25.0f * t) * std::sin(2 * kPi * 55.0f * t);
      const float pad = 0.06f * (std::sin(2 * kPi * root * 2 * t) + std::sin(2 * kPi * root * 2 * thirds[bar % 4] * t) +
                                 std::sin(2 * kPi * root * 3 * t));
      const float bass = 0.18f * envelope * std::sin(2 * kPi * root / 2 * t);
      const float sample = kick + pad + bass;
      backing[2 * (start + i)] += sample;
      backing[2 * (start + i) + 1] += sample;
      // The lead: a plucked note a beat.
      const float note = root * 2 * std::pow(2.0f, static_cast<float>(leadSteps[beat % 8]) / 12.0f);
      const float pluck =
          0.3f * std::exp(-4.0f * t) * (std::sin(2 * kPi * note * t) + 0.3f * std::sin(2 * kPi * 2 * note * t));
      guitar[2 * (start + i)] += pluck;
      guitar[2 * (start + i) + 1] += pluck;
    }
    // One note a beat on every difficulty (lanes from the lead's steps).
    const int lane = leadSteps[beat % 8] % 5;
    char line[256];
    for (int difficulty = 0; difficulty < 4; ++difficulty) {
      // The same note is written for difficulties 0 to 3. Its click time grows by 480 a beat, the
      // value in the header's CLICKS line.
      std::snprintf(line, sizeof line,
                    "[NOTE]\n<DIFFICULTY>:%d\n<TIME>:%.6f\n<DURATION>:0\n<CLICKTIME>:%d\n<CLICKDURATION>:0\n"
                    "<TRACK>:%d\n[/NOTE]\n",
                    difficulty, static_cast<double>(beat * kBeat), beat * 480, lane);
      chart += line;
    }
  }
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  using audio::engine::WavSampleFormat;
  if (!audio::engine::WriteWavFile(dir + "backing.wav", backing, 2, kRate, WavSampleFormat::Pcm16) ||
      !audio::engine::WriteWavFile(dir + "guitar.wav", guitar, 2, kRate, WavSampleFormat::Pcm16))
    return {};
  std::ofstream out(dir + "song.sng", std::ios::binary);
  out << chart;
  // Checks the stream after writing, so both an open failure and a write failure give "".
  if (!out) return {};
  return dir + "song.sng";
}

} // namespace gameplay
