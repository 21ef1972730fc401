#pragma once
// Input scripts for end-to-end runs and demos: timed keyboard, mouse and
// joystick events fed into the game's normal message path, with pictures
// taken on the way. One command per line, "TIME COMMAND ARGUMENTS"; '#'
// starts a comment; TIME is seconds of game time since the script started
// (the clock stands still while a waitstate holds it):
//
//   TIME key NAME 1|0|tap     key down, up, or down and up 0.05 s later;
//                             NAME: enter, escape, up, down, left, right,
//                             space, a letter or digit, or a virtual-key number
//   TIME move X Y             mouse to client pixels (X, Y)
//   TIME click BUTTON 1|0|tap left, right or middle button
//   TIME button N 1|0|tap     joystick button N (0..127)
//   TIME axis N VALUE         joystick axis N (0..7) to VALUE (-1..1)
//   TIME screenshot NAME      saves SCREENSHOTS/NAME.bmp
//   TIME waitstate N          holds the script until the game state is N
//   TIME set NAME VALUE       sets the integer setting NAME (as in
//                             config.dat) to VALUE, as an options screen
//                             would (SCREENWIDTH, FSAA, GAMMARAMP, ...)

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ScriptCommand {
  enum Kind : int {
    kKey,
    kMove,
    kClick,
    kButton,
    kAxis,
    kScreenshot,
    kWaitState,
    kSetting
  };
  double time = 0.0;
  Kind kind = kKey;
  int code = 0; // virtual key, mouse button (0 left, 1 right, 2 middle), joystick button or axis, state, setting value
  int x = 0, y = 0;   // move
  float value = 0.0f; // 1 down / 0 up, or the axis value
  std::string name;   // screenshot, setting
};

// False with a message naming the line on a malformed line.
bool ParseInputScript(std::string_view text, std::vector<ScriptCommand>& out, std::string& error);
// The virtual key of a key name (-1 when unknown).
int ScriptKeyCode(const std::string& name);

class InputScriptPlayer {
public:
  InputScriptPlayer() = default;
  explicit InputScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
  // Advances the script clock by dt (unless a waitstate holds it and
  // `state` is not the one awaited) and returns the commands now due, in
  // order. A waitstate is not returned.
  std::vector<ScriptCommand> Advance(double dt, int state);
  bool Finished() const { return next_ >= commands_.size(); }
  double Time() const { return time_; }
  bool UsesJoystick() const;

private:
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  double time_ = 0.0;
};

} // namespace app
