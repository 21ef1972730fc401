#include "input/actions.h"

#include "input/joystick.h"
#include "input/keyboard_state.h"

#include <cmath>

namespace input {

bool IsActionDown(const CJoystick& joystick, const CSettings& settings, int action) {
  return joystick.IsButtonDown(settings.GetJoyButton(action));
}

bool IsActionPressed(const CJoystick& joystick, const CSettings& settings, int action) {
  if (joystick.IsButtonPressed(settings.GetJoyButton(action))) return true;
  if (action == ACTION_STRUM_UP || action == ACTION_STRUM_DOWN) {
    const int axis = settings.GetJoyAxis(action);
    return axis >= 0 && joystick.IsAxisFlicked(axis, settings.GetJoyAxisDir(action));
  }
  return false;
}

float WhammyValue(const CJoystick& joystick, const CSettings& settings) {
  return std::fabs(joystick.GetAxis(settings.GetJoyAxis(ACTION_WHAMMY)));
}

bool IsMenuActionPressed(const CJoystick& joystick, const CKeyboardState& keyboard, const CSettings& settings,
                         int action) {
  if (IsActionPressed(joystick, settings, action)) return true;
  switch (action) {
    case ACTION_GREEN:
      return keyboard.IsKeyPressed(kKeyEnter);
    case ACTION_STRUM_UP:
      return keyboard.IsKeyPressed(kKeyUp);
    case ACTION_STRUM_DOWN:
      return keyboard.IsKeyPressed(kKeyDown);
    default:
      return false;
  }
}

} // namespace input
