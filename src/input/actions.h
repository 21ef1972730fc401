#pragma once
// The player's actions read from the joystick through the bindings stored in
// CSettings (read each time, so a rebinding takes effect at once).

#include "settings/settings.h"

class CJoystick;
class CKeyboardState;

namespace input {

// The action's button is down.
bool IsActionDown(const CJoystick& joystick, const CSettings& settings, int action);
// The action's button went down this poll; for the strums also a flick of
// their bound axis direction.
bool IsActionPressed(const CJoystick& joystick, const CSettings& settings, int action);
// |value| of the axis bound to the whammy bar (0 when unbound).
float WhammyValue(const CJoystick& joystick, const CSettings& settings);

// Keyboard play. Every action also has a key: its KEYMAP entry in the
// settings, or else its keyboard default below while no slot of the key map
// holds that key. The overloads taking a keyboard (may be null) read the
// joystick and the key together.
//   Green..Orange F1..F5, Strum Up Right Shift (any Shift), Strum Down
//   Enter, Whammy Right arrow (held: full whammy), Star Power Space,
//   Select Backspace, Start P.
int DefaultActionKey(int action);
// The key that plays `action` (-1 for none).
int ActionKey(const CSettings& settings, int action);
bool IsActionDown(const CJoystick& joystick, const CKeyboardState* keyboard, const CSettings& settings, int action);
bool IsActionPressed(const CJoystick& joystick, const CKeyboardState* keyboard, const CSettings& settings, int action);
// The joystick's whammy, or 1 while the whammy key is held.
float WhammyValue(const CJoystick& joystick, const CKeyboardState* keyboard, const CSettings& settings);

// Menu navigation: the action as above, or its keyboard alternative (Enter
// for Green Fret, Up arrow for Strum Up, Down arrow for Strum Down).
bool IsMenuActionPressed(const CJoystick& joystick, const CKeyboardState& keyboard, const CSettings& settings,
                         int action);

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyDown = 40;

} // namespace input
