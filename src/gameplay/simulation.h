#pragma once
// A song played headless, frame by frame at a fixed frame time, through the
// same PlayScreen code the game runs: song start, the intro, then play until
// the song is over. Input comes from an in-memory joystick bound by the
// default maps (the whammy bar on axis 2), driven by a script or autoplay.
//
// Script: one event per line, "TIME ACTION VALUE"; '#' starts a comment.
// ACTION is green, red, yellow, blue, orange, strumup, strumdown, whammy,
// starpower, select or start; VALUE is 1 (down) or 0 (up), or the whammy
// axis value (-1..1). An event takes effect in the first playing frame whose
// chart time at judging is at least TIME, before the joystick is polled.
// While the song is paused its clock stands still; the script's next event
// is then taken one per frame, so a script can work the pause menu.

#include "gameplay/performance.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gameplay {

struct ScriptEvent {
  double time = 0.0;
  int action = 0; // InputAction
  float value = 0.0f;
};

// False (with a message naming the line) on a malformed line.
bool ParseInputScript(std::string_view text, std::vector<ScriptEvent>& out, std::string& error);

// A difficulty as the command line names it: 0, 1, 2 or 3, or easy, medium,
// hard or expert in any letter case. False for anything else.
bool ParseDifficulty(std::string_view text, int& out);

struct SimulationOptions {
  std::string chartPath;
  int difficulty = 3;
  int fps = 1000;
  bool autoplay = false;
  std::vector<ScriptEvent> script;
  bool log = false;
  // Upper bound of simulated time, for charts whose song never ends.
  double maxSeconds = 4.0 * 3600.0;
  // Called once the chart is loaded, with the song's length in seconds,
  // before the first frame: lets a caller report a run that will be long.
  std::function<void(double lengthSeconds)> onChartLoaded;
  // Directory relative chart names are resolved against (default: the
  // executable's).
  std::string programDirectory;
};

// A note of the chart at the end of the run.
struct SimulatedNote {
  int tick = 0;
  bool hit = false;
  bool missed = false;
  bool hitByTap = false;
};

enum class LogEvent {
  Hit,            // lane, tick, flag = by tap
  Miss,           // lane, tick, flag = silent
  Overstrum,      // a strum with no note to judge
  SustainDropped, // lane, tick
  StarPowerActivated,
  StarPowerEnded,
  SongCompleted,
  SongFailed,
  Pause,
  Resume,
  Rock,      // value = the rock meter after the frame
  StarPower, // value = the Star Power meter after the frame
};

// One entry of the frame log, at the frame's chart time. Which of lane, tick,
// flag and value an entry carries depends on its event (see LogEvent).
struct LogEntry {
  int frame = 0;
  double time = 0.0;
  LogEvent event = LogEvent::Hit;
  int lane = 0;
  int tick = 0;
  bool flag = false;
  float value = 0.0f;
};

struct SimulationResult {
  bool ok = false;
  std::string error;
  int frames = 0;
  // True when the run stopped at maxSeconds rather than at the song's end.
  bool reachedTimeLimit = false;
  // The performance at the end.
  long long score = 0;
  int multiplier = 1;
  int streak = 0;
  int bestStreak = 0;
  int notesHit = 0;
  int percent = 0;
  int stars = 3;
  float rock = kRockStart;
  float starPower = 0.0f;
  bool starPowerActive = false;
  bool failed = false;
  bool ended = false;
  // The notes of the played difficulty, per lane in chart order.
  std::array<std::vector<SimulatedNote>, kLanes> notes;
  // Filled when SimulationOptions::log is set.
  std::vector<LogEntry> log;
};

SimulationResult RunSimulation(const SimulationOptions& options);

// The default joystick buttons of the actions (frets, strums, Star Power,
// Select, Start) and the axis the simulator binds the whammy bar to.
int SimulatedButton(int action);
inline constexpr int kSimulatedWhammyAxis = 2;

} // namespace gameplay
