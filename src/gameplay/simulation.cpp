/*
 * Plays a song headless through PlayScreen at a fixed frame time and reports the final
 * performance; also parses the command-line difficulty and the input script. RunSimulation builds
 * an in-memory joystick, default settings with the whammy bound to the simulator's axis, an
 * optional silent audio system and a state queue, then starts the song. Each frame advances the
 * queue, feeds autoplay and due script events to the joystick, updates audio and the screen, and
 * walks the highway. When logging is on, LogEvents is installed as the screen's events and stamps
 * each entry with the frame and chart time set before the update. FillResult copies the end state.
 */
#include "gameplay/simulation.h"

#include "audio/engine/system.h"
#include "base/game_state_queue.h"
#include "base/text.h"
#include "gameplay/autoplay.h"
#include "gameplay/play_screen.h"
#include "input/joystick.h"
#include "input/memory_joystick.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace gameplay {
namespace {

struct ActionName {
  const char* name;
  int action;
};
// Script words mapped to action values; ParseInputScript matches them case-sensitively.
constexpr ActionName kActionNames[] = {
    {"green", ACTION_GREEN},          {"red", ACTION_RED},
    {"yellow", ACTION_YELLOW},        {"blue", ACTION_BLUE},
    {"orange", ACTION_ORANGE},        {"strumup", ACTION_STRUM_UP},
    {"strumdown", ACTION_STRUM_DOWN}, {"whammy", ACTION_WHAMMY},
    {"starpower", ACTION_STAR_POWER}, {"select", ACTION_SELECT},
    {"start", ACTION_START},
};

// Only text that strtod consumes completely and that reads as a finite value passes: "1.5" does,
// while "1.5x", an empty string and "inf" fail.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// Events of the frame log, with the frame's chart time.
class LogEvents final : public PlayEvents {
public:
  std::vector<LogEntry> entries;
  int frame = 0;
  double time = 0.0;

  void OnHit(const song::ChartNote& note, bool byTap) override { Add(LogEvent::Hit, note.lane, note.tick, byTap); }
  void OnMiss(const song::ChartNote* note, bool silent) override {
    if (note) {
      Add(LogEvent::Miss, note->lane, note->tick, silent);
    } else {
      Add(LogEvent::Overstrum);
    }
  }
  void OnSustainDropped(const song::ChartNote& note) override { Add(LogEvent::SustainDropped, note.lane, note.tick); }
  void OnStarPowerActivated(float) override { Add(LogEvent::StarPowerActivated); }
  void OnStarPowerEnded() override { Add(LogEvent::StarPowerEnded); }
  void OnSongOver(bool completed) override { Add(completed ? LogEvent::SongCompleted : LogEvent::SongFailed); }
  void OnPause() override { Add(LogEvent::Pause); }
  void OnResume() override { Add(LogEvent::Resume); }
  void Add(LogEvent event, int lane = 0, int tick = 0, bool flag = false) {
    entries.push_back({frame, time, event, lane, tick, flag, 0.0f});
  }
  void AddValue(LogEvent event, float value) { entries.push_back({frame, time, event, 0, 0, false, value}); }
};

// Whammy maps -1..1 onto a signed 16-bit axis: 0.5 gives lround(16383.5) = 16384. Any other action
// is a button, down for any nonzero value.
void SetAction(input::MemoryJoystick& device, int action, float value) {
  if (action == ACTION_WHAMMY) {
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    device.SetAxis(kSimulatedWhammyAxis, static_cast<std::int16_t>(std::lround(clamped * 32767.0f)));
  } else {
    device.SetButton(SimulatedButton(action), value != 0.0f);
  }
}

void FillResult(const PlayScreen& screen, SimulationResult& result) {
  const Performance& perf = screen.Perf();
  // Reached only after StartSong succeeded, and the chart is dereferenced on that basis.
  const song::SongChart& chart = *screen.Chart();
  const int difficulty = chart.Difficulty();
  for (int lane = 0; lane < kLanes; ++lane) {
    for (const song::ChartNote& note : chart.Notes(difficulty, lane)) {
      result.notes[static_cast<std::size_t>(lane)].push_back({note.tick, note.hit, note.missed, note.hitByTap});
    }
  }
  result.score = static_cast<long long>(perf.score);
  result.multiplier = perf.multiplier;
  result.streak = perf.streak;
  result.bestStreak = perf.bestStreak;
  result.notesHit = perf.notesHit;
  result.percent = Percent(perf.notesHit, chart.NoteCount(difficulty));
  result.stars = Stars(perf.score, chart.BaseScore(difficulty));
  result.rock = perf.rock;
  result.starPower = perf.starPower;
  result.starPowerActive = perf.starPowerActive;
  result.failed = chart.Failed();
  result.ended = chart.Ended();
}

} // namespace

// Indexed by action value; an action outside 0..ACTION_COUNT-1 gives -1, as does any table entry
// of -1.
int SimulatedButton(int action) {
  static const int kButtons[] = {5, 1, 0, 2, 3, 12, 14, -1, 4, 9, 8};
  return action >= 0 && action < ACTION_COUNT ? kButtons[action] : -1;
}

bool ParseDifficulty(std::string_view text, int& out) {
  static constexpr const char* kNames[] = {"easy", "medium", "hard", "expert"};
  for (int d = 0; d < 4; ++d) {
    // Each difficulty index accepts its digit or its name, and the first match returns.
    if (text.size() == 1 && text[0] == '0' + d) {
      out = d;
      return true;
    }
    if (base::EqualsNoCase(text, kNames[d])) {
      out = d;
      return true;
    }
  }
  return false;
}

bool ParseInputScript(std::string_view text, std::vector<ScriptEvent>& out, std::string& error) {
  out.clear();
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // The comment is cut off before splitting, so a line holding only a comment is skipped like a
    // blank one.
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string time, action, value, extra;
    // A skipped line still counts toward number, so error messages give the line's place in the
    // file.
    if (!(words >> time)) continue;
    // A missing action or value leaves its string empty, and that fails the check below.
    words >> action >> value;
    ScriptEvent event;
    double number_value = 0.0;
    const ActionName* found = nullptr;
    for (const ActionName& name : kActionNames) {
      if (action == name.name) found = &name;
    }
    // A value must fit a float (the joystick takes floats), however finite
    // the double it reads as.
    if (!ParseNumber(time, event.time) || !found || !ParseNumber(value, number_value) ||
        std::fabs(number_value) > std::numeric_limits<float>::max() || (words >> extra)) {
      error = "line " + std::to_string(number) + ": expected TIME ACTION VALUE";
      return false;
    }
    event.action = found->action;
    event.value = static_cast<float>(number_value);
    out.push_back(event);
  }
  // Events keep file order among equal times.
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return true;
}

SimulationResult RunSimulation(const SimulationOptions& options) {
  SimulationResult result;
  if (options.fps <= 0) {
    result.error = "--fps must be above 0";
    return result;
  }
  // At the default 1000 fps each frame is 0.001 s.
  const float dt = 1.0f / static_cast<float>(options.fps);

  input::MemoryJoystick device;
  CSettings settings(nullptr, "", "");
  // Binds the whammy action to the axis SetAction writes.
  settings.SetJoyAxis(ACTION_WHAMMY, kSimulatedWhammyAxis, 1);
  CJoystick joystick(device.CreateSource());

  std::unique_ptr<audio::engine::System> audio;
  if (audio::engine::System::Create(audio) == audio::engine::Result::Ok) {
    audio::engine::InitOptions init;
    init.output = audio::engine::OutputType::Silent;
    // If Init fails the system is dropped; the screen then gets null and audio->Update is skipped.
    if (audio->Init(32, init) != audio::engine::Result::Ok) audio.reset();
  }

  GameStateQueue states;
  PlayScreen screen(settings, joystick, &states);
  LogEvents log;
  if (options.log) screen.SetEvents(&log);
  screen.SetAudioSystem(audio.get());
  screen.SetChartPath(options.chartPath);
  screen.SetDifficulty(options.difficulty);
  screen.SetProgramDirectory(options.programDirectory);
  states.SetNow(STATE_START_SONG);
  if (!screen.StartSong()) {
    result.error = screen.LoadError();
    return result;
  }

  if (options.onChartLoaded) options.onChartLoaded(screen.Chart()->LengthSeconds());

  std::unique_ptr<Autoplay> autoplay;
  if (options.autoplay) autoplay = std::make_unique<Autoplay>(*screen.Chart());
  std::size_t nextEvent = 0;
  // Truncated toward zero: 4 hours at 1000 fps is 14,400,000 frames.
  const long long maxFrames = static_cast<long long>(options.maxSeconds * options.fps);
  float rockLogged = screen.Perf().rock;
  float starPowerLogged = 0.0f;

  // Assumed until the loop breaks on the song's end; the flag stays true if every frame runs.
  result.reachedTimeLimit = true;
  for (long long frame = 0; frame < maxFrames; ++frame) {
    states.Update(dt);
    const int state = states.State();
    // Checked right after the queue advances, so the frame that finds the end is not counted in
    // frames.
    if (state == STATE_SONG_OVER || state == STATE_RETURN_TO_FRONTEND) {
      result.reachedTimeLimit = false;
      break;
    }
    song::SongChart& chart = *screen.Chart();
    log.frame = static_cast<int>(frame);
    // Read before the screen's update, so every entry of this frame carries the chart time from
    // before the update.
    log.time = chart.Now();
    if (state == STATE_PLAYING) {
      const double now = chart.Now();
      if (autoplay) {
        // Autoplay sets frets, strum down, Star Power and whammy every frame; script events
        // applied next in the same frame can override them.
        InputFrame input = autoplay->Next(screen, screen.JudgeNow());
        for (int lane = 0; lane < kLanes; ++lane)
          device.SetButton(SimulatedButton(ACTION_GREEN + lane), input.frets[lane]);
        device.SetButton(SimulatedButton(ACTION_STRUM_DOWN), input.strum);
        device.SetButton(SimulatedButton(ACTION_STAR_POWER), input.starPower);
        SetAction(device, ACTION_WHAMMY, input.whammy);
      }
      // Every event due by now is applied in order, so several may land in one frame.
      while (nextEvent < options.script.size() && options.script[nextEvent].time <= now) {
        SetAction(device, options.script[nextEvent].action, options.script[nextEvent].value);
        ++nextEvent;
      }
    } else if (state == STATE_PAUSED && nextEvent < options.script.size()) {
      // The song clock stands still in the pause: the script's next events
      // are taken one per frame, so a script can work the pause menu.
      SetAction(device, options.script[nextEvent].action, options.script[nextEvent].value);
      ++nextEvent;
    }
    if (audio) audio->Update(dt);
    screen.Update(dt);
    // The highway is not walked while paused.
    if (states.State() != STATE_PAUSED) screen.WalkHighway();
    ++result.frames;
    if (options.log) {
      const Performance& perf = screen.Perf();
      // Rock is logged on any change at all.
      if (perf.rock != rockLogged) {
        rockLogged = perf.rock;
        log.AddValue(LogEvent::Rock, perf.rock);
      }
      // Star Power is logged only after a change of at least 0.01 since the last entry, or when it
      // reaches exactly 0; a drain from 0.50 logs at 0.49 but not at 0.495.
      if (std::fabs(perf.starPower - starPowerLogged) >= 0.01f || (perf.starPower == 0.0f && starPowerLogged != 0.0f)) {
        starPowerLogged = perf.starPower;
        log.AddValue(LogEvent::StarPower, perf.starPower);
      }
    }
  }

  // Filled also when the run stopped at the time limit.
  FillResult(screen, result);
  if (options.log) result.log = std::move(log.entries);
  result.ok = true;
  return result;
}

} // namespace gameplay
