#pragma once
// CControlMenu: rebinds the eleven player actions one after the other. On
// entry it copies the current bindings (keys, joystick buttons and axes) and
// clears them, so nothing fires while the player chooses; each frame the
// action of the current step takes the first free key, button or axis
// direction pressed. Enter confirms the step (after the eleventh the menu
// returns to the main menu keeping the new bindings); Escape, or leaving in
// any other way, puts the copied bindings back.

#include "frontend/menu.h"

#include <array>

namespace frontend {

class CControlMenu : public CMenu {
public:
  static constexpr int kActions = 11;
  static constexpr int kScannedButtons = 32;
  static constexpr int kScannedAxes = 8;
  static constexpr float kAxisThreshold = 0.03f;
  static constexpr const char* kPrompt = "Press a Button or Axis to Map";
  static constexpr const char* kHelp = "Press ENTER to confirm a mapping\nPress ESC to cancel";

  explicit CControlMenu(const MenuContext& context) : CMenu(context) {}
  void LoadAssets() override;
  void OnEnter() override;
  void OnExit() override;
  void Update(float dt) override;
  int HandleInput() override;
  void OnKey(platform::MessageKind message, std::uint32_t key) override;
  void Abandon() override;

  int Step() const { return step_; }
  bool Editing() const { return editing_; }
  // The second line under action `action` as the layout shows it.
  std::string BindingText(int action) const;
  // A short name of a virtual key ("A", "Space", "Up", "Key 186").
  static std::string KeyName(int key);

private:
  struct Binding {
    int key = -1;
    int button = -1;
    int axis = -1;
    int direction = 0;
  };
  void CopyAndClear();
  void ClearAll();
  void Restore();
  void CaptureStep();
  // Enter: the next action; after the last the new bindings are kept.
  void ConfirmStep();
  // Escape: the copied bindings come back.
  void Cancel();
  bool KeyBound(int key) const;
  bool ButtonBound(int button) const;
  bool AxisBound(int axis, int direction) const;
  void Rebuild();

  MenuFont font_;
  std::array<Binding, kActions> saved_{};
  int step_ = 0;
  bool editing_ = false; // bindings copied and not yet kept or restored
};

} // namespace frontend
