#pragma once
// CSetMenu: the set list on a scrolling sheet. Tiers are headed "1. name",
// their songs listed under them; one selection runs over all songs of all
// tiers in order. Confirming hands the song's chart to the play screen and
// opens the difficulty menu; a chart the play screen refused shows its
// reason instead of starting again.

#include "frontend/menu.h"
#include "song/set_list.h"

namespace frontend {

class CSetMenu : public CMenu {
public:
  static constexpr float kSheetWidth = 768.0f;
  static constexpr float kSheetHeight = 1536.0f;
  static constexpr float kSheetLeft = 128.0f;
  static constexpr float kScrollPerSong = 50.0f;

  explicit CSetMenu(const MenuContext& context) : CMenu(context) {}
  // Reads SONGS/setlist.dat (unless a list was given) and the pictures.
  void LoadAssets() override;
  void Show() override;
  void Update(float dt) override;
  int HandleInput() override;

  void SetSongs(song::SetList list);
  const song::SetList& Songs() const { return songs_; }
  // The chart path of the selected song ("" when the list is empty).
  std::string SelectedChart() const;
  // Tier heading and song labels as laid out by the last rebuild.
  struct Entry {
    CTextLabel* label = nullptr;
    int tier = -1;
    int song = -1; // flat song index; -1 for a tier heading
  };
  const std::vector<Entry>& Entries() const { return entries_; }
  CTextLabel* ErrorLabel() const { return errorLabel_; }
  float SheetTop() const { return -kScrollPerSong * static_cast<float>(selection_); }

private:
  void Rebuild();
  void Confirm();
  int SongUnder(float x, float y) const;

  song::SetList songs_;
  bool songsGiven_ = false;
  MenuFont font_;
  CMaterial* topImage_ = nullptr;
  CMaterial* bottomImage_ = nullptr;
  CSprite* top_ = nullptr;
  CSprite* bottom_ = nullptr;
  std::vector<Entry> entries_;
  CTextLabel* errorLabel_ = nullptr;
  std::string error_;
};

} // namespace frontend
