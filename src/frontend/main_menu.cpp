/*
 * Builds the main menu from a background, five buttons cut from stacked rows of one text image,
 * and a hint label. It maps input to actions: confirming an item leaves for the set list or the
 * controls screen, or queues quit. Escape quits, and the calibration key opens the calibration
 * screen.
 */
#include "frontend/main_menu.h"

#include "base/game_state_queue.h"
#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"
#include "frontend/menu_system.h"
#include "input/actions.h"

namespace frontend {

namespace {
constexpr float kItemY[CMainMenu::kItems] = {425, 465, 500, 535, 570};
// The rows have different heights, so each item's texture offset is the running sum of the heights
// before it.
constexpr float kItemHeight[CMainMenu::kItems] = {38, 34, 33, 31, 35};
constexpr float kItemWidth = 256.0f;
} // namespace

void CMainMenu::LoadAssets() {
  if (!context_.device) return;
  CMaterial* background = Image(art::kMainMenu, art::kMainMenuAlpha);
  AddSprite(background, 512, 384, 800, 600, overlay::TexRect{});
  CMaterial* text = Image(art::kMainMenuText, art::kMainMenuTextAlpha);
  float top = 0.0f;
  for (int i = 0; i < kItems; ++i) {
    // Item 2's row starts at 38 + 34 = 72 pixels; its lit version is the same row at x 256 of the
    // 512 x 256 image.
    overlay::TexRect normal = PixelRect(0, top, kItemWidth, kItemHeight[i], 512, 256);
    overlay::TexRect lit = PixelRect(256, top, kItemWidth, kItemHeight[i], 512, 256);
    top += kItemHeight[i];
    auto button = std::make_unique<CButton>(*context_.device, text, kItemWidth, kItemHeight[i], normal, lit,
                                            CSprite::kAnchorCentre, i, false);
    button->SetPosition(512, kItemY[i]);
    items_.push_back(button.get());
    controls_.push_back(std::move(button));
  }
  AddLegends(Legend::kSelect, Legend::kBack, false);
  font_ = Font(art::kFontImage, art::kFontAlpha, art::kFontMetrics);
  // The hint is added only when the font loaded, right-aligned near the top-right corner.
  if (font_.font) AddLabel(font_, "C: AUDIO CALIBRATION", 1004, 16, 0.45f, CTextLabel::kRight);
  Highlight();
}

void CMainMenu::Highlight() {
  for (CButton* item : items_) item->SetState(item->Id() == selection_ ? CButton::kHighlighted : CButton::kNormal);
}

void CMainMenu::Update(float dt) {
  HandleInput();
  ClearFrameInput();
}

int CMainMenu::HandleInput() {
  int clicked = CMenu::HandleInput();
  // Button ids equal their indexes, so a click selects and confirms in one step.
  if (clicked >= 0 && clicked < kItems) {
    selection_ = clicked;
    Highlight();
    Confirm(clicked);
    return clicked;
  }
  MenuCommand command = ReadCommand(clicked);
  if (command == MenuCommand::kConfirm) {
    Confirm(selection_);
  } else if (command == MenuCommand::kBack && clicked == kBackControl) {
    // The Escape key quits through its message (OnKey); the red fret does
    // not leave the game.
    PlaySound(static_cast<int>(MenuSound::kBack));
    QueueState(STATE_QUIT);
  } else {
    MoveSelection(command, kItems - 1);
  }
  redraw_ = false;
  Highlight();
  return clicked;
}

void CMainMenu::Confirm(int item) {
  switch (item) {
    case kSetListItem:
      PlaySound(static_cast<int>(MenuSound::kForward));
      Leave(2);
      break;
    case kControlsItem:
      PlaySound(static_cast<int>(MenuSound::kForward));
      Leave(5);
      break;
    case kQuitItem:
      PlaySound(static_cast<int>(MenuSound::kBack));
      QueueState(STATE_QUIT);
      break;
    // Items with no case here do nothing when confirmed.
    default:
      break;
  }
}

void CMainMenu::OnKey(platform::MessageKind message, std::uint32_t key) {
  bool repeat = keyboard_.IsKeyHeld(static_cast<int>(key));
  CMenu::OnKey(message, key);
  // Repeats are ignored, so holding Escape queues quit once; Escape quits from here regardless of
  // the current selection.
  if (message == platform::MessageKind::KeyDown && static_cast<int>(key) == input::kKeyEscape && !repeat) {
    PlaySound(static_cast<int>(MenuSound::kBack));
    QueueState(STATE_QUIT);
  } else if (message == platform::MessageKind::KeyDown && static_cast<int>(key) == kCalibrationKey && !repeat) {
    PlaySound(static_cast<int>(MenuSound::kForward));
    Leave(kCalibrationMenu);
  }
}

} // namespace frontend
