/*
 * Builds the results page from the play screen's last SongResults each time it is shown, and drops
 * its labels on hide. BuildLabels turns each result field into a rotated text label at a fixed
 * spot, using Rating for the star row and DifficultyName for the difficulty word. Without a device
 * only the label list is cleared. Update runs input every frame, and a confirm plays the back
 * sound and leaves.
 */
#include "frontend/results_menu.h"

#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"

#include <algorithm>

namespace frontend {

void CResultsMenu::LoadAssets() {
  // Without a device no font, sprite or legend is created, and BuildLabels later adds nothing
  // either.
  if (!context_.device) return;
  font_ = Font(art::kNewsprintImage, art::kNewsprintAlpha, art::kNewsprintMetrics);
  AddSprite(Image(art::kResults, art::kResultsAlpha), 512, 384, 800, 600, overlay::TexRect{});
  AddLegends(Legend::kContinue, Legend::kNone, false);
}

std::string CResultsMenu::Rating(int stars) {
  // Out-of-range counts are clamped, so the string is always five characters long: stars = 3 gives
  // "***^^", -2 gives "^^^^^" and 9 gives "*****".
  int filled = std::clamp(stars, 0, 5);
  return std::string(static_cast<std::size_t>(filled), '*') + std::string(static_cast<std::size_t>(5 - filled), '^');
}

const char* CResultsMenu::DifficultyName(int difficulty) {
  static constexpr const char* kNames[] = {"EASY", "MEDIUM", "HARD", "EXPERT"};
  // The range check keeps the index inside the four-name table, and any other value shows an empty
  // label.
  if (difficulty < 0 || difficulty > 3) return "";
  return kNames[difficulty];
}

void CResultsMenu::BuildLabels(const SongResults& results) {
  // The list is cleared before the device check, so a call without a device still leaves no
  // earlier labels behind.
  labels_.clear();
  if (!context_.device) return;
  // Every label gets the same kRotation, so the whole page leans as one.
  auto add = [&](const std::string& text, float x, float y, float size, int alignment) {
    AddLabel(font_, text, x, y, size, alignment)->SetRotation(kRotation);
  };
  add(kHeadline, 488, 200, 1.0f, CTextLabel::kCentre);
  add(results.title, 157, 188, 0.5f, CTextLabel::kLeft);
  add(DifficultyName(results.difficulty), 835, 122, 0.5f, CTextLabel::kRight);
  add("REVIEW", 267, 358, 0.5f, CTextLabel::kCentre);
  add(Rating(results.stars), 241, 378, 0.6f, CTextLabel::kCentre);
  add("SCORE", 748, 315, 0.5f, CTextLabel::kCentre);
  add(std::to_string(results.score), 748, 335, 0.8f, CTextLabel::kCentre);
  add(std::to_string(results.bestStreak) + " Note Streak!", 528, 600, 0.5f, CTextLabel::kCentre);
  add("Notes\nHit", 805, 608, 0.4f, CTextLabel::kLeft);
  add(std::to_string(results.percent) + "%", 685, 608, 0.9f, CTextLabel::kLeft);
}

// With no play link an all-zero SongResults is shown: an empty title, "EASY", "^^^^^", score 0, "0
// Note Streak!" and "0%".
void CResultsMenu::Show() { BuildLabels(context_.play ? context_.play->Results() : SongResults{}); }

void CResultsMenu::Hide() { labels_.clear(); }

void CResultsMenu::Update(float dt) {
  HandleInput();
  ClearFrameInput();
}

int CResultsMenu::HandleInput() {
  int clicked = CMenu::HandleInput();
  if (ReadCommand(clicked) == MenuCommand::kConfirm) {
    PlaySound(static_cast<int>(MenuSound::kBack));
    Leave(2);
  }
  return clicked;
}

} // namespace frontend
