#pragma once
// A song played headless, frame by frame at a fixed frame time, through the
// same PlayScreen code the game runs: song start, the intro, then play until
// the song is over. Input comes from an SDL virtual joystick bound by the
// default maps (the whammy bar on axis 2), driven by a script or autoplay.
//
// Script: one event per line, "TIME ACTION VALUE"; '#' starts a comment.
// ACTION is green, red, yellow, blue, orange, strumup, strumdown, whammy,
// starpower, select or start; VALUE is 1 (down) or 0 (up), or the whammy
// axis value (-1..1). An event takes effect in the first playing frame whose
// chart time at judging is at least TIME, before the joystick is polled.
// While the song is paused its clock stands still; the script's next event
// is then taken one per frame, so a script can work the pause menu.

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

struct SimulationOptions {
  std::string chartPath;
  int difficulty = 3;
  int fps = 1000;
  bool autoplay = false;
  std::vector<ScriptEvent> script;
  bool log = false;
  // Upper bound of simulated time, for charts whose song never ends.
  double maxSeconds = 4.0 * 3600.0;
  // Directory relative chart names are resolved against (default: the
  // executable's).
  std::string programDirectory;
};

struct SimulationResult {
  bool ok = false;
  std::string error;
  std::string json; // one JSON object (with a "log" array when asked)
  int frames = 0;
};

SimulationResult RunSimulation(const SimulationOptions& options);

// The default joystick buttons of the actions (frets, strums, Star Power,
// Select, Start) and the axis the simulator binds the whammy bar to.
int SimulatedButton(int action);
inline constexpr int kSimulatedWhammyAxis = 2;

} // namespace gameplay
