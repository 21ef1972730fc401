#pragma once
// CDifficultyMenu: Easy, Medium, Hard, Expert. Confirming gives the play
// screen the chosen difficulty and starts the song; going back returns to
// the set list.

#include "frontend/menu.h"

namespace frontend {

class CDifficultyMenu : public CMenu {
public:
  static constexpr int kItems = 4;

  explicit CDifficultyMenu(const MenuContext& context) : CMenu(context) {}
  void LoadAssets() override;
  void Update(float dt) override;
  int HandleInput() override;

private:
  void Confirm();
  void Highlight();
  std::vector<CButton*> items_;
};

} // namespace frontend
