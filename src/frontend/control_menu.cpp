/*
 * Walks the player through binding each action in turn. OnEnter snapshots each action's key,
 * button and axis into saved_ and clears the live bindings. Each frame, CaptureStep gives the
 * current step the first pressed key, button or axis direction not already in use. ConfirmStep
 * advances and, past the last action, keeps the result. Cancel, OnExit and Abandon restore the
 * snapshot while editing_ is set. Rebuild redraws the labels only when redraw_ is set.
 */
#include "frontend/control_menu.h"

#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"
#include "input/actions.h"
#include "input/joystick.h"
#include "settings/settings.h"

namespace frontend {

namespace {
// Keys that run the menu itself and can never be bound.
bool ReservedKey(int key) {
  // Enter and Escape confirm and cancel steps, so binding them to an action would make those steps
  // impossible.
  return key == input::kKeyEnter || key == input::kKeyEscape || key == platform::vk::kSnapshot;
}
} // namespace

void CControlMenu::LoadAssets() {
  if (!context_.device) return;
  font_ = Font(art::kFontImage, art::kFontAlpha, art::kFontMetrics);
  AddLegends(Legend::kEnterKey, Legend::kEscapeKey, false);
}

std::string CControlMenu::KeyName(int key) {
  // Key codes in the uppercase-letter and digit ranges are shown as that character.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  switch (key) {
    case platform::vk::kSpace:
      return "Space";
    case platform::vk::kLeft:
      return "Left";
    case platform::vk::kRight:
      return "Right";
    case platform::vk::kUp:
      return "Up";
    case platform::vk::kDown:
      return "Down";
    case platform::vk::kShift:
      return "Shift";
    case platform::vk::kControl:
      return "Ctrl";
    case platform::vk::kMenu:
      return "Alt";
    case platform::vk::kTab:
      return "Tab";
    case platform::vk::kBack:
      return "Backspace";
    default:
      break;
  }
  // Codes 0x70 to 0x87 are named F1 to F24: 0x70 gives F1 and 0x7B gives F12.
  if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x70 + 1);
  return "Key " + std::to_string(key);
}

void CControlMenu::OnEnter() {
  CMenu::OnEnter();
  step_ = 0;
  redraw_ = true;
  CopyAndClear();
}

void CControlMenu::OnExit() {
  // Leaving by any way but the last confirmation keeps nothing half-done.
  if (editing_) Restore();
}

void CControlMenu::Abandon() {
  if (editing_) Restore();
}

void CControlMenu::CopyAndClear() {
  CSettings* settings = context_.settings;
  // Without settings nothing is copied and editing_ stays false, so Restore and Cancel later do
  // nothing.
  if (!settings) return;
  for (int slot = 0; slot < kActions; ++slot) {
    saved_[static_cast<std::size_t>(slot)] = {settings->GetKey(slot), settings->GetJoyButton(slot),
                                              settings->GetJoyAxis(slot), settings->GetJoyAxisDir(slot)};
  }
  ClearAll();
  editing_ = true;
}

void CControlMenu::ClearAll() {
  CSettings* settings = context_.settings;
  // Buttons and axes are cleared by number for every map slot; both directions of each axis are
  // cleared.
  for (int button = 0; button < CSettings::kMapSlots; ++button) settings->ClearJoyButton(button);
  for (int axis = 0; axis < CSettings::kMapSlots; ++axis) {
    settings->ClearJoyAxis(axis, -1);
    settings->ClearJoyAxis(axis, 1);
  }
  for (int slot = 0; slot < kActions; ++slot) {
    int key = settings->GetKey(slot);
    if (key >= 0) settings->SetKey(CSettings::kMapSlots, key);
  }
}

void CControlMenu::Restore() {
  CSettings* settings = context_.settings;
  // editing_ is cleared first, so a second Restore, from OnExit after Cancel for example, returns
  // early.
  editing_ = false;
  if (!settings) return;
  // Clearing first removes whatever was bound during editing, so only the snapshot remains
  // afterwards.
  ClearAll();
  for (int slot = 0; slot < kActions; ++slot) {
    const Binding& saved = saved_[static_cast<std::size_t>(slot)];
    // A saved value of -1 means the action had no binding of that kind, and it stays unbound.
    if (saved.button >= 0) settings->SetJoyButton(slot, saved.button);
    if (saved.axis >= 0) settings->SetJoyAxis(slot, saved.axis, saved.direction);
    if (saved.key >= 0) settings->SetKey(slot, saved.key);
  }
  redraw_ = true;
}

bool CControlMenu::KeyBound(int key) const {
  for (int slot = 0; slot < kActions; ++slot) {
    if (context_.settings->GetKey(slot) == key) return true;
  }
  return false;
}

bool CControlMenu::ButtonBound(int button) const {
  for (int slot = 0; slot < kActions; ++slot) {
    if (context_.settings->GetJoyButton(slot) == button) return true;
  }
  return false;
}

bool CControlMenu::AxisBound(int axis, int direction) const {
  for (int slot = 0; slot < kActions; ++slot) {
    if (context_.settings->GetJoyAxis(slot) == axis && context_.settings->GetJoyAxisDir(slot) == direction) {
      return true;
    }
  }
  return false;
}

void CControlMenu::CaptureStep() {
  CSettings* settings = context_.settings;
  if (!settings || !editing_ || step_ >= kActions) return;
  // Key codes 1 to 255 are scanned upward, so if two new keys are down the lower code wins.
  // Skipping bound keys keeps one key from serving two actions.
  for (int key = 1; key < 256; ++key) {
    if (ReservedKey(key) || !keyboard_.IsKeyPressed(key) || KeyBound(key)) continue;
    settings->SetKey(step_, key);
    redraw_ = true;
    // A key match does not return, so a joystick press in the same frame can also bind to this
    // step.
    break;
  }
  const CJoystick* joystick = context_.joystick;
  if (!joystick) return;
  // The first free button pressed ends the scan; axes are tried only when no free button was
  // pressed.
  for (int button = 0; button < kScannedButtons; ++button) {
    if (joystick->IsButtonPressed(button) && !ButtonBound(button)) {
      settings->SetJoyButton(step_, button);
      redraw_ = true;
      return;
    }
  }
  for (int axis = 0; axis < kScannedAxes; ++axis) {
    float delta = joystick->GetAxisDelta(axis);
    // With a threshold of 0.03, a delta of -0.05 gives direction -1, and 0.02 gives 0, which is
    // ignored.
    int direction = delta < -kAxisThreshold ? -1 : (delta > kAxisThreshold ? 1 : 0);
    if (direction != 0 && !AxisBound(axis, direction)) {
      settings->SetJoyAxis(step_, axis, direction);
      redraw_ = true;
      return;
    }
  }
}

std::string CControlMenu::BindingText(int action) const {
  if (action > step_) return "???";
  const CSettings* settings = context_.settings;
  std::string text;
  int axis = settings->GetJoyAxis(action);
  int button = settings->GetJoyButton(action);
  // When an axis is bound, it is shown instead of any button.
  if (axis < 0) {
    text = button < 0 ? std::string() : "Button " + std::to_string(button);
  } else {
    text = (settings->GetJoyAxisDir(action) < 1 ? "- Axis " : "+ Axis ") + std::to_string(axis);
  }
  int key = settings->GetKey(action);
  // The text combines with a slash, for example "Button 2 / Key Space".
  if (key >= 0) text += (text.empty() ? "" : " / ") + std::string("Key ") + KeyName(key);
  // The prompt text also marks an unbound row; Rebuild compares against it to decide the
  // highlight.
  if (text.empty()) text = kPrompt;
  return text;
}

void CControlMenu::Rebuild() {
  if (!redraw_) return;
  redraw_ = false;
  labels_.clear();
  if (!context_.device || !context_.settings) return;
  AddLabel(font_, kHelp, 512, 40, 0.5f, CTextLabel::kCentre);
  for (int i = 0; i < kActions; ++i) {
    float y = 150.0f + 50.0f * static_cast<float>(i);
    AddLabel(font_, InputActionName(i), 512, y, 0.5f, CTextLabel::kCentre);
    std::string text = BindingText(i);
    // Only the current step is highlighted, and only while it is still unbound.
    bool highlighted = i == step_ && text == kPrompt;
    AddLabel(font_, text, 512, y + 25.0f, 0.5f, CTextLabel::kCentre, highlighted);
  }
}

void CControlMenu::Update(float dt) {
  HandleInput();
  Rebuild();
  ClearFrameInput();
}

int CControlMenu::HandleInput() {
  int clicked = CMenu::HandleInput();
  if (clicked == kConfirmControl) {
    ConfirmStep();
  } else if (clicked == kBackControl) {
    Cancel();
  } else {
    // Capture runs only in frames where neither the confirm nor the back control was clicked.
    CaptureStep();
  }
  return clicked;
}

void CControlMenu::ConfirmStep() {
  if (!editing_) return;
  ++step_;
  redraw_ = true;
  PlaySound(static_cast<int>(MenuSound::kForward));
  if (step_ >= kActions) {
    editing_ = false; // the new bindings stay
    Leave(0);
  }
}

void CControlMenu::Cancel() {
  if (!editing_) return;
  PlaySound(static_cast<int>(MenuSound::kBack));
  Restore();
  Leave(0);
}

void CControlMenu::OnKey(platform::MessageKind message, std::uint32_t key) {
  bool repeat = keyboard_.IsKeyHeld(static_cast<int>(key));
  CMenu::OnKey(message, key);
  // Autorepeat is ignored, so holding Enter confirms one step rather than skipping several.
  if (message != platform::MessageKind::KeyDown || repeat || !editing_) return;
  if (static_cast<int>(key) == input::kKeyEnter) {
    ConfirmStep();
  } else if (static_cast<int>(key) == input::kKeyEscape) {
    Cancel();
  }
}

} // namespace frontend
