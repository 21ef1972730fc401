/*
 * Base machinery for every menu: CMenu owns the page's drawables, layers them in Draw2D, and
 * HandleInput turns a left press into a clicked control id. Derived menus pass that id to
 * ReadCommand, act through MoveSelection, PlaySound, Leave or QueueState, and end the frame with
 * ClearFrameInput. Materials and fonts taken through Image and Font are recorded, and the
 * destructor releases them.
 */
#include "frontend/menu.h"

#include "base/game_state_queue.h"
#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"
#include "input/actions.h"
#include "input/joystick.h"
#include "render/font.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "settings/settings.h"

namespace frontend {

void MenuFont::Load(render::Device& device, CRefManager& resources, const char* image, const char* alpha,
                    const char* metrics) {
  material = resources.GetImageMaterial(device, image, alpha);
  font = resources.GetFont(metrics);
}

void MenuFont::Release(CRefManager& resources) {
  if (material) resources.Release(material);
  if (font) resources.Release(font);
  // Nulled so that a second Release gives nothing back twice.
  material = nullptr;
  font = nullptr;
}

CMenu::CMenu(const MenuContext& context) : context_(context) {}

// The drawables go first because they were built with the materials released below. Without a
// resource manager, Image and Font took nothing, so there is nothing to release.
CMenu::~CMenu() {
  popups_.clear();
  labels_.clear();
  legends_.clear();
  sprites_.clear();
  controls_.clear();
  if (!context_.resources) return;
  for (CMaterial* material : materials_) context_.resources->Release(material);
  for (MenuFont& font : fonts_) font.Release(*context_.resources);
}

// Drops input left over from the previous menu so that it cannot act on this one.
void CMenu::OnEnter() {
  keyboard_.ClearAll();
  mouse_.Reset();
}

void CMenu::Update(float dt) { HandleInput(); }

void CMenu::Draw2D() {
  render::Device& device = *context_.device;
  // Backgrounds first, so the items drawn as controls lie on them.
  for (auto& sprite : sprites_) sprite->Draw(device);
  for (auto& control : controls_) control->Draw(device);
  for (auto& legend : legends_) legend->Draw(device);
  for (auto& label : labels_) label->Draw(device);
  // Pop-ups come last, so an open list covers the page; closed ones stay in popups_ but are
  // skipped.
  for (PopupList& popup : popups_) {
    if (!popup.open) continue;
    for (auto& item : popup.items) item->Draw(device);
  }
}

void CMenu::OnKey(platform::MessageKind message, std::uint32_t key) { keyboard_.OnMessage(message, key); }

// lParam packs x in the low 16 bits and y above them: 0x012C0064 gives x 100, y 300. Wheel
// messages leave the cursor where it was.
void CMenu::OnMouse(const platform::Message& message) {
  mouse_.OnMessage(message.kind, message.wParam);
  if (platform::IsMouseMessage(message.kind) && message.kind != platform::MessageKind::MouseWheel) {
    mouse_.SetCursor(static_cast<int>(message.lParam & 0xFFFFu), static_cast<int>(message.lParam >> 16));
  }
}

// The cursor is rescaled to the 1024 x 768 virtual screen on every call, so highlights and hits
// follow the window size. Only a left press is hit-tested: open pop-ups first, then controls, then
// legends.
int CMenu::HandleInput() {
  if (context_.settings) {
    mouse_.ScaleCursor(context_.settings->GetInt(SettingId::SCREENWIDTH),
                       context_.settings->GetInt(SettingId::SCREENHEIGHT), 1024, 768);
  }
  float x = static_cast<float>(mouse_.VirtualX());
  float y = static_cast<float>(mouse_.VirtualY());
  for (auto& control : controls_) control->SetHighlight(x, y);
  if (!mouse_.IsPressed(CMouseState::kLeft)) return kNoControl;

  bool anyOpen = false;
  // A hit item closes its list and wins. A press inside an open list but on no item is swallowed
  // and leaves the list open. A press outside falls through to later lists and then to the page.
  for (PopupList& popup : popups_) {
    if (!popup.open) continue;
    anyOpen = true;
    for (auto& item : popup.items) {
      if (int id = item->HitTest(x, y); id != kNoControl) {
        popup.open = false;
        return id;
      }
    }
    const overlay::Rect& r = popup.rect;
    if (x > r.left && x < r.right && y > r.top && y < r.bottom) return kNoControl;
  }
  for (const auto* list : {&controls_, &legends_}) {
    for (auto& control : *list) {
      if (int id = control->HitTest(x, y); id != kNoControl) {
        for (PopupList& popup : popups_) popup.open = false;
        return id;
      }
    }
  }
  // A press that hit nothing closes any open list.
  if (anyOpen) {
    for (PopupList& popup : popups_) popup.open = false;
  }
  return kNoControl;
}

// The order of the tests settles ties: Enter and Escape in the same frame give kConfirm. Joystick
// actions count only when both the joystick and the settings are present.
MenuCommand CMenu::ReadCommand(int clicked) const {
  auto pressed = [&](int action) {
    return context_.joystick && context_.settings &&
           input::IsActionPressed(*context_.joystick, *context_.settings, action);
  };
  if (clicked == kConfirmControl || keyboard_.IsKeyPressed(input::kKeyEnter) || pressed(ACTION_GREEN)) {
    return MenuCommand::kConfirm;
  }
  if (clicked == kBackControl || keyboard_.IsKeyPressed(input::kKeyEscape) || pressed(ACTION_RED)) {
    return MenuCommand::kBack;
  }
  if (keyboard_.IsKeyPressed(input::kKeyDown) || pressed(ACTION_STRUM_DOWN)) return MenuCommand::kDown;
  if (keyboard_.IsKeyPressed(input::kKeyUp) || pressed(ACTION_STRUM_UP)) return MenuCommand::kUp;
  return MenuCommand::kNone;
}

// Clamps to 0..last: selection 4 with last 4 and kDown stays 4 and returns false. The max with 0
// keeps an empty list (last -1) at 0. Other commands return false without touching the selection
// or the redraw flag.
bool CMenu::MoveSelection(MenuCommand command, int last) {
  int wanted = selection_;
  if (command == MenuCommand::kDown) wanted = std::min(selection_ + 1, last);
  if (command == MenuCommand::kUp) wanted = std::max(selection_ - 1, 0);
  wanted = std::max(wanted, 0);
  if (command != MenuCommand::kDown && command != MenuCommand::kUp) return false;
  PlaySound(static_cast<int>(MenuSound::kMove));
  redraw_ = true;
  bool moved = wanted != selection_;
  selection_ = wanted;
  return moved;
}

void CMenu::PlaySound(int sound) const {
  if (context_.sounds) context_.sounds->Play(static_cast<MenuSound>(sound));
}

void CMenu::Leave(int menu) const {
  if (context_.states) context_.states->Leave(menu, 0.0f);
}

void CMenu::QueueState(int state) const {
  if (context_.states) context_.states->Queue(state, 0.0f);
}

void CMenu::ClearFrameInput() {
  keyboard_.ClearPressed();
  mouse_.ClearPressed();
}

// Each legend's row comes from its enum value: kBack (1) cuts pixels 44 to 88 of the 512-high
// picture. The navigate legend gets kNoControl, so it draws but never clicks.
void CMenu::AddLegends(Legend confirm, Legend back, bool withNavigate) {
  CMaterial* material = Image(art::kButtons, art::kButtonsAlpha);
  auto legend = [&](Legend which, float x, int id) {
    if (which == Legend::kNone) return;
    overlay::TexRect rect = LegendRect(which);
    auto button = std::make_unique<CButton>(*context_.device, material, kLegendWidth, kLegendHeight, rect, rect,
                                            CSprite::kAnchorTopLeft, id, false);
    button->SetPosition(x, kLegendY);
    legends_.push_back(std::move(button));
  };
  legend(confirm, 20.0f, kConfirmControl);
  if (withNavigate) legend(Legend::kNavigate, 200.0f, kNoControl);
  legend(back, 800.0f, kBackControl);
}

CSprite* CMenu::AddSprite(CMaterial* material, float x, float y, float width, float height, overlay::TexRect rect,
                          int anchor) {
  auto sprite = std::make_unique<CSprite>(*context_.device, material, width, height, rect, anchor);
  sprite->SetPosition(x, y);
  sprites_.push_back(std::move(sprite));
  return sprites_.back().get();
}

CTextLabel* CMenu::AddLabel(const MenuFont& font, const std::string& text, float x, float y, float size, int alignment,
                            bool highlighted) {
  labels_.push_back(std::make_unique<CTextLabel>(*context_.device, font.material, font.font, text, x, y, size,
                                                 alignment, highlighted));
  return labels_.back().get();
}

CMaterial* CMenu::Image(const char* colour, const char* alpha) {
  if (!context_.resources || !context_.device) return nullptr;
  CMaterial* material = context_.resources->GetImageMaterial(*context_.device, colour, alpha);
  if (material) materials_.push_back(material);
  return material;
}

// The copy kept in fonts_ is the one the destructor releases, so callers must not Release theirs.
// Without a manager or device, both pointers stay null.
MenuFont CMenu::Font(const char* image, const char* alpha, const char* metrics) {
  MenuFont font;
  if (!context_.resources || !context_.device) return font;
  font.Load(*context_.device, *context_.resources, image, alpha, metrics);
  fonts_.push_back(font);
  return font;
}

} // namespace frontend
