#pragma once
// A front end on the recording device: settings, a resource manager over a
// temporary data folder holding a small font, a joystick the test sets
// directly, a state queue and a play link that records the hand-off.

#include "base/game_state_queue.h"
#include "frontend/menu.h"
#include "frontend/menu_sounds.h"
#include "frontend/play_link.h"
#include "input/joystick.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "support/fake_joystick.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

#include <map>

namespace test {

class FakePlayLink : public frontend::PlayLink {
public:
  void SetChartPath(const std::string& path) override { chartPath = path; }
  void SetDifficulty(int value) override { difficulty = value; }
  frontend::SongResults Results() const override { return results; }
  std::string LoadError(const std::string& path) const override {
    auto found = errors.find(path);
    return found == errors.end() ? std::string() : found->second;
  }
  std::string chartPath;
  int difficulty = -1;
  frontend::SongResults results;
  std::map<std::string, std::string> errors;
};

class MenuFixture {
public:
  MenuFixture()
      : settings(nullptr, dir.Path(), dir.Path()),
        resources(&settings, dir.Path()),
        joystickState(std::make_shared<FakeJoystickState>()),
        joystick(std::make_unique<FakeJoystickSource>(joystickState)) {
    for (const char* font : {"FONT/font.png", "FONT/handwriting.png", "FONT/newsprint.png"}) {
      WriteSolidPng(dir, font, 256, 0xFFFFFFFFu);
    }
    dir.Write("FONT/font.ini", "[Chars]\n0: 4\n33: 10\n");
    dir.Write("FONT/newsprint.ini", "[Chars]\n0: 4\n33: 10\n");
    context.device = &device;
    context.settings = &settings;
    context.resources = &resources;
    context.states = &states;
    context.joystick = &joystick;
    context.play = &play;
    context.sounds = &sounds;
    states.SetNow(STATE_FRONTEND, 0);
  }

  // One frame of `menu` with `key` pressed (down before, up after).
  static void Press(frontend::CMenu& menu, int key) {
    menu.OnKey(platform::MessageKind::KeyDown, static_cast<std::uint32_t>(key));
    menu.Update(1.0f / 60.0f);
    menu.OnKey(platform::MessageKind::KeyUp, static_cast<std::uint32_t>(key));
  }
  // The state changes queued so far as (state, param) pairs.
  std::vector<std::pair<int, int>> Queued() const {
    std::vector<std::pair<int, int>> out;
    for (const GameStateQueue::Change& change : states.Pending()) out.emplace_back(change.state, change.param);
    return out;
  }
  // One poll of the joystick with button `button` down or not.
  void SetButton(int button, bool down) {
    joystickState->raw.buttons[static_cast<std::size_t>(button)] = down;
    joystick.Poll();
  }

  TempDir dir;
  render::NullDevice device;
  CSettings settings;
  CRefManager resources;
  std::shared_ptr<FakeJoystickState> joystickState;
  CJoystick joystick;
  GameStateQueue states;
  FakePlayLink play;
  frontend::MenuSounds sounds;
  frontend::MenuContext context;
};

} // namespace test
