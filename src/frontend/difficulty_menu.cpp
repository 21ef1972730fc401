/*
 * Builds the difficulty screen from a backdrop and four buttons cut from one text image, and
 * highlights the current selection. On confirm it passes the selection to the play link and queues
 * the song start. A mouse click selects and confirms at once; other commands move the selection or
 * go back.
 */
#include "frontend/difficulty_menu.h"

#include "base/game_state_queue.h"
#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"
#include "frontend/play_link.h"

namespace frontend {

namespace {
struct ItemPlace {
  float x, y;
};
// Each item sits further right and lower than the one before, one entry per difficulty in order.
constexpr ItemPlace kItemPlaces[CDifficultyMenu::kItems] = {{420, 445}, {470, 470}, {520, 495}, {560, 520}};
constexpr float kItemWidth = 256.0f;
constexpr float kItemHeight = 23.0f;
} // namespace

void CDifficultyMenu::LoadAssets() {
  if (!context_.device) return;
  AddSprite(Image(art::kDifficulty, art::kDifficultyAlpha), 512, 384, 800, 600, overlay::TexRect{});
  CMaterial* text = Image(art::kDifficultyText, art::kDifficultyTextAlpha);
  for (int i = 0; i < kItems; ++i) {
    // Item i is a 23-pixel row of the 512 x 128 text image, starting at y = 23 * i, so the fourth
    // begins at 69. The normal look is on the left half and the lit look starts at x 256.
    float top = kItemHeight * static_cast<float>(i);
    auto button = std::make_unique<CButton>(
        *context_.device, text, kItemWidth, kItemHeight, PixelRect(0, top, kItemWidth, kItemHeight, 512, 128),
        PixelRect(256, top, kItemWidth, kItemHeight, 512, 128), CSprite::kAnchorCentre, i, false);
    button->SetPosition(kItemPlaces[i].x, kItemPlaces[i].y);
    items_.push_back(button.get());
    controls_.push_back(std::move(button));
  }
  AddLegends(Legend::kSelect, Legend::kBack, true);
  Highlight();
}

void CDifficultyMenu::Highlight() {
  for (CButton* item : items_) item->SetState(item->Id() == selection_ ? CButton::kHighlighted : CButton::kNormal);
}

void CDifficultyMenu::Update(float dt) {
  HandleInput();
  ClearFrameInput();
}

int CDifficultyMenu::HandleInput() {
  int clicked = CMenu::HandleInput();
  // Button ids equal their indexes 0 to 3, so a click maps straight to a difficulty.
  if (clicked >= 0 && clicked < kItems) {
    selection_ = clicked;
    Highlight();
    Confirm();
    return clicked;
  }
  MenuCommand command = ReadCommand(clicked);
  if (command == MenuCommand::kConfirm) {
    Confirm();
  } else if (command == MenuCommand::kBack) {
    PlaySound(static_cast<int>(MenuSound::kBack));
    Leave(2);
  } else {
    // The selection moves within 0 to kItems - 1.
    MoveSelection(command, kItems - 1);
  }
  redraw_ = false;
  Highlight();
  return clicked;
}

void CDifficultyMenu::Confirm() {
  PlaySound(static_cast<int>(MenuSound::kForward));
  // With no play link, the song start is still queued, but no difficulty is passed on.
  if (context_.play) context_.play->SetDifficulty(selection_);
  QueueState(STATE_START_SONG);
}

} // namespace frontend
