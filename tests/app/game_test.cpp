/*
 * Tests CGame without a window. TestGame records each overridden hook in log, records sleeps
 * instead of sleeping, and StartWithoutWindow runs the setup steps on a 1024x768 NullDevice whose
 * draw records the tests read. The GameTest fixture points the data and lock directories at a
 * temporary directory, runs headless, and feeds the game timer from its own clock member. Each
 * test advances that clock by 16 ms per frame. The tests cover state progress, input routing by
 * state, screenshots, focus, shutdown order, device rebuilds, render state and the ways Run ends,
 * including the single-copy lock.
 */
#include "app/game.h"
#include "app/display_checks.h"
#include "app/frame_timer.h"
#include "app/utilities.h"
#include "platform/file_system.h"
#include "platform/instance_lock.h"
#include "render/font.h"
#include "render/math.h"
#include "render/null/null_device.h"
#include "settings/hardware_info.h"
#include "settings/settings.h"

#include "support/image_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The teardown traces are checked below; they are written only when tracing
// is on when it is first asked for.
const bool kTracing = (::setenv("STRUMVALE_TRACE", "1", 1), true);

using app::Result;
using platform::Message;
using platform::MessageKind;

// A game that records its hooks, never sleeps for real and can be made ready
// without a window.
class TestGame : public CGame {
public:
  explicit TestGame(const app::AppOptions& options) : CGame(options) {
    // Sleeps go into sleeps and never block, so tests can check the 100 ms naps of inactive
    // frames.
    SetSleepFunction([this](int ms) { sleeps.push_back(ms); });
  }

  // What Create does once the window exists, without one.
  void StartWithoutWindow() {
    // The raw recorder pointer stays valid because ownership of the device passes to the game
    // through UseDevice. MarkReady comes last: input sent before it is not routed.
    auto device = std::make_unique<render::NullDevice>(1024, 768);
    recorder = device.get();
    UseDevice(std::move(device));
    InitOnce();
    CreateDeviceObjects();
    RestoreDeviceObjects();
    MarkReady();
  }
  Result Frame() { return Render3DEnvironment(); }
  void RunFrames(int count) {
    // ASSERT_EQ inside this void helper stops only the helper, not the calling test, when a frame
    // fails.
    for (int i = 0; i < count; ++i) ASSERT_EQ(Frame(), app::kOk);
  }
  Result Rebuild() { return Rebuild3DEnvironment(); }
  bool Send(MessageKind kind, std::uint32_t wParam = 0, std::uint32_t lParam = 0) {
    return HandleMessage({kind, wParam, lParam});
  }

  // The guard counts every log entry, not only updates. Posting Close lets Run's loop end
  // normally.
  Result Update() override {
    log.push_back("Update");
    // A loop that never reaches its end fails the test instead of hanging.
    if (log.size() > 5000 && !Closing()) {
      ADD_FAILURE() << "the loop does not end";
      PostMessage({MessageKind::Close, 0, 0});
    }
    // With failUpdates set, the base Update is skipped entirely and every frame fails.
    return failUpdates ? app::kFail : CGame::Update();
  }
  Result Render() override {
    log.push_back("Render");
    return CGame::Render();
  }
  Result InvalidateDeviceObjects() override {
    log.push_back("InvalidateDeviceObjects");
    return CGame::InvalidateDeviceObjects();
  }
  Result DeleteDeviceObjects() override {
    log.push_back("DeleteDeviceObjects");
    return CGame::DeleteDeviceObjects();
  }
  Result CreateDeviceObjects() override {
    log.push_back("CreateDeviceObjects");
    return CGame::CreateDeviceObjects();
  }
  Result RestoreDeviceObjects() override {
    log.push_back("RestoreDeviceObjects");
    return CGame::RestoreDeviceObjects();
  }
  Result ShutdownOnce() override {
    log.push_back("ShutdownOnce");
    return CGame::ShutdownOnce();
  }
  void OnActivate() override {
    log.push_back("OnActivate");
    CGame::OnActivate();
  }
  void OnDeactivate() override {
    log.push_back("OnDeactivate");
    CGame::OnDeactivate();
  }
  // Does not call the base hook; it only logs the coordinates so tests can match them.
  void OnMouseDown(int x, int y) override {
    log.push_back("OnMouseDown " + std::to_string(x) + "," + std::to_string(y));
  }

  std::size_t Count(const std::string& entry) const {
    // Counts exact matches only, so an entry with extra text is not counted.
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry));
  }

  std::vector<std::string> log;
  std::vector<int> sleeps;
  bool failUpdates = false;
  render::NullDevice* recorder = nullptr; // the device drawn to
};

class GameTest : public ::testing::Test {
protected:
  GameTest() {
    (void)kTracing;
    options.dataDirectory = dir.Path();
    options.lockDirectory = dir.Path();
    options.headless = true; // the silent sound output
    // Returns the fixture's clock member, so a test moves game time by changing clock.
    app::SetGameTimerClock([this] { return clock; });
  }
  ~GameTest() override {
    // Clears the shared timer clock and program directory so the next test starts from the
    // defaults.
    app::SetGameTimerClock({});
    app::SetProgramDirectory("");
  }

  // A game past its first frames: screens created, assets loaded, front end
  // running.
  std::unique_ptr<TestGame> RunningGame() {
    auto game = std::make_unique<TestGame>(options);
    game->StartWithoutWindow();
    // Four frames of 16 ms take the game from setup into STATE_FRONTEND, as the first test shows
    // step by step.
    for (int i = 0; i < 4; ++i) {
      clock += 0.016;
      game->Frame();
    }
    return game;
  }

  test::TempDir dir;
  app::AppOptions options;
  double clock = 50.0;
};

TEST_F(GameTest, FirstFramesCreateScreensLoadAssetsAndEnterTheFrontEnd) {
  TestGame game(options);
  EXPECT_EQ(game.WindowTitle(), "Chordbane");
  game.StartWithoutWindow();
  EXPECT_EQ(game.StateQueue()->Pending().size(), 1u); // state 2 from the device objects
  game.RunFrames(1);
  EXPECT_TRUE(game.ObjectsCreated());
  EXPECT_EQ(game.FramesRendered(), 1);
  game.RunFrames(1);
  // The second frame loads the assets and sets the front-end entry state.
  EXPECT_EQ(game.StateQueue()->State(), STATE_ENTER_FRONTEND);
  EXPECT_TRUE(game.AssetsLoaded());
  EXPECT_EQ(game.FramesRendered(), 2);
  // The configuration was saved while loading, stamped with the version.
  EXPECT_NE(dir.Read("config.dat").find("VERSION:1.21\n"), std::string::npos);
  game.RunFrames(1);
  EXPECT_EQ(game.Menus()->CurrentIndex(), 0);
  game.RunFrames(1);
  EXPECT_EQ(game.StateQueue()->State(), STATE_FRONTEND);
}

TEST_F(GameTest, KeysAndMouseGoToTheScreenOfTheState) {
  auto game = RunningGame();
  struct Case {
    int state;
    bool menus;
    bool play;
  };
  // Only STATE_FRONTEND routes input to the menus. PLAYING, SONG_INTRO, PAUSED and SONG_OVER route
  // it to the play screen. Every other state routes it to neither.
  const Case cases[] = {
      {STATE_INITIAL, false, false},
      {STATE_ENTER_FRONTEND, false, false},
      {STATE_FRONTEND, true, false},
      {STATE_START_SONG, false, false},
      {STATE_PLAYING, false, true},
      {STATE_SONG_INTRO, false, true},
      {STATE_RETURN_TO_FRONTEND, false, false},
      {STATE_PAUSED, false, true},
      {STATE_QUIT, false, false},
      {STATE_SONG_OVER, false, true},
  };
  for (const Case& c : cases) {
    game->StateQueue()->SetNow(c.state);
    // Both screens' input is cleared before each case, so presses from the previous state cannot
    // pass for this one.
    game->Menus()->Keyboard().ClearAll();
    game->Menus()->Mouse().Reset();
    game->Play()->Keyboard().ClearAll();
    game->Play()->Mouse().Reset();
    game->Send(MessageKind::KeyDown, 'G');
    game->Send(MessageKind::SysKeyDown, platform::vk::kF10);
    game->Send(MessageKind::RButtonDown, platform::kMouseRight);
    // The wheel delta of 120 is packed into the high word.
    game->Send(MessageKind::MouseWheel, platform::MakeLong(0, 120));
    EXPECT_EQ(game->Menus()->Keyboard().IsKeyPressed('G'), c.menus) << c.state;
    EXPECT_EQ(game->Menus()->Keyboard().IsKeyPressed(platform::vk::kF10), c.menus) << c.state;
    EXPECT_EQ(game->Menus()->Mouse().IsPressed(CMouseState::kRight), c.menus) << c.state;
    EXPECT_EQ(game->Menus()->Mouse().WheelDelta(), c.menus ? 120 : 0) << c.state;
    EXPECT_EQ(game->Play()->Keyboard().IsKeyPressed('G'), c.play) << c.state;
    EXPECT_EQ(game->Play()->Mouse().IsPressed(CMouseState::kRight), c.play) << c.state;
  }
}

TEST_F(GameTest, SystemKeysAreConsumedOtherKeysGoOnToTheFramework) {
  auto game = RunningGame();
  // True means the game consumed the message.
  EXPECT_TRUE(game->Send(MessageKind::SysKeyDown, platform::vk::kMenu));
  EXPECT_TRUE(game->Send(MessageKind::SysKeyUp, platform::vk::kMenu));
  // False means the message goes on to the framework's default handling.
  EXPECT_FALSE(game->Send(MessageKind::KeyDown, 'A'));
  // Alt+Enter is the framework's window-mode switch; the menu never sees
  // an Enter (without a window there is nothing to switch).
  const int menu = game->Menus()->CurrentIndex();
  EXPECT_TRUE(game->Send(MessageKind::SysKeyDown, platform::vk::kReturn));
  EXPECT_TRUE(game->Send(MessageKind::SysKeyUp, platform::vk::kReturn));
  game->RunFrames(30);
  EXPECT_EQ(game->Menus()->CurrentIndex(), menu);
  // Still windowed: Alt+Enter had no window to switch.
  EXPECT_TRUE(game->Windowed());
  // The left button also reaches the framework's mouse hook.
  game->Send(MessageKind::LButtonDown, platform::kMouseLeft, platform::MakeLong(12, 34));
  // Exactly once: the hook runs once per button press.
  EXPECT_EQ(game->Count("OnMouseDown 12,34"), 1u);
}

TEST_F(GameTest, InputIsNotRoutedBeforeTheGameIsReady) {
  TestGame game(options);
  game.Send(MessageKind::KeyDown, 'A');
  game.StartWithoutWindow();
  game.RunFrames(4);
  // A key sent before MarkReady never shows as held, even after four frames.
  EXPECT_FALSE(game.Menus()->Keyboard().IsKeyHeld('A'));
}

TEST_F(GameTest, PrintScreenSavesOneNumberedPicturePerPress) {
  auto game = RunningGame();
  std::vector<std::string> saved;
  game->SetScreenshotWriter([&](const std::string& path) {
    saved.push_back(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) std::fclose(file);
    return file != nullptr;
  });
  // Files 0, 1 and 3.BMP already exist, so the free numbers are 2 and then 4. The upper-case 3.BMP
  // still counts as taken.
  dir.Write("SCREENSHOTS/0.bmp", "x");
  dir.Write("SCREENSHOTS/1.bmp", "x");
  dir.Write("SCREENSHOTS/3.BMP", "x");
  game->Send(MessageKind::KeyDown, platform::vk::kSnapshot);
  // The key-down alone saves nothing; the picture is written on the release.
  EXPECT_TRUE(saved.empty());
  game->Send(MessageKind::KeyUp, platform::vk::kSnapshot);
  game->Send(MessageKind::SysKeyDown, platform::vk::kSnapshot);
  game->Send(MessageKind::SysKeyUp, platform::vk::kSnapshot);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], dir.Path() + "SCREENSHOTS/2.bmp");
  EXPECT_EQ(saved[1], dir.Path() + "SCREENSHOTS/4.bmp");
}

TEST_F(GameTest, SizeAndFocusMessagesActivateAndDeactivate) {
  auto game = RunningGame();
  struct Case {
    Message message;
    const char* hook;
    bool minimized;
  };
  // Losing focus and minimising deactivate, while gaining focus, restoring and maximising
  // activate. Only minimising sets Minimized, and the music is muted exactly in the deactivating
  // cases.
  const Case cases[] = {
      {{MessageKind::KillFocus, 0, 0}, "OnDeactivate", false},
      {{MessageKind::SetFocus, 0, 0}, "OnActivate", false},
      {{MessageKind::Size, platform::kSizeMinimized, 0}, "OnDeactivate", true},
      {{MessageKind::Size, platform::kSizeRestored, 0}, "OnActivate", false},
      {{MessageKind::Size, platform::kSizeMaximized, 0}, "OnActivate", false},
  };
  for (const Case& c : cases) {
    game->log.clear();
    game->HandleMessage(c.message);
    // Exactly one hook per message, with no repeated or extra calls.
    EXPECT_EQ(game->log, std::vector<std::string>{c.hook}) << static_cast<int>(c.message.kind);
    EXPECT_EQ(game->Minimized(), c.minimized);
    EXPECT_EQ(game->Active(), std::string(c.hook) == "OnActivate");
    EXPECT_EQ(game->Music()->Muted(), std::string(c.hook) == "OnDeactivate");
  }
}

TEST_F(GameTest, InactiveWindowedFramesSleepAndMinimisedFramesDoNotRender) {
  auto game = RunningGame();
  game->sleeps.clear();
  game->Send(MessageKind::KillFocus);
  game->RunFrames(2);
  // Each of the two inactive frames sleeps 100 ms, since the game is still windowed.
  EXPECT_EQ(game->sleeps, (std::vector<int>{100, 100}));

  game->Send(MessageKind::Size, platform::kSizeMinimized);
  game->log.clear();
  game->RunFrames(1);
  EXPECT_EQ(game->Count("Update"), 1u);
  // A minimised frame still updates but draws nothing.
  EXPECT_EQ(game->Count("Render"), 0u);
}

TEST_F(GameTest, CloseShutsDownInOrderOnceAndSavesTheConfiguration) {
  auto game = RunningGame();
  game->Settings()->SetInt(SettingId::SHOWTIPS, 0);
  game->log.clear();
  // Teardown traces go to stderr. They are written because kTracing turned tracing on before
  // anything asked for it.
  testing::internal::CaptureStderr();
  game->Send(MessageKind::Close);
  std::string traces = testing::internal::GetCapturedStderr();

  // Device objects are invalidated, then deleted, then the one-time shutdown runs.
  EXPECT_EQ(game->log, (std::vector<std::string>{"InvalidateDeviceObjects", "DeleteDeviceObjects", "ShutdownOnce"}));
  std::size_t a = traces.find("Delete Device Objects\n");
  std::size_t b = traces.find("Delete FPS Text\n");
  std::size_t c = traces.find("Delete Ref Manager\n");
  std::size_t d = traces.find("Done Deleting Ref Manager\n");
  ASSERT_NE(d, std::string::npos) << traces;
  // Any missing trace breaks one of these checks, because find returns npos, the largest value.
  // With b missing, a < b still passes but b < c fails.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  // Shutdown leaves every owner null.
  EXPECT_EQ(game->Menus(), nullptr);
  EXPECT_EQ(game->Play(), nullptr);
  EXPECT_EQ(game->Resources(), nullptr);
  EXPECT_EQ(game->Music(), nullptr);
  EXPECT_EQ(game->FpsLabel(), nullptr);
  EXPECT_EQ(game->Settings(), nullptr);
  EXPECT_TRUE(game->Closing());
  EXPECT_FALSE(game->Ready());

  std::string config = dir.Read("config.dat");
  // A setting changed just before Close is in the saved configuration.
  EXPECT_NE(config.find("SHOWTIPS:0\n"), std::string::npos);
  EXPECT_NE(config.find("VERSION:1.21\n"), std::string::npos);

  Message quit;
  // Closing queues a Quit message with exit code 0.
  ASSERT_TRUE(game->PeekMessage(quit));
  EXPECT_EQ(quit.kind, MessageKind::Quit);
  EXPECT_EQ(quit.wParam, 0u);

  // Messages after closing do nothing harmful.
  game->log.clear();
  game->Send(MessageKind::Close);
  game->Send(MessageKind::KeyDown, 'A');
  game->Send(MessageKind::SetFocus);
  // A second Close does not shut down again, and no second Quit is queued.
  EXPECT_EQ(game->Count("ShutdownOnce"), 0u);
  EXPECT_FALSE(game->PeekMessage(quit));
}

TEST_F(GameTest, RebuildingTheDeviceKeepsTheLongLivedOwners) {
  auto game = RunningGame();
  auto* menus = game->Menus();
  auto* play = game->Play();
  auto* music = game->Music();
  auto* resources = game->Resources();
  game->log.clear();
  ASSERT_EQ(game->Rebuild(), app::kOk);
  // A rebuild runs the four device hooks in teardown-then-setup order while the long-lived owners
  // keep their addresses.
  EXPECT_EQ(game->log, (std::vector<std::string>{"InvalidateDeviceObjects", "DeleteDeviceObjects",
                                                 "CreateDeviceObjects", "RestoreDeviceObjects"}));
  EXPECT_EQ(game->Menus(), menus);
  EXPECT_EQ(game->Play(), play);
  EXPECT_EQ(game->Music(), music);
  EXPECT_EQ(game->Resources(), resources);
  // And the game goes on.
  game->RunFrames(3);
  EXPECT_EQ(game->StateQueue()->State(), STATE_FRONTEND);
}

TEST_F(GameTest, FramesDrawTheSceneThenTheOverlayPassWithTheFrameRateLabel) {
  using render::RecordKind;
  using render::RenderState;
  // Font files are written only for this test. Without them the label's font does not load, as the
  // missing-font test shows.
  test::WriteSolidPng(dir, "FONT/font.png", 256, 0xFFFFFFFF);
  test::WriteSolidPng(dir, "FONT/fonta.png", 256, 0xFFFFFFFF);
  dir.Write("FONT/font.ini", "[Chars]\n38: 10\n48: 8\n");
  // The same checks run once with the FPS label shown and once with it hidden.
  for (int showFps : {1, 0}) {
    dir.Write("config.dat", "SHOWFPS:" + std::to_string(showFps) + "\nSCREENWIDTH:800\nSCREENHEIGHT:600\n");
    auto game = RunningGame();
    ASSERT_NE(game->FpsLabel(), nullptr);
    ASSERT_NE(game->FpsLabel()->Font(), nullptr);
    EXPECT_TRUE(game->FpsLabel()->Font()->IsLoaded());
    EXPECT_EQ(game->FpsLabel()->Label()->Text(), "FPS : 0");
    render::NullDevice& device = *game->recorder;
    device.ClearRecords();
    game->RunFrames(1);

    const std::vector<render::Record>& records = device.Records();
    // Returns the index of the first record of that kind. An absent kind yields records.size() and
    // so sorts after every present one.
    auto position = [&](RecordKind kind) {
      return std::find_if(records.begin(), records.end(), [&](const render::Record& r) { return r.kind == kind; }) -
             records.begin();
    };
    ASSERT_EQ(records.front().kind, RecordKind::BeginScene) << showFps;
    EXPECT_LT(position(RecordKind::SetViewport), position(RecordKind::Clear));
    const render::Record& clear = records[static_cast<std::size_t>(position(RecordKind::Clear))];
    EXPECT_EQ(clear.key, render::clear::kTarget | render::clear::kZBuffer);
    // The frame clears the target and depth buffer to opaque black.
    EXPECT_EQ(clear.value, 0xFF000000u);
    render::Viewport viewport = device.GetViewport();
    EXPECT_EQ(viewport.width, 800u);
    EXPECT_EQ(viewport.height, 600u);
    EXPECT_LT(position(RecordKind::EndScene), position(RecordKind::Present));

    // The menus draw too; the label's draw is the one of its buffer.
    std::vector<const render::Record*> draws;
    for (const render::Record* draw : device.Draws()) {
      // The menus draw as well, so only draws that use the label's vertex buffer count as the
      // label's.
      if (draw->vertexBuffer && draw->vertexBuffer == game->FpsLabel()->Label()->VertexBuffer()) {
        draws.push_back(draw);
      }
    }
    // One label draw when the label is shown, none when it is hidden.
    ASSERT_EQ(draws.size(), showFps ? 1u : 0u);
    if (showFps) {
      const render::DeviceState& state = *draws[0]->state;
      EXPECT_EQ(state.Get(RenderState::Lighting), 0u);
      EXPECT_EQ(state.Get(RenderState::AlphaBlendEnable), 1u);
      EXPECT_EQ(state.Get<render::Blend>(RenderState::SrcBlend), render::Blend::SrcAlpha);
      EXPECT_EQ(state.Get<render::Blend>(RenderState::DestBlend), render::Blend::InvSrcAlpha);
      EXPECT_EQ(state.Get(RenderState::ZEnable), 0u);
      EXPECT_EQ(state.Get(RenderState::ZWriteEnable), 0u);
      EXPECT_EQ(state.GetTransform(render::TransformType::View), render::Matrix::Identity());
      // The overlay draws unlit and alpha-blended, without depth, under an identity view. Its
      // projection is orthographic over the 1024x768 device with near 1 and far 10, even though
      // the settings ask for 800x600.
      EXPECT_EQ(state.GetTransform(render::TransformType::Projection), render::OrthoLH(1024, 768, 1, 10));
    }
    // The 3D defaults are back once the pass is over.
    EXPECT_EQ(device.State().Get(RenderState::Lighting), 1u);
    EXPECT_EQ(device.State().Get(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.State().Get(RenderState::AlphaBlendEnable), 0u);
  }
}

TEST_F(GameTest, RestoringSetsTheRenderDefaultsFromTheSettings) {
  using render::RenderState;
  using render::TextureStageState;
  struct Case {
    const char* config;
    std::uint32_t specular;
    std::uint32_t mipFilter;
  };
  const Case cases[] = {
      {"SPECULAR:1\nMIPFILTER:2\n", 1, 2},
      {"SPECULAR:0\nMIPFILTER:1\n", 0, 1},
      {"SPECULAR:0\nMIPFILTER:77\n", 0, 2}, // an unknown filter falls back to linear
  };
  for (const Case& c : cases) {
    dir.Write("config.dat", c.config);
    TestGame game(options);
    game.StartWithoutWindow();
    // The hardware pass sets MIPFILTER to what the device filters with
    // (linear here); a value set later is what the next restore uses.
    EXPECT_EQ(game.Settings()->GetInt(SettingId::MIPFILTER), 2);
    int configured = 0;
    // Reads the number after the 10-character "MIPFILTER:" prefix. Every case contains that
    // prefix, so strstr finds it.
    std::sscanf(std::strstr(c.config, "MIPFILTER:") + 10, "%d", &configured);
    game.Settings()->SetInt(SettingId::MIPFILTER, configured);
    game.RestoreDeviceObjects();
    const render::DeviceState& state = game.recorder->State();
    EXPECT_EQ(state.Get(RenderState::SpecularEnable), c.specular) << c.config;
    EXPECT_EQ(state.Get(RenderState::Lighting), 1u);
    EXPECT_EQ(state.Get(RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(state.Get(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(state.Get<render::Blend>(RenderState::SrcBlend), render::Blend::One);
    EXPECT_EQ(state.Get<render::Blend>(RenderState::DestBlend), render::Blend::Zero);
    EXPECT_EQ(state.Get<render::CullMode>(RenderState::CullMode), render::CullMode::CounterClockwise);
    // Every texture stage the device reports gets linear min and mag filters and the mip filter of
    // the case.
    for (std::uint32_t stage = 0; stage < game.recorder->GetCaps().maxTextureBlendStages; ++stage) {
      EXPECT_EQ(state.Get<render::TextureFilter>(stage, TextureStageState::MinFilter), render::TextureFilter::Linear);
      EXPECT_EQ(state.Get<render::TextureFilter>(stage, TextureStageState::MagFilter), render::TextureFilter::Linear);
      EXPECT_EQ(state.Get(stage, TextureStageState::MipFilter), c.mipFilter) << c.config << " stage " << stage;
    }
  }
}

TEST_F(GameTest, AMissingFontLeavesAnEmptyLabelAndFramesGoOn) {
  dir.Write("config.dat", "SHOWFPS:1\n");
  auto game = RunningGame();
  ASSERT_NE(game->FpsLabel(), nullptr);
  // No font files exist in this directory, so the font is not loaded.
  EXPECT_FALSE(game->FpsLabel()->Font()->IsLoaded());
  game->RunFrames(3);
  // Without widths every glyph quad has no width: nothing shows.
  CTextLabel* label = game->FpsLabel()->Label();
  EXPECT_EQ(label->BoxMax().x, label->BoxMin().x);
  const auto& vertices = label->Vertices();
  // Vertices come four per glyph quad. The condition i + 3 < size stops before a partial quad.
  for (std::size_t i = 0; i + 3 < vertices.size(); i += 4) {
    auto [low, high] = std::minmax({vertices[i].x, vertices[i + 1].x, vertices[i + 2].x, vertices[i + 3].x});
    EXPECT_EQ(low, high) << "glyph " << i / 4;
  }
}

TEST_F(GameTest, PrintScreenWithoutAWriterSavesTheFrontBufferAsBmp) {
  auto game = RunningGame();
  game->Send(MessageKind::KeyUp, platform::vk::kSnapshot);
  std::string bmp = dir.Read("SCREENSHOTS/0.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // A 54-byte header plus 4 bytes for each of 1024 * 768 pixels gives 3,145,782 bytes. The picture
  // is the full device size, not a settings resolution.
  EXPECT_EQ(bmp.size(), 54u + 1024u * 768u * 4u);
}

TEST_F(GameTest, RunQuitsThroughTheQuitStateAfterTheFrameLimit) {
  options.maxFrames = 10;
  TestGame game(options);
  game.StartWithoutWindow();
  // With a limit of 10 frames, Run returns 0 after exactly 10 updates, shuts down once and saves
  // the configuration.
  EXPECT_EQ(game.Run(), 0);
  EXPECT_EQ(game.FramesUpdated(), 10);
  EXPECT_EQ(game.Count("ShutdownOnce"), 1u);
  EXPECT_NE(dir.Read("config.dat").find("VERSION:1.21\n"), std::string::npos);
}

TEST_F(GameTest, ThreeFailedFramesInARowCloseTheWindow) {
  TestGame game(options);
  game.StartWithoutWindow();
  game.failUpdates = true;
  EXPECT_EQ(game.Run(), 0);
  // Three failing updates in a row end the run, so Update is logged exactly 3 times.
  EXPECT_EQ(game.Count("Update"), 3u);
  EXPECT_EQ(game.Count("ShutdownOnce"), 1u);
}

TEST_F(GameTest, QueuedMessagesAreHandledBeforeFrames) {
  options.maxFrames = 50;
  TestGame game(options);
  game.StartWithoutWindow();
  // A Close queued before Run is handled before the first frame, so Update never runs.
  game.PostMessage({MessageKind::Close, 0, 0});
  EXPECT_EQ(game.Run(), 0);
  EXPECT_EQ(game.Count("Update"), 0u);
}

TEST_F(GameTest, FullRunHeadlessWithWindowAndSecondCopyEndsQuietly) {
  // An empty clock makes the shared timer use its default clock.
  app::SetGameTimerClock({}); // the real loop on the real clock
  options.headless = true;
  options.maxFrames = 10;
  EXPECT_EQ(app::RunGame(options), 0);
  EXPECT_NE(dir.Read("config.dat").find("VERSION:1.21\n"), std::string::npos);

  // While another copy holds the lock, the game ends at once with 0 and
  // leaves the configuration alone.
  std::remove(dir.File("config.dat").c_str());
  platform::InstanceLock other;
  // While this lock is held in the same directory under the game's instance name, a second RunGame
  // returns 0 at once. It prints no error and writes no configuration.
  ASSERT_EQ(other.Acquire(CDX8App::kInstanceName, dir.Path()), platform::InstanceLock::Outcome::Acquired);
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::RunGame(options), 0);
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  EXPECT_FALSE(platform::FileExists(dir.File("config.dat")));
}

TEST_F(GameTest, RunsWithoutTheSingleCopyGuardWhenNoLockCanBeMade) {
  app::SetGameTimerClock({});
  options.headless = true;
  options.maxFrames = 3;
  // A lock directory that cannot be made does not stop the run; the game still saves its
  // configuration.
  options.lockDirectory = dir.Path() + "no/such/place/";
  EXPECT_EQ(app::RunGame(options), 0);
  EXPECT_NE(dir.Read("config.dat").find("VERSION:1.21\n"), std::string::npos);
}

} // namespace

namespace {

TEST_F(GameTest, TheHardwarePassAndGammaGoThroughTheDevice) {
  dir.Write("config.dat", "GAMMARAMP:200\nSHADOWRESOLUTION:4096\nSCREENWIDTH:1024\nSCREENHEIGHT:768\n");
  auto game = RunningGame();
  ASSERT_NE(game->Hardware(), nullptr);
  EXPECT_TRUE(game->Hardware()->Detected());
  EXPECT_EQ(game->Hardware()->AdapterName(), "STRUMVALE RECORDING DEVICE");
  // The settings were adjusted to the detected device.
  EXPECT_EQ(game->Settings()->GetInt(SettingId::SHADOWRESOLUTION), 1024);
  // Gamma is the device's present-time ramp, from the second rendered
  // frame on.
  const render::GammaRamp ramp = game->recorder->GetGammaRamp();
  // Red and blue are both compared with the ramp that app::GammaRamp builds from the configured
  // 200.
  const auto expected = app::GammaRamp(200);
  EXPECT_EQ(ramp.red, expected);
  EXPECT_EQ(ramp.blue, expected);
}

TEST_F(GameTest, ChangingTheResolutionResizesTheBackBuffer) {
  auto game = RunningGame();
  game->Settings()->SetInt(SettingId::SCREENWIDTH, 800);
  game->Settings()->SetInt(SettingId::SCREENHEIGHT, 600);
  game->log.clear();
  // The resolution change is applied on the next frame: one invalidate and one restore, with the
  // back buffer resized to 800x600.
  game->RunFrames(1);
  EXPECT_EQ(game->recorder->BackBufferWidth(), 800u);
  EXPECT_EQ(game->recorder->BackBufferHeight(), 600u);
  EXPECT_EQ(game->Count("InvalidateDeviceObjects"), 1u);
  EXPECT_EQ(game->Count("RestoreDeviceObjects"), 1u);
  // The next frame draws over the new size.
  game->RunFrames(1);
  // The viewport follows the new size from the frame after the resize.
  EXPECT_EQ(game->recorder->GetViewport().width, 800u);
}

} // namespace
