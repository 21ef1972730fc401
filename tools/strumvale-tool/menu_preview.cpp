// strumvale-tool menu-preview DATA_DIR OUT_PREFIX: composes the front-end
// screens and the pause panel from a data directory's pictures and fonts
// with the game's own sprites and text labels (the cuts and positions the
// menus use) and writes OUT_PREFIX-main.png, -difficulty.png, -setlist.png,
// -results.png and -pause.png. A check of the default content.

#include "command.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offscreen_device.h"
#include "overlay/sprite.h"
#include "overlay/text_label.h"
#include "render/font.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "render/material.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"

namespace tool {
namespace {

// Size of the offscreen target, also written into the settings as the screen size before any
// resource is loaded.
constexpr unsigned kWidth = 1024, kHeight = 768;

// Borrows the device and resource manager for one screen. Every material and font fetched through
// it is recorded so the destructor can release each reference before the next screen starts.
struct Screen {
  render::Device& device;
  CRefManager& resources;
  std::vector<CMaterial*> materials;
  std::vector<CFont*> fonts;

  CMaterial* Image(const std::string& colour, const std::string& alpha) {
    CMaterial* m = resources.GetImageMaterial(device, colour, alpha);
    materials.push_back(m);
    return m;
  }
  // The spacing and line height are set on every fetch, so a font fetched twice has the same
  // values both times.
  CFont* Font(const std::string& file) {
    CFont* f = resources.GetFont(file);
    f->SetLetterSpacing(-4);
    f->SetExtraSpacing(4);
    f->SetLineHeight(48);
    fonts.push_back(f);
    return f;
  }
  // Each sprite is built, placed, drawn at once and then dropped; nothing is kept between calls.
  void Sprite(CMaterial* m, float w, float h, overlay::TexRect rect, float x, float y, int anchor) {
    CSprite sprite(device, m, w, h, rect, anchor);
    sprite.SetPosition(x, y);
    sprite.Draw(device);
  }
  void Label(CMaterial* m, CFont* f, const std::string& text, float x, float y, float size, int align,
             bool alternate = false, float rotation = 0) {
    CTextLabel label(device, m, f, text, x, y, size, align, alternate);
    label.SetRotation(rotation);
    label.Draw(device);
  }
  // Each cell picks a 44-pixel row of a 512-pixel-tall button sheet, using the left 165 of 256
  // columns. Cell 2, for example, gives v from 88/512 = 0.171875 to 132/512 = 0.2578125. xs must
  // be at least as long as cells, and every legend is drawn with its top at y 700.
  void Legends(const std::vector<int>& cells, const std::vector<float>& xs) {
    CMaterial* buttons = Image("MENUS/buttons.png", "MENUS/buttonsa.png");
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const float top = 44.0f * float(cells[i]) / 512.0f;
      Sprite(buttons, 165, 44, {0, top, 165.0f / 256.0f, top + 44.0f / 512.0f}, xs[i], 700, CSprite::kAnchorTopLeft);
    }
  }
  // Materials are released before fonts; the screen owns only these references, not the resources.
  ~Screen() {
    for (CMaterial* m : materials) resources.Release(m);
    for (CFont* f : fonts) resources.Release(f);
  }
};

// The 800 x 600 background is centred on the 1024 x 768 target. Text row i is cut from v =
// rows[i]/256 to (rows[i] + heights[i])/256, so row 2 runs from 0.28125 to 0.41015625. Only row 1
// is taken from the right half of the sheet, u 0.5 to 1.
void MainMenu(Screen& s) {
  s.Sprite(s.Image("MENUS/mainmenu.png", "MENUS/mainmenua.png"), 800, 600, {0, 0, 1, 1}, 512, 384,
           CSprite::kAnchorCentre);
  CMaterial* text = s.Image("MENUS/mainmenutext.png", "MENUS/mainmenutexta.png");
  const float ys[5] = {425, 465, 500, 535, 570};
  const float rows[5] = {0, 38, 72, 105, 136};
  const float heights[5] = {38, 34, 33, 31, 35};
  for (int i = 0; i < 5; ++i) {
    const float left = i == 1 ? 0.5f : 0.0f;
    s.Sprite(text, 256, heights[i], {left, rows[i] / 256, left + 0.5f, (rows[i] + heights[i]) / 256}, 512, ys[i],
             CSprite::kAnchorCentre);
  }
  s.Legends({0, 2}, {20, 800});
}

// Four 23-pixel rows are cut from a 128-pixel-tall sheet, with row 2 from the right half. Row 1,
// for example, runs from v 23/128 = 0.1796875 to 46/128 = 0.359375. Rows step 50, 50 and 40 pixels
// right and 25 down each.
void Difficulty(Screen& s) {
  s.Sprite(s.Image("MENUS/difficulty.png", "MENUS/difficultya.png"), 800, 600, {0, 0, 1, 1}, 512, 384,
           CSprite::kAnchorCentre);
  CMaterial* text = s.Image("MENUS/difficultytext.png", "MENUS/difficultytexta.png");
  const float xs[4] = {420, 470, 520, 560};
  const float ys[4] = {445, 470, 495, 520};
  for (int i = 0; i < 4; ++i) {
    const float left = i == 2 ? 0.5f : 0.0f;
    s.Sprite(text, 256, 23, {left, 23.0f * float(i) / 128, left + 0.5f, 23.0f * float(i + 1) / 128}, xs[i], ys[i],
             CSprite::kAnchorCentre);
  }
  s.Legends({0, 1, 2}, {20, 200, 800});
}

// A selection of 3 scrolls both 1536-pixel halves up 150 pixels, putting the top half at y -150
// and the bottom at 1386. Labels start 256 below the top, at y 106. Each tier heading is followed
// by 80 pixels and each song by 40. The song counter runs across tiers, so song 3, "Neon Alley",
// lands at y 386 and is the only one drawn with the alternate flag.
void SetList(Screen& s) {
  const int selection = 3;
  const float top = -50.0f * selection;
  s.Sprite(s.Image("MENUS/setlisttop.png", "MENUS/setlisttopa.png"), 768, 1536, {0, 0, 1, 1}, 128, top,
           CSprite::kAnchorTopLeft);
  s.Sprite(s.Image("MENUS/setlistbottom.png", "MENUS/setlistbottoma.png"), 768, 1536, {0, 0, 1, 1}, 128, top + 1536,
           CSprite::kAnchorTopLeft);
  CMaterial* hand = s.Image("FONT/handwriting.png", "FONT/handwritinga.png");
  CFont* widths = s.Font("FONT/font.ini");
  const std::vector<std::pair<std::string, std::vector<std::string>>> tiers = {
      {"Warm-Up Acts", {"Open Strings", "Garage Days", "First Gig"}},
      {"Club Circuit", {"Neon Alley", "Feedback Loop", "Midnight Drive"}},
      {"Arena Legends", {"Thunder Valley", "Encore!"}}};
  float y = top + 256;
  int song = 0;
  for (std::size_t t = 0; t < tiers.size(); ++t) {
    s.Label(hand, widths, std::to_string(t + 1) + ". " + tiers[t].first, 250, y, 0.75f, CTextLabel::kLeft);
    y += 80;
    for (const std::string& name : tiers[t].second) {
      s.Label(hand, widths, name, 300, y, 0.6f, CTextLabel::kLeft, song == selection);
      y += 40;
      ++song;
    }
  }
  s.Legends({0, 1, 2}, {20, 200, 800});
}

// Every label on this screen goes through the lambda, which passes a rotation of 5 to SetRotation
// and never uses the alternate flag.
void Results(Screen& s) {
  s.Sprite(s.Image("MENUS/results.png", "MENUS/resultsa.png"), 1024, 768, {0, 0, 1, 1}, 512, 384,
           CSprite::kAnchorCentre);
  CMaterial* news = s.Image("FONT/newsprint.png", "FONT/newsprinta.png");
  CFont* widths = s.Font("FONT/newsprint.ini");
  auto label = [&](const std::string& text, float x, float y, float size, int align) {
    s.Label(news, widths, text, x, y, size, align, false, 5);
  };
  label("Community upset over\nloud music, parties", 488, 200, 1.0f, CTextLabel::kCentre);
  label("Thunder Valley", 157, 188, 0.5f, CTextLabel::kLeft);
  label("EXPERT", 835, 122, 0.5f, CTextLabel::kRight);
  label("REVIEW", 267, 358, 0.5f, CTextLabel::kCentre);
  label("***^^", 241, 378, 0.6f, CTextLabel::kCentre);
  label("SCORE", 748, 315, 0.5f, CTextLabel::kCentre);
  label("128450", 748, 335, 0.8f, CTextLabel::kCentre);
  label("212 Note Streak!", 528, 600, 0.5f, CTextLabel::kCentre);
  label("Notes\nHit", 805, 608, 0.4f, CTextLabel::kLeft);
  label("94%", 685, 608, 0.9f, CTextLabel::kLeft);
  s.Legends({3}, {20});
}

// The three items sit at y 330, 390 and 450. Only item 1, RESTART SONG, is drawn with the
// alternate flag.
void Pause(Screen& s) {
  s.Sprite(s.Image("MENUS/pausemenu.png", "MENUS/pausemenua.png"), 512, 512, {0, 0, 1, 1}, 512, 384,
           CSprite::kAnchorCentre);
  CMaterial* font = s.Image("FONT/font.png", "FONT/fonta.png");
  CFont* widths = s.Font("FONT/font.ini");
  const char* items[3] = {"RESUME SONG", "RESTART SONG", "QUIT"};
  for (int i = 0; i < 3; ++i) s.Label(font, widths, items[i], 512, 330.0f + 60 * i, 0.75f, CTextLabel::kCentre, i == 1);
  CMaterial* arial = s.Image("FONT/arial.png", "FONT/ariala.png");
  CFont* arialWidths = s.Font("FONT/arial.ini");
  s.Label(arial, arialWidths, "THUNDER VALLEY", 20, 20, 0.5f, CTextLabel::kLeft);
  s.Label(arial, arialWidths, "AS MADE FAMOUS BY", 20, 50, 0.25f, CTextLabel::kLeft);
  s.Label(arial, arialWidths, "THE STRUMVALE BAND", 20, 60, 0.5f, CTextLabel::kLeft);
  s.Label(font, widths, "Star Power Ready!", 512, 110, 1.0f, CTextLabel::kCentre, false, -6);
  s.Sprite(s.Image("IMAGES/yourock.png", "IMAGES/yourocka.png"), 256, 256, {0, 0, 1, 1}, 150, 600,
           CSprite::kAnchorCentre);
}

// The back buffer is read, each pixel's top byte is set by the OR so the picture is opaque, and
// the pixel is packed into a one-level X8R8G8B8 image at 4 bytes per pixel before saving. A failed
// read or a failed image creation returns false before anything is written.
bool Save(render::Device& device, const std::string& path) {
  render::PixelImage pixels;
  render::Image image;
  if (!device.ReadBackBuffer(pixels) ||
      !render::CreateImage(pixels.width, pixels.height, render::PixelFormat::X8R8G8B8, 1, 1, image))
    return false;
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i)
    render::PackArgb(image.format, pixels.pixels[i] | 0xFF000000u, image.Level(0).data() + i * 4);
  return render::SaveImageFile(path, image);
}

// Expects exactly DATA_DIR and OUT_PREFIX. A slash is appended to a non-empty directory so
// relative asset paths join onto it, while an empty directory stays empty.
int RunMenuPreview(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: strumvale-tool menu-preview DATA_DIR OUT_PREFIX\n");
    return 2;
  }
  std::string dir = args[0];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "menu-preview");
  // CreateOffscreenDevice has already printed the reason.
  if (!offscreen.device) return 1;
  std::unique_ptr<render::Device>& device = offscreen.device;
  CSettings settings(nullptr, dir, dir);
  settings.SetInt(SettingId::SCREENWIDTH, int(kWidth));
  settings.SetInt(SettingId::SCREENHEIGHT, int(kHeight));
  CRefManager resources(&settings, dir);
  // Screens are drawn and saved in this order. Each name becomes the suffix of its file: a prefix
  // of "out/menu" gives "out/menu-main.png".
  const std::pair<const char*, std::function<void(Screen&)>> screens[] = {
      {"main", MainMenu}, {"difficulty", Difficulty}, {"setlist", SetList}, {"results", Results}, {"pause", Pause}};
  int result = 0;
  // The viewport and clear are set again for each screen, so one screen's drawing does not carry
  // over into the next picture.
  for (const auto& [name, draw] : screens) {
    device->SetViewport({0, 0, kWidth, kHeight, 0, 1});
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF2A3440u, 1, 0);
    device->BeginScene();
    render::BeginOverlayPass(*device);
    {
      // The inner scope ends the Screen, releasing its materials and fonts, before the overlay
      // pass and scene are closed.
      Screen screen{*device, resources, {}, {}};
      draw(screen);
    }
    render::EndOverlayPass(*device);
    device->EndScene();
    const std::string out = args[1] + "-" + name + ".png";
    // A failed write is reported and the remaining screens are still drawn; the command then
    // returns 1.
    if (!Save(*device, out)) {
      std::fprintf(stderr, "menu-preview: cannot write %s\n", out.c_str());
      result = 1;
    }
  }
  return result;
}

CommandRegistrar menuPreview({"menu-preview",
                              "menu-preview DATA_DIR OUT_PREFIX   compose the menus and pause panel from a data "
                              "directory",
                              RunMenuPreview});

} // namespace
} // namespace tool
