#pragma once
// CMenu: the base of every front-end menu. A page of clickable controls,
// sprites, text labels and pop-up lists on the 1024 x 768 virtual screen,
// with the keyboard and mouse states the window messages feed while the menu
// is current.

#include "frontend/menu_art.h"
#include "input/keyboard_state.h"
#include "input/mouse_state.h"
#include "overlay/sprite.h"
#include "overlay/text_label.h"
#include "platform/messages.h"

#include <memory>
#include <string>
#include <vector>

class CFont;
class CJoystick;
class CMaterial;
class CRefManager;
class CSettings;
class GameStateQueue;

namespace render {
class Device;
}

namespace frontend {

class MenuSounds;
class MenuSystem;
class PlayLink;

// What every menu works with; owned elsewhere.
struct MenuContext {
  render::Device* device = nullptr;
  CSettings* settings = nullptr;
  CRefManager* resources = nullptr;
  GameStateQueue* states = nullptr;
  MenuSystem* menus = nullptr;
  CJoystick* joystick = nullptr; // null: keyboard and mouse only
  PlayLink* play = nullptr;
  MenuSounds* sounds = nullptr;
};

// A font picture with its metrics, both shared through the resource manager.
struct MenuFont {
  CMaterial* material = nullptr;
  CFont* font = nullptr;
  void Load(render::Device& device, CRefManager& resources, const char* image, const char* alpha, const char* metrics);
  void Release(CRefManager& resources);
};

// An open pop-up list: a rectangle that swallows clicks and items that
// answer them with their ids.
struct PopupList {
  overlay::Rect rect;
  std::vector<std::unique_ptr<CButton>> items;
  bool open = true;
};

// What one frame's input asks a menu to do, tested in this order.
enum class MenuCommand : int {
  kNone,
  kConfirm,
  kBack,
  kDown,
  kUp
};

class CMenu {
public:
  static constexpr int kNoControl = -1;
  // Ids of the legend buttons along the bottom.
  static constexpr int kConfirmControl = 1000;
  static constexpr int kBackControl = 1001;

  explicit CMenu(const MenuContext& context);
  virtual ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  // Clears the keyboard and mouse states.
  virtual void OnEnter();
  virtual void OnExit() {}
  // Builds the labels that depend on state; Hide removes them.
  virtual void Show() {}
  virtual void Hide() {}
  // Once, when the menu system is built.
  virtual void LoadAssets() {}
  // Mouse update and click handling; the menus run their HandleInput and
  // then clear the pressed flags.
  virtual void Update(float dt);
  virtual void Draw3D() {}
  // Sprites (the backgrounds), controls, legends, labels, pop-ups, in this
  // order.
  virtual void Draw2D();
  virtual void OnKey(platform::MessageKind message, std::uint32_t key);
  // Mouse buttons and wheel feed the mouse state; a move (or any message
  // carrying a position) places the cursor at lParam's client pixels.
  virtual void OnMouse(const platform::Message& message);
  virtual void RestoreDeviceObjects() {}
  virtual bool ShowsBackdrop() const { return true; }
  // Click handling: the id of the clicked control, or -1.
  virtual int HandleInput();
  // Leaving without completing (window closed, game quit): undo what must
  // not be kept. Nothing by default.
  virtual void Abandon() {}

  int Selection() const { return selection_; }
  bool NeedsRedraw() const { return redraw_; }
  CKeyboardState& Keyboard() { return keyboard_; }
  CMouseState& Mouse() { return mouse_; }
  const std::vector<std::unique_ptr<CButton>>& Controls() const { return controls_; }
  const std::vector<std::unique_ptr<CSprite>>& Sprites() const { return sprites_; }
  const std::vector<std::unique_ptr<CButton>>& Legends() const { return legends_; }
  const std::vector<std::unique_ptr<CTextLabel>>& Labels() const { return labels_; }
  std::vector<PopupList>& Popups() { return popups_; }

protected:
  // The frame's menu command: confirm (Enter or "Green Fret"), back (Escape
  // or "Red Fret"), down (Down arrow, "Strum Down" or its axis), up (Up
  // arrow, "Strum Up" or its axis); the legend buttons click as confirm and
  // back.
  MenuCommand ReadCommand(int clicked) const;
  // Moves the selection within 0..last; plays the move sound and sets the
  // redraw flag when it moved. False when it stayed.
  bool MoveSelection(MenuCommand command, int last);
  void PlaySound(int sound) const;
  void Leave(int menu) const;
  void QueueState(int state) const;
  // Ends the frame: the pressed flags and the mouse's per-frame state.
  void ClearFrameInput();
  // The legends along the bottom (kNone: left out): the confirming one at
  // x 20, the going-back one at x 800 and, with `withNavigate`, the strum bar
  // at x 200. They click as confirm and back, and draw over the sprites.
  void AddLegends(Legend confirm, Legend back, bool withNavigate);
  CSprite* AddSprite(CMaterial* material, float x, float y, float width, float height, overlay::TexRect rect,
                     int anchor = CSprite::kAnchorCentre);
  CTextLabel* AddLabel(const MenuFont& font, const std::string& text, float x, float y, float size, int alignment,
                       bool highlighted = false);
  // Takes a material or font from the manager and keeps it until the menu
  // goes.
  CMaterial* Image(const char* colour, const char* alpha);
  MenuFont Font(const char* image, const char* alpha, const char* metrics);

  MenuContext context_;
  CKeyboardState keyboard_;
  CMouseState mouse_;
  std::vector<std::unique_ptr<CButton>> controls_;
  std::vector<std::unique_ptr<CButton>> legends_;
  std::vector<std::unique_ptr<CSprite>> sprites_;
  std::vector<std::unique_ptr<CTextLabel>> labels_;
  std::vector<PopupList> popups_;
  int selection_ = 0;
  bool redraw_ = true;

private:
  std::vector<CMaterial*> materials_;
  std::vector<MenuFont> fonts_;
};

} // namespace frontend
