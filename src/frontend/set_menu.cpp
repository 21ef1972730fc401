/*
 * Shows the set list as labels on two stacked sheet sprites that scroll with the selection, and
 * hands the chosen chart to the play link. Any change sets redraw_. Rebuild, called from Show and
 * from each Update, remakes all sprites and labels only while that flag is set. The selection is
 * one flat index over the songs of every tier, and both the highlight and SelectedChart use it.
 * Confirm checks the play link's load error for the chart before leaving, and shows a refusal
 * instead.
 */
#include "frontend/set_menu.h"

#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"
#include "frontend/play_link.h"
#include "render/ref_manager.h"

namespace frontend {

void CSetMenu::SetSongs(song::SetList list) {
  songs_ = std::move(list);
  // Marking the list as given stops LoadAssets from reading setlist.dat over it. The selection
  // restarts at the first song.
  songsGiven_ = true;
  selection_ = 0;
  redraw_ = true;
}

void CSetMenu::LoadAssets() {
  if (!songsGiven_) {
    // Without a resource manager the list is loaded with an empty directory.
    std::string directory = context_.resources ? context_.resources->GameFolder() : std::string();
    songs_.Load("SONGS/setlist.dat", directory);
  }
  if (!context_.device) return;
  topImage_ = Image(art::kSetListTop, art::kSetListTopAlpha);
  bottomImage_ = Image(art::kSetListBottom, art::kSetListBottomAlpha);
  font_ = Font(art::kHandwritingImage, art::kHandwritingAlpha, art::kFontMetrics);
  AddLegends(Legend::kSelect, Legend::kBack, true);
  redraw_ = true;
}

void CSetMenu::Show() {
  // Back from a chart the play screen refused: its reason shows.
  error_ = context_.play ? context_.play->LoadError(SelectedChart()) : std::string();
  redraw_ = true;
  Rebuild();
}

std::string CSetMenu::SelectedChart() const {
  if (songs_.SongCount() == 0) return {};
  return songs_.SongAt(selection_).value_or(std::string());
}

void CSetMenu::Rebuild() {
  // The flag is cleared before the device check, so without a device one call clears everything
  // and later calls return at once.
  if (!redraw_) return;
  redraw_ = false;
  labels_.clear();
  sprites_.clear();
  entries_.clear();
  errorLabel_ = nullptr;
  if (!context_.device) return;

  // SheetTop scrolls the sheet 50 units per selected song. Selection 4 puts the top sheet at -200
  // and the bottom sheet right under it at 1336.
  float s = SheetTop();
  top_ = AddSprite(topImage_, kSheetLeft, s, kSheetWidth, kSheetHeight, overlay::TexRect{}, CSprite::kAnchorTopLeft);
  bottom_ = AddSprite(bottomImage_, kSheetLeft, s + kSheetHeight, kSheetWidth, kSheetHeight, overlay::TexRect{},
                      CSprite::kAnchorTopLeft);

  // Headings advance 80 units and songs 40. With two tiers of three songs, tier 1's heading sits
  // at s+256, its songs at s+336, s+376 and s+416, and tier 2's heading at s+456.
  float y = s + 256.0f;
  int flat = 0;
  for (int tier = 0; tier < songs_.TierCount(); ++tier) {
    std::string heading = std::to_string(tier + 1) + ". " + songs_.TierName(tier);
    entries_.push_back({AddLabel(font_, heading, 250, y, 0.75f, CTextLabel::kLeft), tier, -1});
    y += 80.0f;
    for (int i = 0; i < songs_.SongCountInTier(tier); ++i, ++flat) {
      // flat counts songs across all tiers in the same order as selection_, so exactly the
      // selected song's label is highlighted.
      bool selected = flat == selection_;
      entries_.push_back(
          {AddLabel(font_, songs_.SongName(tier, i), 300, y, 0.6f, CTextLabel::kLeft, selected), tier, flat});
      y += 40.0f;
    }
  }
  if (!error_.empty()) {
    // The error label sits at a fixed screen spot, not on the scrolling sheet, and wraps at 700
    // units.
    errorLabel_ = AddLabel(font_, error_, 512, 620, 0.45f, CTextLabel::kCentre, true);
    errorLabel_->SetWrap(700.0f);
  }
}

int CSetMenu::SongUnder(float x, float y) const {
  for (const Entry& entry : entries_) {
    // Tier headings carry song -1 and are skipped, so a click on a heading selects nothing.
    if (entry.song < 0) continue;
    overlay::Rect r = entry.label->ScreenRect();
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return entry.song;
  }
  return -1;
}

void CSetMenu::Update(float dt) {
  HandleInput();
  Rebuild();
  ClearFrameInput();
}

int CSetMenu::HandleInput() {
  int clicked = CMenu::HandleInput();
  // Song labels are hit-tested only when no base control took the click. A hit selects and
  // confirms in one step and skips the command handling below.
  if (clicked == kNoControl && mouse_.IsPressed(CMouseState::kLeft)) {
    int song = SongUnder(static_cast<float>(mouse_.VirtualX()), static_cast<float>(mouse_.VirtualY()));
    if (song >= 0) {
      selection_ = song;
      redraw_ = true;
      Confirm();
      return clicked;
    }
  }
  MenuCommand command = ReadCommand(clicked);
  if (command == MenuCommand::kConfirm) {
    Confirm();
  } else if (command == MenuCommand::kBack) {
    PlaySound(static_cast<int>(MenuSound::kBack));
    Leave(0);
  } else if (command == MenuCommand::kDown || command == MenuCommand::kUp) {
    // Moving drops any shown refusal. The song count minus one goes to MoveSelection as the last
    // index, which is -1 for an empty list.
    error_.clear();
    MoveSelection(command, songs_.SongCount() - 1);
  }
  return clicked;
}

void CSetMenu::Confirm() {
  // An empty list has nothing to start.
  if (songs_.SongCount() == 0) return;
  std::string chart = SelectedChart();
  if (context_.play) {
    // The refusal is checked before SetChartPath, so a refused chart is never handed over again.
    // Without a play link the menu leaves without setting a chart.
    std::string refused = context_.play->LoadError(chart);
    if (!refused.empty()) {
      // The chart could not be played last time: say why rather than
      // trying again.
      PlaySound(static_cast<int>(MenuSound::kBack));
      error_ = refused;
      redraw_ = true;
      return;
    }
    context_.play->SetChartPath(chart);
  }
  PlaySound(static_cast<int>(MenuSound::kForward));
  Leave(3);
}

} // namespace frontend
