#pragma once
// CResultsMenu: the song's results as a newspaper page, built from the play
// screen's results when shown. Confirming returns to the set list.

#include "frontend/menu.h"
#include "frontend/play_link.h"

namespace frontend {

class CResultsMenu : public CMenu {
public:
  static constexpr float kRotation = 5.0f;
  static constexpr const char* kHeadline = "Community upset over\nloud music, parties";

  explicit CResultsMenu(const MenuContext& context) : CMenu(context) {}
  void LoadAssets() override;
  void Show() override;
  void Hide() override;
  void Update(float dt) override;
  int HandleInput() override;

  // "*" per star, then "^" up to five.
  static std::string Rating(int stars);
  // "EASY", "MEDIUM", "HARD", "EXPERT" ("" outside 0..3).
  static const char* DifficultyName(int difficulty);
  // The labels for `results`, replacing any shown.
  void BuildLabels(const SongResults& results);

private:
  MenuFont font_;
};

} // namespace frontend
