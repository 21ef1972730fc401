/*
 * Turns input script text into a time-ordered list of commands and plays that list back against
 * game time. ParseInputScript splits each line into fields and checks the time, verb and arguments
 * with the parse helpers. It expands a tap into a press and a release, then stable-sorts the
 * result by time. InputScriptPlayer keeps the list, the index of the next command and its own
 * clock. Each Advance returns the commands now due, and a waitstate stops both the index and the
 * clock until the caller reports the awaited state.
 */
#include "app/input_script.h"

#include "platform/messages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace app {

namespace {

constexpr double kTapSeconds = 0.05;
constexpr int kMaxCoordinate = 16383;

// Accepts a field only if strtod consumes all of it without a range error and gives a finite
// value. So "1.5x", "1e999" and "inf" are all refused, and an empty field fails before strtod
// runs.
bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(out);
}

// Goes through ParseDouble, so "3.0" and "1e2" are read as 3 and 100. A fractional value such as
// "2.5", or anything outside [low, high], fails and leaves out unchanged.
bool ParseInt(const std::string& text, int low, int high, int& out) {
  double value = 0.0;
  if (!ParseDouble(text, value) || value != std::floor(value) || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// "1", "0" or "tap" (-1).
bool ParsePress(const std::string& text, int& out) {
  if (text == "tap") {
    out = -1;
    return true;
  }
  return ParseInt(text, 0, 1, out);
}

int MouseButton(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 1;
  if (name == "middle") return 2;
  return -1;
}

// A press command as one event, or down and up for a tap.
void AddPress(ScriptCommand command, int press, std::vector<ScriptCommand>& out) {
  // A press of 0 or 1 becomes a single event with that value. A tap (-1) becomes down at time t
  // and up at t + 0.05; the later sort puts the release among any commands in between.
  if (press >= 0) {
    command.value = static_cast<float>(press);
    out.push_back(command);
    return;
  }
  command.value = 1.0f;
  out.push_back(command);
  command.value = 0.0f;
  command.time += kTapSeconds;
  out.push_back(command);
}

} // namespace

int ScriptKeyCode(const std::string& name) {
  namespace vk = platform::vk;
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "enter" || lower == "return") return vk::kReturn;
  if (lower == "escape" || lower == "esc") return vk::kEscape;
  if (lower == "up") return vk::kUp;
  if (lower == "down") return vk::kDown;
  if (lower == "left") return vk::kLeft;
  if (lower == "right") return vk::kRight;
  if (lower == "space") return vk::kSpace;
  // A single letter or digit maps to its upper-case character code, so "a" gives 'A' and "7" gives
  // the character '7', not key number 7. A number such as "09" is needed to name virtual key 9.
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0]))) {
    return std::toupper(static_cast<unsigned char>(lower[0]));
  }
  int code = -1;
  if (ParseInt(name, 1, 255, code)) return code;
  return -1;
}

bool ParseInputScript(std::string_view text, std::vector<ScriptCommand>& out, std::string& error) {
  // Cleared first. On a failing line, out still holds the commands of the lines before it,
  // unsorted.
  out.clear();
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Everything after the first '#' is dropped, even inside a field, so a screenshot name cannot
    // contain '#'.
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.empty()) continue;
    // Records the 1-based line number in error and returns false, so each check can end parsing
    // with `return fail(...)`.
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    ScriptCommand command;
    // The time must be finite and not negative.
    if (!ParseDouble(fields[0], command.time) || command.time < 0.0) return fail("expected a time in seconds");
    if (fields.size() < 2) return fail("expected a command");
    const std::string& verb = fields[1];
    std::size_t args = fields.size() - 2;
    int press = 0;
    if (verb == "key") {
      command.kind = ScriptCommand::kKey;
      if (args != 2 || (command.code = ScriptKeyCode(fields[2])) < 0 || !ParsePress(fields[3], press)) {
        return fail("expected key NAME 1|0|tap");
      }
      AddPress(command, press, out);
    } else if (verb == "move") {
      command.kind = ScriptCommand::kMove;
      if (args != 2 || !ParseInt(fields[2], 0, kMaxCoordinate, command.x) ||
          !ParseInt(fields[3], 0, kMaxCoordinate, command.y)) {
        return fail("expected move X Y");
      }
      out.push_back(command);
    } else if (verb == "click") {
      command.kind = ScriptCommand::kClick;
      if (args != 2 || (command.code = MouseButton(fields[2])) < 0 || !ParsePress(fields[3], press)) {
        return fail("expected click left|right|middle 1|0|tap");
      }
      AddPress(command, press, out);
    } else if (verb == "button") {
      command.kind = ScriptCommand::kButton;
      if (args != 2 || !ParseInt(fields[2], 0, 127, command.code) || !ParsePress(fields[3], press)) {
        return fail("expected button N 1|0|tap");
      }
      AddPress(command, press, out);
    } else if (verb == "axis") {
      command.kind = ScriptCommand::kAxis;
      double value = 0.0;
      if (args != 2 || !ParseInt(fields[2], 0, 7, command.code) || !ParseDouble(fields[3], value) || value < -1.0 ||
          value > 1.0) {
        return fail("expected axis N VALUE (-1..1)");
      }
      command.value = static_cast<float>(value);
      out.push_back(command);
    } else if (verb == "screenshot") {
      command.kind = ScriptCommand::kScreenshot;
      if (args != 1) return fail("expected screenshot NAME");
      command.name = fields[2];
      bool plain = std::all_of(command.name.begin(), command.name.end(),
                               [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
      if (!plain) return fail("a screenshot name has letters, digits, '_' and '-' only");
      out.push_back(command);
    } else if (verb == "set") {
      command.kind = ScriptCommand::kSetting;
      // The value is parsed before the name is stored. The value must be an integer in ±1000000.
      if (args != 2 || !ParseInt(fields[3], -1000000, 1000000, command.code)) return fail("expected set NAME VALUE");
      command.name = fields[2];
      out.push_back(command);
    } else if (verb == "waitstate") {
      command.kind = ScriptCommand::kWaitState;
      if (args != 1 || !ParseInt(fields[2], 0, 11, command.code)) return fail("expected waitstate N");
      out.push_back(command);
    } else {
      return fail("unknown command " + verb);
    }
  }
  // Commands keep file order among equal times.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  return true;
}

std::vector<ScriptCommand> InputScriptPlayer::Advance(double dt, int state) {
  std::vector<ScriptCommand> due;
  // A waitstate counts as holding only once the clock has reached its time, that is, after an
  // earlier call stopped there.
  bool held =
      next_ < commands_.size() && commands_[next_].kind == ScriptCommand::kWaitState && commands_[next_].time <= time_;
  if (held) {
    // With the wrong state, nothing is returned and the clock does not move. With the right state,
    // the waitstate is consumed and this call goes on to advance normally.
    if (commands_[next_].code != state) return due;
    ++next_;
  }
  time_ += dt;
  while (next_ < commands_.size() && commands_[next_].time <= time_) {
    const ScriptCommand& command = commands_[next_];
    if (command.kind == ScriptCommand::kWaitState) {
      // Holds here; later commands wait with the clock.
      time_ = command.time;
      break;
    }
    due.push_back(command);
    ++next_;
  }
  return due;
}

bool InputScriptPlayer::UsesJoystick() const {
  // True if any button or axis command appears, wherever it is in the list.
  return std::any_of(commands_.begin(), commands_.end(), [](const ScriptCommand& c) {
    return c.kind == ScriptCommand::kButton || c.kind == ScriptCommand::kAxis;
  });
}

} // namespace app
