#pragma once
// CMainMenu: five items over the title picture. Item 1 opens the set list,
// item 3 the control menu, item 4 quits; items 0 and 2 do nothing. The
// Escape key quits. The C key (named on the screen) opens the audio
// calibration.

#include "frontend/menu.h"

namespace frontend {

class CMainMenu : public CMenu {
public:
  static constexpr int kItems = 5;
  static constexpr int kSetListItem = 1;
  static constexpr int kControlsItem = 3;
  static constexpr int kQuitItem = 4;
  static constexpr int kCalibrationKey = 'C';

  explicit CMainMenu(const MenuContext& context) : CMenu(context) {}
  void LoadAssets() override;
  void Update(float dt) override;
  int HandleInput() override;
  void OnKey(platform::MessageKind message, std::uint32_t key) override;

private:
  void Confirm(int item);
  void Highlight();
  std::vector<CButton*> items_;
  MenuFont font_;
};

} // namespace frontend
