// strumvale-tool render-test --2d OUT.png: draws the 2D overlay pieces on the
// 1024 x 768 virtual screen with the OpenGL device and writes the picture.
// Everything it shows (images, a bitmap font and its width file) is made
// here in a temporary directory.

#include "command.h"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "offscreen_device.h"
#include "overlay/sprite.h"
#include "overlay/text_label.h"
#include "platform/file_system.h"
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

// Used both for the offscreen device and for the SCREENWIDTH and SCREENHEIGHT settings, so the
// overlay's virtual screen and the picture that is read back have the same size.
constexpr std::uint32_t kWidth = 1024, kHeight = 768;

// A 5 x 7 pixel font of the characters the test draws.
const std::map<char, const char*>& Glyphs() {
  // Each string is seven rows of five characters, read row by row, with '#' marking an inked
  // pixel; WriteFont reads it as glyph[row * 5 + column]. The map is built once, on the first
  // call.
  static const std::map<char, const char*> glyphs = {
      {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
      {'C', ".####.#...#....#....#.....#....####"}, {'D', "####.#...##...##...##...##...#####."},
      {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
      {'G', ".#####....#....#.####...##...#.###."}, {'H', "#...##...##...#######...##...##...#"},
      {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
      {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
      {'M', "#...###.###.#.##...##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
      {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
      {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
      {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
      {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
      {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
      {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
      {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
      {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
      {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
      {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
      {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
      {':', "......##...##.........##...##......"}, {'.', "..........................##...##.."},
      {'-', "...............###................."}, {'!', "..#....#....#....#....#.........#.."},
      {'?', ".###.#...#....#...#...#.........#.."}, {',', ".....................##...##..#...."},
      {'%', "##...##..#...#...#...#...#..##...##"}, {'+', ".......#....#..#####..#....#......."},
      {'/', ".........#...#...#...#...#........."}, {'\'', "..#....#...#......................"},
  };
  // Returns the one static map, so every lookup searches the same table.
  return glyphs;
}

// Lower-case letters fold to upper case, so 'q' draws the 'Q' glyph. A character missing from the
// table gives nullptr, and WriteFont then leaves that cell without a glyph.
const char* GlyphFor(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  auto found = Glyphs().find(c);
  return found == Glyphs().end() ? nullptr : found->second;
}

// The font picture (white glyphs, orange in the second style), its alpha
// image and the width file: cells of 16 texels, glyph pixels 2 x 2 texels.
void WriteFont(const std::string& dir) {
  // The colour and alpha pictures are kept as separate 256 x 256 images; RunRenderTest2d later
  // loads them as a pair through GetImageMaterial.
  render::Image colour, alpha;
  render::CreateImage(256, 256, render::PixelFormat::X8R8G8B8, 1, 1, colour);
  render::CreateImage(256, 256, render::PixelFormat::X8R8G8B8, 1, 1, alpha);
  // Writes one texel with a fixed stride of 256 texels of 4 bytes, so it only suits the 256-wide
  // images here. For example, (x 3, y 1) lands at byte (256 + 3) * 4 = 1036.
  auto put = [](render::Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t argb) {
    render::PackArgb(image.format, argb, image.Level(0).data() + (std::size_t(y) * 256 + x) * 4);
  };
  // Collects one "cell: width" line under the [Chars] heading for each cell that gets a width.
  std::string widths = "[Chars]\n";
  // The 256 cells sit on a 16 x 16 grid. Cells 0..127 and 128..255 both cover codes 32..159, and
  // only codes below 128 can have a glyph. For example, cell 33 is code 65 in the first style and
  // cell 161 is code 65 in the second style.
  for (int cell = 0; cell < 256; ++cell) {
    const int code = (cell % 128) + 32;
    const bool second = cell >= 128;
    const char* glyph = code < 128 ? GlyphFor(static_cast<char>(code)) : nullptr;
    // The colour picture is filled with ink across the whole cell, so a glyph's shape comes only
    // from the alpha image.
    const std::uint32_t ink = second ? 0xFFFFA020u : 0xFFFFFFFFu;
    // Cell origin in texels: cell 33 is column 1, row 2, so it starts at (16, 32).
    const std::uint32_t cx = std::uint32_t(cell % 16) * 16, cy = std::uint32_t(cell / 16) * 16;
    for (std::uint32_t y = 0; y < 16; ++y)
      for (std::uint32_t x = 0; x < 16; ++x) put(colour, cx + x, cy + y, ink);
    if (glyph) {
      for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column) {
          if (glyph[row * 5 + column] != '#') continue;
          // The second style leans: rows shift right towards the top.
          const std::uint32_t lean = second ? std::uint32_t(6 - row) / 3 : 0;
          // Each glyph pixel becomes a 2 x 2 texel block, inset 3 texels from the left and 1 from
          // the top. A glyph therefore spans x 3..12 (up to 14 with the lean) and y 1..14, inside
          // its 16-texel cell.
          for (std::uint32_t dy = 0; dy < 2; ++dy)
            for (std::uint32_t dx = 0; dx < 2; ++dx)
              put(alpha, cx + 3 + lean + std::uint32_t(column) * 2 + dx, cy + 1 + std::uint32_t(row) * 2 + dy,
                  0xFFFFFFFFu);
        }
      // Cells that have a glyph get width 12.
      widths += std::to_string(cell) + ": 12\n";
    } else if (code == 32) {
      widths += std::to_string(cell) + ": 8\n";
    }
  }
  // The FONT folder must exist before the two images and the width file are saved into it.
  platform::CreateDirectories(dir + "FONT");
  SaveImageFile(dir + "FONT/test.png", colour);
  SaveImageFile(dir + "FONT/testa.png", alpha);
  // If the file cannot be opened, the function returns without the width file and prints nothing;
  // GetFont later reads FONT/test.ini from this folder.
  std::FILE* file = std::fopen((dir + "FONT/test.ini").c_str(), "wb");
  if (file) {
    std::fwrite(widths.data(), 1, widths.size(), file);
    std::fclose(file);
  }
}

// A picture, its alpha image, and a two-state button image (normal on top,
// highlighted below).
void WriteImages(const std::string& dir) {
  // The picture's alpha is a separate grey image. The button is A8R8G8B8 and carries its alpha in
  // its own pixels, so it is loaded with no alpha file.
  render::Image picture, pictureAlpha, button;
  render::CreateImage(128, 128, render::PixelFormat::X8R8G8B8, 1, 1, picture);
  render::CreateImage(128, 128, render::PixelFormat::X8R8G8B8, 1, 1, pictureAlpha);
  render::CreateImage(128, 64, render::PixelFormat::A8R8G8B8, 1, 1, button);
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 128; ++x) {
      // Red grows with x and green with y, reaching 254 at 127. Blue alternates between 255 and 64
      // on a 16-texel checkerboard. For example, x 20, y 5 gives r 40, g 10, and 1 + 0 = 1 is odd,
      // so blue is 255.
      const std::uint8_t r = std::uint8_t(x * 2), g = std::uint8_t(y * 2), b = ((x / 16 + y / 16) % 2) ? 255 : 64;
      render::PackArgb(picture.format, render::MakeArgb(255, r, g, b), picture.Level(0).data() + (y * 128 + x) * 4);
      // A disc: opaque in the middle, fading out at the rim.
      const float dx = float(x) - 63.5f, dy = float(y) - 63.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Fully opaque within radius 48, clear beyond 64, and linear in between. For example, d = 56
      // gives 255 * 8 / 16 = 127.5, which truncates to 127. The value is stored as grey in r, g
      // and b.
      const std::uint8_t a = d < 48 ? 255 : d > 64 ? 0 : std::uint8_t(255 * (64 - d) / 16);
      render::PackArgb(pictureAlpha.format, render::MakeArgb(255, a, a, a),
                       pictureAlpha.Level(0).data() + (y * 128 + x) * 4);
    }
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 128; ++x) {
      // Rows 0..31 are the normal state and rows 32..63 the highlighted state, matching the
      // CButton texture rectangles {0, 0, 1, 0.5} and {0, 0.5, 1, 1} in DrawScene.
      const bool top = y < 32;
      // y % 32 gives each half its own 3-texel white frame. For example, y 33 gives 1 (border), y
      // 60 gives 28 (fill) and y 61 gives 29 (border).
      const bool border = x < 3 || x > 124 || (y % 32) < 3 || (y % 32) > 28;
      // The normal fill has alpha 0xC0 and the highlighted fill 0xE0, so the highlighted half is
      // more opaque.
      const std::uint32_t argb = border ? 0xFFFFFFFFu : top ? 0xC0306030u : 0xE040C040u;
      render::PackArgb(button.format, argb, button.Level(0).data() + (y * 128 + x) * 4);
    }
  SaveImageFile(dir + "picture.png", picture);
  SaveImageFile(dir + "picturea.png", pictureAlpha);
  SaveImageFile(dir + "button.png", button);
}

// Carries what DrawScene and its label helper need. The font material and width data are loaded
// and owned by RunRenderTest2d, not by DrawScene.
struct Scene {
  render::Device& device;
  CRefManager& resources;
  CSettings& settings;
  CMaterial* font;
  CFont* widths;
};

// Renders the off-screen capture first, then the main picture. The capture's texture is reused by
// a sprite and by the band overlay. Only the two materials fetched here are released at the end.
void DrawScene(Scene& s) {
  render::Device& device = s.device;
  CMaterial* picture = s.resources.GetImageMaterial(device, "picture.png", "picturea.png");
  CMaterial* buttonImage = s.resources.GetMaterial(device, "button.png", "", "", "", "");
  // Each call makes a new CTextLabel. When it is used as label(...)->Draw(...), the label is
  // destroyed at the end of that statement, right after drawing.
  auto label = [&](const std::string& text, float x, float y, float size, int alignment, bool alternate = false) {
    return std::make_unique<CTextLabel>(device, s.font, s.widths, text, x, y, size, alignment, alternate);
  };

  // The captured picture: a sprite and labels drawn off screen.
  ScreenCapture capture;
  capture.Create(device, s.resources, s.settings, 256);
  // Everything up to End is skipped when Begin fails.
  if (capture.Begin(device)) {
    device.Clear(render::clear::kTarget, 0xFF203040u, 1, 0);
    render::BeginOverlayPass(device);
    // A 768 x 768 sprite centred at (512, 384) covers the full height and x 128..896, so the clear
    // colour shows only at the sides.
    CSprite inside(device, picture, 768, 768, {0, 0, 1, 1}, CSprite::kAnchorCentre);
    inside.SetPosition(512, 384);
    inside.Draw(device);
    label("CAPTURED", 512, 300, 6, CTextLabel::kCentre)->Draw(device);
    capture.End(device);
  }

  // Set after the capture pass, so the main clear and all later drawing cover the full 1024 x 768
  // picture.
  device.SetViewport({0, 0, kWidth, kHeight, 0, 1});
  device.Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF101828u, 1, 0);
  device.BeginScene();
  render::BeginOverlayPass(device);

  // Sprites: centred, top-left anchored, a part of the picture, the capture.
  CSprite centred(device, picture, 128, 128, {0, 0, 1, 1}, CSprite::kAnchorCentre);
  // With the centre anchor, the 128 x 128 sprite spans 36..164 on both axes.
  centred.SetPosition(100, 100);
  centred.Draw(device);
  // Texture rows 0.25..0.75 are the middle 128 x 64 texels of the picture; 192 x 96 keeps that 2:1
  // shape. With the top-left anchor it starts at (200, 36).
  CSprite corner(device, picture, 192, 96, {0, 0.25f, 1, 0.75f}, CSprite::kAnchorTopLeft);
  corner.SetPosition(200, 36);
  corner.Draw(device);
  // Created with no material; the capture's texture is supplied through SetTexture. At x 800 with
  // width 192 it reaches 992.
  CSprite captured(device, nullptr, 192, 192, {0, 0, 1, 1}, CSprite::kAnchorTopLeft);
  captured.SetTexture(capture.GetTexture());
  captured.SetPosition(800, 20);
  captured.Draw(device);

  // Buttons: one normal, one highlighted, each with its captions.
  CButton play(device, buttonImage, 256, 64, {0, 0, 1, 0.5f}, {0, 0.5f, 1, 1}, CSprite::kAnchorCentre, 1, false);
  // The caption sits 12 units above the button's centre at size 2. The highlight caption passes
  // true as its last argument, the same flag label() uses for the second style.
  play.SetCaption(device, "Play", s.font, s.widths, 0, -12, 2, CTextLabel::kCentre, false);
  play.SetHighlightCaption(device, "Play!", s.font, s.widths, 0, -12, 2, CTextLabel::kCentre, true);
  play.SetPosition(512, 120);
  play.Draw(device);
  CButton quit(device, buttonImage, 256, 64, {0, 0, 1, 0.5f}, {0, 0.5f, 1, 1}, CSprite::kAnchorCentre, 2, false);
  quit.SetCaption(device, "Quit", s.font, s.widths, 0, -12, 2, CTextLabel::kCentre, false);
  quit.SetHighlightCaption(device, "Quit?", s.font, s.widths, 0, -12, 2, CTextLabel::kCentre, true);
  quit.SetPosition(512, 200);
  // Only quit gets SetHighlight, at its own position. Apart from the captions and the 1 / 2
  // argument, this is the only difference in how the two buttons are set up.
  quit.SetHighlight(512, 200);
  quit.Draw(device);

  // Labels: alignments about one x, sizes, rotation, lines, both styles.
  label("Left", 512, 260, 1.5f, CTextLabel::kLeft)->Draw(device);
  // Left, Right and Centred all use x = 512, so their alignments can be compared against one
  // vertical line.
  label("Right", 512, 290, 1.5f, CTextLabel::kRight)->Draw(device);
  label("Centred", 512, 320, 1.5f, CTextLabel::kCentre)->Draw(device);
  label("Big 3x", 40, 250, 3, CTextLabel::kLeft)->Draw(device);
  // Kept in a variable so that SetRotation is applied before Draw.
  auto rotated = label("Rotated 30", 220, 640, 2, CTextLabel::kCentre);
  rotated->SetRotation(30);
  rotated->Draw(device);
  // The newline splits the text into two lines.
  label("Two lines\ncentred each", 512, 480, 2, CTextLabel::kCentre)->Draw(device);
  label("Second style", 40, 480, 2, CTextLabel::kLeft, true)->Draw(device);
  // Uses \b characters inside the text, while the label above selects the second style through its
  // last argument instead.
  label("Mixed \bstyle\b text", 40, 530, 2, CTextLabel::kLeft)->Draw(device);
  auto wrapped = label("Word wrap keeps words whole and breaks lines between them", 700, 480, 1.5f, CTextLabel::kLeft);
  // SetWrap must come before Draw to affect the drawn label.
  wrapped->SetWrap(300);
  wrapped->Draw(device);

  // The fade darkens what is drawn so far on the lower half's left side;
  // the band shows the captured picture between 44.5 % and 60 % of the
  // height.
  FadeQuad fade;
  fade.Create(device, s.settings);
  fade.SetColour(0, 0, 0, 0.5f);
  fade.Draw(device);
  // A new overlay pass is begun after the fade's Draw, and again after the band's Draw, before the
  // next overlay piece is drawn.
  render::BeginOverlayPass(device);
  // The capture's texture is bound on stage 0 before the band is created and drawn.
  device.SetTexture(0, capture.GetTexture());
  BandOverlay band;
  band.Create(device, s.resources, s.settings);
  band.Draw(device);
  render::BeginOverlayPass(device);
  // Drawn after the fade, so this label is not darkened by it.
  label("After the fade: FPS : 59.94", 10, 720, 2, CTextLabel::kLeft)->Draw(device);
  // Right-aligned at x 1014, which is 10 units in from the right edge of the 1024-wide screen.
  label("Bottom right", 1014, 740, 1, CTextLabel::kRight, true)->Draw(device);
  render::EndOverlayPass(device);
  device.EndScene();

  // Releases the picture and button materials taken at the start; the font material is left to the
  // caller.
  s.resources.Release(picture);
  s.resources.Release(buttonImage);
}

int RunRenderTest2d(const Args& args) {
  std::string out;
  // Takes the value that follows "--2d"; if the flag appears more than once, the last one wins.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--2d") out = args[i + 1];
  if (out.empty()) {
    std::fprintf(stderr, "usage: strumvale-tool render-test --2d OUT.png\n");
    // Exit code 2 means wrong usage; every other failure returns 1.
    return 2;
  }
  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test --2d");
  if (!offscreen.device) return 1;
  std::unique_ptr<render::Device>& device = offscreen.device;

  // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the created
  // directory, which is removed at the end.
  std::string pattern = (std::filesystem::temp_directory_path() / "strumvale-2d-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "render-test --2d: cannot make a temporary directory\n");
    return 1;
  }
  const std::string dir = pattern + "/";
  WriteFont(dir);
  WriteImages(dir);

  int result = 0;
  {
    CSettings settings(nullptr, dir, dir);
    settings.SetInt(SettingId::SCREENWIDTH, int(kWidth));
    settings.SetInt(SettingId::SCREENHEIGHT, int(kHeight));
    CRefManager resources(&settings, dir);
    // The font material and width data are loaded from the files WriteFont just wrote into the
    // temporary directory.
    Scene scene{*device, resources, settings, resources.GetImageMaterial(*device, "FONT/test.png", "FONT/testa.png"),
                resources.GetFont("FONT/test.ini")};
    scene.widths->SetLetterSpacing(-2);
    scene.widths->SetExtraSpacing(2);
    DrawScene(scene);

    render::PixelImage pixels;
    render::Image image;
    if (!device->ReadBackBuffer(pixels) ||
        !render::CreateImage(pixels.width, pixels.height, render::PixelFormat::X8R8G8B8, 1, 1, image)) {
      std::fprintf(stderr, "render-test --2d: cannot read the picture back\n");
      result = 1;
    } else {
      // Alpha is forced to 0xFF for every pixel, since the picture is written as X8R8G8B8.
      for (std::size_t i = 0; i < pixels.pixels.size(); ++i)
        render::PackArgb(image.format, pixels.pixels[i] | 0xFF000000u, image.Level(0).data() + i * 4);
      if (!render::SaveImageFile(out, image)) {
        std::fprintf(stderr, "render-test --2d: cannot write %s\n", out.c_str());
        result = 1;
      }
    }
  }
  // The error_code overload means a failed removal neither throws nor changes the exit code.
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return result;
}

// A namespace-scope object, so the mode is registered during static initialisation.
CommandModeRegistrar renderTest2d({"render-test", "--2d",
                                   "render-test --2d OUT.png   draw sprites, buttons, labels and overlays",
                                   RunRenderTest2d});

} // namespace
} // namespace tool
