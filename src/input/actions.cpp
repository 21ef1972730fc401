/*
 * Maps game actions to joystick buttons, strum axes and keys through the bindings in CSettings.
 * The keyboard overloads first ask the joystick-only versions, then the action's key. That key
 * comes from ActionKey: the bound key, or a default that yields to any key-map slot already
 * holding it.
 */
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
  // Only the strums also count an axis flick; a negative bound axis means no axis is bound.
  if (action == ACTION_STRUM_UP || action == ACTION_STRUM_DOWN) {
    const int axis = settings.GetJoyAxis(action);
    return axis >= 0 && joystick.IsAxisFlicked(axis, settings.GetJoyAxisDir(action));
  }
  return false;
}

float WhammyValue(const CJoystick& joystick, const CSettings& settings) {
  return std::fabs(joystick.GetAxis(settings.GetJoyAxis(ACTION_WHAMMY)));
}

int DefaultActionKey(int action) {
  static constexpr int kKeys[ACTION_COUNT] = {
      0x70, 0x71, 0x72, 0x73, 0x74, // F1..F5
      0x10,                         // Shift
      0x0D,                         // Enter
      0x27,                         // Right arrow
      0x20,                         // Space
      0x08,                         // Backspace
      0x50,                         // P
  };
  return action >= 0 && action < ACTION_COUNT ? kKeys[action] : -1;
}

int ActionKey(const CSettings& settings, int action) {
  const int bound = settings.GetKey(action);
  // A bound key always wins, even if another slot holds the same key.
  if (bound >= 0) return bound;
  const int fallback = DefaultActionKey(action);
  if (fallback < 0) return -1;
  // A key the player gave to another slot no longer plays its default.
  for (int slot = 0; slot < CSettings::kMapSlots; ++slot) {
    if (settings.GetKey(slot) == fallback) return -1;
  }
  return fallback;
}

bool IsActionDown(const CJoystick& joystick, const CKeyboardState* keyboard, const CSettings& settings, int action) {
  if (IsActionDown(joystick, settings, action)) return true;
  // A null keyboard leaves only the joystick.
  return keyboard && keyboard->IsKeyHeld(ActionKey(settings, action));
}

bool IsActionPressed(const CJoystick& joystick, const CKeyboardState* keyboard, const CSettings& settings, int action) {
  if (IsActionPressed(joystick, settings, action)) return true;
  return keyboard && keyboard->IsKeyPressed(ActionKey(settings, action));
}

float WhammyValue(const CJoystick& joystick, const CKeyboardState* keyboard, const CSettings& settings) {
  const float axis = WhammyValue(joystick, settings);
  // The held key overrides the axis with full whammy.
  if (keyboard && keyboard->IsKeyHeld(ActionKey(settings, ACTION_WHAMMY))) return 1.0f;
  return axis;
}

bool IsMenuActionPressed(const CJoystick& joystick, const CKeyboardState& keyboard, const CSettings& settings,
                         int action) {
  // The joystick goes through the bindings, but the keyboard alternatives are fixed keys, not the
  // action's key from ActionKey.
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
