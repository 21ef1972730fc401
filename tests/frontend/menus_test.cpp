// The five menus: selection bounds, what confirming and going back queue,
// the set list's layout, the hand-off to the play screen, the results page
// and the control menu's rebinding.
#include <gtest/gtest.h>

#include "frontend/control_menu.h"
#include "frontend/difficulty_menu.h"
#include "frontend/main_menu.h"
#include "frontend/results_menu.h"
#include "frontend/set_menu.h"
#include "input/actions.h"
#include "menu_fixture.h"

namespace {

using frontend::CMenu;
using Pairs = std::vector<std::pair<int, int>>;
constexpr int kEnter = input::kKeyEnter;
constexpr int kEscape = input::kKeyEscape;
constexpr int kUp = input::kKeyUp;
constexpr int kDown = input::kKeyDown;

// Members used here without qualification, such as context, states, play, settings, sounds, Press,
// SetButton and Queued, come from menu_fixture.h; this class only adds the set-list helpers.
class MenusTest : public ::testing::Test, public test::MenuFixture {
protected:
  song::SetList List(std::string_view text) {
    song::SetList list;
    list.LoadFromText(text);
    return list;
  }
  // Takes a new set menu through SetSongs, LoadAssets, OnEnter and Show in that order and returns
  // it owned, so tests can read its entries, sprites and error label straight away.
  std::unique_ptr<frontend::CSetMenu> SetMenu(std::string_view text) {
    auto menu = std::make_unique<frontend::CSetMenu>(context);
    menu->SetSongs(List(text));
    menu->LoadAssets();
    menu->OnEnter();
    menu->Show();
    return menu;
  }
};

// Tier 0 holds songs 0 and 1, tier 1 holds none and tier 2 holds song 2; selection indices count
// songs only, so they run from 0 to 2.
constexpr std::string_view kThreeTiers =
    "<TIER>:0:Opening\n<TIER>:1:Empty\n<TIER>:2:Closing\n"
    "<SONG>:0:First:SONGS/a.sng\n<SONG>:0:Second:SONGS/b.sng\n"
    "<SONG>:2:Third:SONGS/c.sng\n";

// Each menu clamps its selection: Up from 0 stays at 0, eight Downs stop at the last index (4
// main, 3 difficulty, 2 for three songs, 0 for the empty list), and one Up steps back one, held at
// 0 by std::max for the empty list. Moving alone never queues a state.
TEST_F(MenusTest, SelectionStaysWithinEachMenu) {
  frontend::CMainMenu main(context);
  frontend::CDifficultyMenu difficulty(context);
  auto setList = SetMenu(kThreeTiers);
  auto empty = SetMenu("");
  struct Case {
    CMenu* menu;
    int last;
  };
  for (Case c : {Case{&main, 4}, Case{&difficulty, 3}, Case{setList.get(), 2}, Case{empty.get(), 0}}) {
    c.menu->LoadAssets();
    c.menu->OnEnter();
    Press(*c.menu, kUp);
    EXPECT_EQ(c.menu->Selection(), 0);
    for (int i = 0; i < 8; ++i) Press(*c.menu, kDown);
    EXPECT_EQ(c.menu->Selection(), c.last);
    Press(*c.menu, kUp);
    EXPECT_EQ(c.menu->Selection(), std::max(c.last - 1, 0));
  }
  EXPECT_TRUE(states.Pending().empty());
}

// With strum-down on button 12 and green on button 5, one press of 12 moves the selection from 0
// to 1 and pressing 5 confirms it, storing difficulty 1 and queuing exactly one state.
TEST_F(MenusTest, StrumBarAndFretsNavigateLikeTheKeys) {
  frontend::CDifficultyMenu menu(context);
  menu.LoadAssets();
  menu.OnEnter();
  settings.SetJoyButton(ACTION_STRUM_DOWN, 12);
  settings.SetJoyButton(ACTION_GREEN, 5);
  SetButton(12, true);
  menu.Update(0.016f);
  SetButton(12, false); // held across a poll only counts once
  menu.Update(0.016f);
  EXPECT_EQ(menu.Selection(), 1);
  SetButton(5, true);
  menu.Update(0.016f);
  EXPECT_EQ(play.difficulty, 1);
  EXPECT_EQ(states.Pending().size(), 1u);
}

TEST_F(MenusTest, MainMenuItemsAndEscape) {
  struct Case {
    int item;
    Pairs queued;
  };
  const Case cases[] = {{0, {}},
                        {1, {{STATE_ENTER_FRONTEND, 2}}},
                        {2, {}},
                        {3, {{STATE_ENTER_FRONTEND, 5}}},
                        {4, {{STATE_QUIT, GameStateQueue::kDefaultParam}}}};
  for (const Case& c : cases) {
    states.SetNow(STATE_FRONTEND, 0);
    frontend::CMainMenu menu(context);
    menu.LoadAssets();
    menu.OnEnter();
    for (int i = 0; i < c.item; ++i) Press(menu, kDown);
    Press(menu, kEnter);
    EXPECT_EQ(Queued(), c.queued) << "item " << c.item;
  }
  states.SetNow(STATE_FRONTEND, 0);
  frontend::CMainMenu menu(context);
  menu.LoadAssets();
  menu.OnKey(platform::MessageKind::KeyDown, kEscape);
  menu.OnKey(platform::MessageKind::KeyDown, kEscape); // auto-repeat
  EXPECT_EQ(Queued(), (Pairs{{STATE_QUIT, GameStateQueue::kDefaultParam}}));
}

TEST_F(MenusTest, ClickingAMainMenuItemConfirmsIt) {
  frontend::CMainMenu menu(context);
  menu.LoadAssets();
  menu.OnEnter();
  // Item 3 is centred at (512, 535); the screen is 1024 x 768.
  platform::Message click{platform::MessageKind::LButtonDown, 0, 512u | 535u << 16};
  // The click packs x into the low 16 bits and y into the high 16 bits; after one Update the
  // clicked item is both selected and confirmed, queuing page 5 as Enter on item 3 does.
  menu.OnMouse(click);
  menu.Update(0.016f);
  EXPECT_EQ(menu.Selection(), 3);
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 5}}));
}

// Two Downs select song 2, and s is the scroll the test expects, -50 per selection step. From the
// first header at s + 256, each header is followed by a gap of 80 and each song by 40: 256, 336,
// 376, 416, 496, 576. Headers sit at x 250, size 0.75, song -1; songs at x 300, size 0.6.
TEST_F(MenusTest, SetListLaysOutTiersWithAnEmptyOne) {
  auto menu = SetMenu(kThreeTiers);
  Press(*menu, kDown);
  Press(*menu, kDown); // from the last song of tier 0 straight to tier 2
  ASSERT_EQ(menu->Selection(), 2);
  float s = -50.0f * 2;
  struct Expected {
    std::string text;
    float x, y;
    int song;
  };
  const Expected expected[] = {{"1. Opening", 250, s + 256, -1}, {"First", 300, s + 336, 0},
                               {"Second", 300, s + 376, 1},      {"2. Empty", 250, s + 416, -1},
                               {"3. Closing", 250, s + 496, -1}, {"Third", 300, s + 576, 2}};
  const auto& entries = menu->Entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].label->Text(), expected[i].text);
    EXPECT_FLOAT_EQ(entries[i].label->X(), expected[i].x) << i;
    EXPECT_FLOAT_EQ(entries[i].label->Y(), expected[i].y) << i;
    EXPECT_EQ(entries[i].song, expected[i].song);
    EXPECT_EQ(entries[i].label->Alternate(), expected[i].song == 2) << "only the selected song is highlighted";
  }
  EXPECT_FLOAT_EQ(entries[0].label->Size(), 0.75f);
  EXPECT_FLOAT_EQ(entries[1].label->Size(), 0.6f);
  ASSERT_EQ(menu->Sprites().size(), 2u);
  EXPECT_FLOAT_EQ(menu->Sprites()[0]->Y(), s);
  EXPECT_FLOAT_EQ(menu->Sprites()[1]->Y(), s + 1536);
  EXPECT_EQ(menu->SelectedChart(), "SONGS/c.sng");
}

// Enter on the second song hands its chart to play.chartPath, queues frontend page 3 and plays the
// forward sound; Escape afterwards queues page 0 with the back sound.
TEST_F(MenusTest, SetListHandsTheChartOnAndGoesBack) {
  auto menu = SetMenu(kThreeTiers);
  Press(*menu, kDown);
  Press(*menu, kEnter);
  EXPECT_EQ(play.chartPath, "SONGS/b.sng");
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 3}}));
  EXPECT_EQ(sounds.Last(), static_cast<int>(frontend::MenuSound::kForward));

  states.SetNow(STATE_FRONTEND, 0);
  Press(*menu, kEscape);
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 0}}));
  EXPECT_EQ(sounds.Last(), static_cast<int>(frontend::MenuSound::kBack));
}

// With one tier and no songs, Down keeps selection 0 and Enter sets no chart, queues nothing and
// plays no forward sound.
TEST_F(MenusTest, ConfirmingAnEmptySetListDoesNothing) {
  auto menu = SetMenu("<TIER>:0:Nothing yet\n");
  Press(*menu, kDown);
  Press(*menu, kEnter);
  EXPECT_EQ(menu->Selection(), 0);
  EXPECT_TRUE(play.chartPath.empty());
  EXPECT_TRUE(states.Pending().empty());
  EXPECT_EQ(sounds.PlayCount(frontend::MenuSound::kForward), 0);
}

// play.errors is filled before the menu is built, and the label is read with the first song,
// a.sng, selected; confirming it starts nothing and keeps the label, while moving to another song
// removes it and that song starts normally.
TEST_F(MenusTest, ARefusedChartShowsItsReasonInsteadOfStarting) {
  play.errors["SONGS/a.sng"] = "cannot read the song's audio";
  auto menu = SetMenu(kThreeTiers);
  // Back from the refused start: the reason is on the page.
  ASSERT_NE(menu->ErrorLabel(), nullptr);
  EXPECT_EQ(menu->ErrorLabel()->Text(), "cannot read the song's audio");
  Press(*menu, kEnter);
  EXPECT_TRUE(states.Pending().empty());
  EXPECT_NE(menu->ErrorLabel(), nullptr);
  // Another song starts as usual.
  Press(*menu, kDown);
  EXPECT_EQ(menu->ErrorLabel(), nullptr);
  Press(*menu, kEnter);
  EXPECT_EQ(play.chartPath, "SONGS/b.sng");
  EXPECT_EQ(states.Pending().size(), 1u);
}

// Two Downs pick difficulty 2; Enter stores it and queues STATE_START_SONG with the default
// parameter, and Escape returns to frontend page 2.
TEST_F(MenusTest, DifficultyGoesToThePlayScreenAndStartsTheSong) {
  frontend::CDifficultyMenu menu(context);
  menu.LoadAssets();
  menu.OnEnter();
  Press(menu, kDown);
  Press(menu, kDown);
  Press(menu, kEnter);
  EXPECT_EQ(play.difficulty, 2);
  EXPECT_EQ(Queued(), (Pairs{{STATE_START_SONG, GameStateQueue::kDefaultParam}}));
  states.SetNow(STATE_FRONTEND, 0);
  Press(menu, kEscape);
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 2}}));
}

// Every label on the page comes from the play.results snapshot set here and carries the same
// rotation of 5.0; Enter leaves for frontend page 2.
TEST_F(MenusTest, ResultsPageFromTheSnapshot) {
  play.results = {"Copper Skyline", 48210, 112, 87, 2, 3};
  frontend::CResultsMenu menu(context);
  menu.LoadAssets();
  menu.OnEnter();
  menu.Show();
  std::map<std::string, const CTextLabel*> byText;
  for (const auto& label : menu.Labels()) byText[label->Text()] = label.get();
  struct Expected {
    std::string text;
    float x, y, size;
    int alignment;
  };
  const Expected expected[] = {
      {"Community upset over\nloud music, parties", 488, 200, 1.0f, CTextLabel::kCentre},
      {"Copper Skyline", 157, 188, 0.5f, CTextLabel::kLeft},
      {"HARD", 835, 122, 0.5f, CTextLabel::kRight},
      {"REVIEW", 267, 358, 0.5f, CTextLabel::kCentre},
      {"***^^", 241, 378, 0.6f, CTextLabel::kCentre},
      {"SCORE", 748, 315, 0.5f, CTextLabel::kCentre},
      {"48210", 748, 335, 0.8f, CTextLabel::kCentre},
      {"112 Note Streak!", 528, 600, 0.5f, CTextLabel::kCentre},
      {"Notes\nHit", 805, 608, 0.4f, CTextLabel::kLeft},
      {"87%", 685, 608, 0.9f, CTextLabel::kLeft},
  };
  EXPECT_EQ(menu.Labels().size(), std::size(expected));
  for (const Expected& e : expected) {
    ASSERT_TRUE(byText.count(e.text)) << e.text;
    const CTextLabel* label = byText[e.text];
    EXPECT_FLOAT_EQ(label->X(), e.x) << e.text;
    EXPECT_FLOAT_EQ(label->Y(), e.y) << e.text;
    EXPECT_FLOAT_EQ(label->Size(), e.size) << e.text;
    EXPECT_EQ(label->GetAlignment(), e.alignment) << e.text;
    EXPECT_FLOAT_EQ(label->Rotation(), 5.0f) << e.text;
  }
  // Rating returns five characters: 0 gives all carets, 5 all stars, and 9 the same as 5, so
  // values above five are capped.
  EXPECT_EQ(frontend::CResultsMenu::Rating(0), "^^^^^");
  EXPECT_EQ(frontend::CResultsMenu::Rating(5), "*****");
  EXPECT_EQ(frontend::CResultsMenu::Rating(9), "*****");
  Press(menu, kEnter);
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 2}}));
}

// Bindings start with green on button 5 and key Z and strum-up on axis 1 negative, so they differ
// from the cleared state OnEnter produces. The menu is one member with assets loaded once; tests
// call OnEnter themselves.
class ControlMenuTest : public MenusTest {
protected:
  ControlMenuTest() {
    settings.SetJoyButton(ACTION_GREEN, 5);
    settings.SetJoyAxis(ACTION_STRUM_UP, 1, -1);
    settings.SetKey(ACTION_GREEN, 'Z');
    menu.LoadAssets();
  }
  struct Binding {
    int key, button, axis, direction;
    bool operator==(const Binding&) const = default;
  };
  Binding Bound(int slot) const {
    return {settings.GetKey(slot), settings.GetJoyButton(slot), settings.GetJoyAxis(slot),
            settings.GetJoyAxisDir(slot)};
  }
  std::array<Binding, 11> All() const {
    std::array<Binding, 11> out{};
    for (int i = 0; i < 11; ++i) out[static_cast<std::size_t>(i)] = Bound(i);
    return out;
  }
  // Scales value to the signed 16-bit axis range, so -0.5 becomes -16383, then polls the joystick
  // and runs one Update so the menu sees the new position.
  void MoveAxis(int axis, float value) {
    joystickState->raw.axes[static_cast<std::size_t>(axis)] = static_cast<std::int16_t>(value * 32767);
    joystick.Poll();
    menu.Update(0.016f);
  }
  frontend::CControlMenu menu{context};
};

TEST_F(ControlMenuTest, CapturesButtonsAxesAndKeysStepByStep) {
  std::array<Binding, 11> before = All();
  menu.OnEnter();
  for (int slot = 0; slot < 11; ++slot) {
    Binding bound = Bound(slot);
    EXPECT_EQ(bound.key, -1) << slot;
    EXPECT_EQ(bound.button, -1) << slot;
    EXPECT_EQ(bound.axis, -1) << slot;
  }
  EXPECT_EQ(menu.BindingText(0), "Press a Button or Axis to Map");
  EXPECT_EQ(menu.BindingText(1), "???");

  SetButton(7, true); // step 0 takes button 7
  menu.Update(0.016f);
  EXPECT_EQ(menu.BindingText(0), "Button 7");
  Press(menu, kEnter);
  SetButton(7, false);
  SetButton(7, true); // already bound: step 1 does not take it
  menu.Update(0.016f);
  EXPECT_EQ(Bound(1).button, -1);
  MoveAxis(2, -0.5f); // step 1 takes axis 2, direction -1
  EXPECT_EQ(Bound(1), (Binding{-1, -1, 2, -1}));
  EXPECT_EQ(menu.BindingText(1), "- Axis 2");
  Press(menu, 'K'); // and a key as well
  EXPECT_EQ(menu.BindingText(1), "- Axis 2 / Key K");
  for (int step = 1; step < 10; ++step) Press(menu, kEnter);
  EXPECT_TRUE(states.Pending().empty());
  Press(menu, kEnter); // the eleventh confirmation
  EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 0}}));
  menu.OnExit();
  EXPECT_EQ(Bound(0), (Binding{-1, 7, -1, 0}));
  EXPECT_EQ(Bound(1), (Binding{'K', -1, 2, -1}));
  EXPECT_NE(All(), before);
}

// For each way out, a run binds button 9 and key Q over two steps, then leaves by Escape, by
// clicking the cancel legend at (880, 720), by Abandon or by a bare OnExit; every slot must return
// to its state before OnEnter.
TEST_F(ControlMenuTest, EveryWayOutButCompletingRestoresTheBindings) {
  std::array<Binding, 11> before = All();
  enum Way {
    kEscapeKey,
    kCancelLegend,
    kAbandon,
    kOtherExit
  };
  for (Way way : {kEscapeKey, kCancelLegend, kAbandon, kOtherExit}) {
    states.SetNow(STATE_FRONTEND, 0);
    menu.OnEnter();
    SetButton(9, true);
    menu.Update(0.016f);
    SetButton(9, false);
    Press(menu, kEnter);
    Press(menu, 'Q');
    ASSERT_NE(All(), before);
    switch (way) {
      case kEscapeKey:
        Press(menu, kEscape);
        EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 0}}));
        break;
      case kCancelLegend:
        menu.OnMouse({platform::MessageKind::LButtonDown, 0, 880u | 720u << 16});
        menu.Update(0.016f);
        menu.OnMouse({platform::MessageKind::LButtonUp, 0, 880u | 720u << 16});
        EXPECT_EQ(Queued(), (Pairs{{STATE_ENTER_FRONTEND, 0}}));
        break;
      case kAbandon:
        menu.Abandon();
        break;
      case kOtherExit:
        menu.OnExit();
        break;
    }
    EXPECT_EQ(All(), before) << "way " << way;
    menu.OnExit(); // leaving afterwards changes nothing more
    EXPECT_EQ(All(), before) << "way " << way;
  }
}

} // namespace
