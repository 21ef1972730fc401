// The front end's pictures: main menu and difficulty backgrounds with their
// item strips, the button legends, the pause panel, the loading picture and
// the mouse pointer. Backgrounds are 1024 x 768 and shown as 800 x 600
// sprites at the screen centre, so a screen point (x, y) lies at texel
// ((x - 112) * 1.28, (y - 84) * 1.28).
//
// Item strips: "MENUS/mainmenutext.png" is 512 x 256; item i is 256 wide, at
// rows 0, 38, 72, 105, 136 with heights 38, 34, 33, 31, 35; the normal look
// is in columns 0..255, the highlighted look in 256..511.
// "MENUS/difficultytext.png" is 512 x 128, item i at row 23 * i, 23 high,
// normal at column 0 and highlighted at 256.
// "MENUS/buttons.png" is 256 x 512 with legend cells of 165 x 44 at
// (0, 44 * k): 0 SELECT (green fret), 1 BACK (red fret), 2 NAVIGATE (strum
// bar), 3 CONTINUE (green fret), 4 CONFIRM (Enter key), 5 CANCEL (Esc key).

#include "art_common.h"
#include "generators.h"

#include <cmath>

namespace content {
namespace {

using art::Align;
using art::TextStyle;

constexpr double kMenuScale = 1.28;
double ImgX(double screenX) { return (screenX - 112) * kMenuScale; }
double ImgY(double screenY) { return (screenY - 84) * kMenuScale; }

constexpr int kMainRows[5] = {0, 38, 72, 105, 136};
constexpr int kMainHeights[5] = {38, 34, 33, 31, 35};
constexpr const char* kMainItems[5] = {"CAREER", "QUICKPLAY", "PRACTICE", "CONTROLS", "QUIT"};
constexpr const char* kDifficulties[4] = {"EASY", "MEDIUM", "HARD", "EXPERT"};

const TextStyle kItemNormal{0xFFFFFF, 0xD9CBB5, 0x0A0706, 1.8, 0, 0, 0, 1.5};
const TextStyle kItemLit{0xFFF7B0, art::kOrange, 0x1A0500, 1.8, art::kAmber, 5, 0.9, 0};

// A rounded, alpha-edged panel in stage black with an amber rim.
void Panel(cairo_t* cr, double x, double y, double w, double h, double r, double alpha) {
  art::RoundedRect(cr, x, y, w, h, r);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
  AddStop(fill, 0, 0x221C18, alpha);
  AddStop(fill, 1, 0x0C0A0A, alpha);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  SetRgb(cr, art::kAmber, 0.85);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  art::RoundedRect(cr, x + 6, y + 6, w - 12, h - 12, std::max(2.0, r - 6));
  SetRgb(cr, art::kAmber, 0.25);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A guitar pick, pointing down, centred at (cx, cy).
void PickPath(cairo_t* cr, double cx, double cy, double size) {
  cairo_move_to(cr, cx, cy + size * 0.62);
  cairo_curve_to(cr, cx - size * 0.35, cy + size * 0.25, cx - size * 0.62, cy - size * 0.05, cx - size * 0.5,
                 cy - size * 0.38);
  cairo_curve_to(cr, cx - size * 0.35, cy - size * 0.62, cx + size * 0.35, cy - size * 0.62, cx + size * 0.5,
                 cy - size * 0.38);
  cairo_curve_to(cr, cx + size * 0.62, cy - size * 0.05, cx + size * 0.35, cy + size * 0.25, cx, cy + size * 0.62);
  cairo_close_path(cr);
}

// The whole picture fades out at its rounded border.
void RoundedAlpha(Canvas& canvas, double radius) {
  const double w = canvas.Width();
  const double h = canvas.Height();
  art::ModulateAlpha(canvas, [&](int x, int y) {
    const double dx = std::max({radius - (x + 0.5), (x + 0.5) - (w - radius), 0.0});
    const double dy = std::max({radius - (y + 0.5), (y + 0.5) - (h - radius), 0.0});
    const double d = radius - std::sqrt(dx * dx + dy * dy);
    return std::clamp(d / 6.0, 0.0, 1.0);
  });
}

void MainMenu(Output& out) {
  Canvas canvas(1024, 768);
  cairo_t* cr = canvas.cr();
  art::DrawStage(cr, 1024, 768, 11);
  art::DrawLogo(cr, 512, 250, 150);
  Face sans(kFaceSansBold);
  TextStyle tag{art::kAmber, 0xC77A1E, 0, 0, 0, 0, 0, 1.5};
  art::DrawText(cr, sans, 22, "T H E   R O C K   N E V E R   S T O P S", 512, 345, Align::Centre, tag);
  // The plate behind the five items.
  Panel(cr, ImgX(512 - 170), ImgY(400), 340 * kMenuScale, 195 * kMenuScale, 18, 0.78);
  // Picks on either side of the plate.
  for (int side = -1; side <= 1; side += 2) {
    PickPath(cr, 512 + side * 260, ImgY(497), 44);
    TextStyle pick{0xFFB347, 0xC2410C, 0x1A0500, 2, art::kOrange, 10, 0.6, 0};
    art::PaintPath(cr, pick, ImgY(497) - 22, ImgY(497) + 22);
  }
  Face small(kFaceSans);
  TextStyle foot{0x8C8378, 0x8C8378, 0, 0, 0, 0, 0, 0};
  art::DrawText(cr, small, 16, "STRUM  \xC2\xB7  HAMMER-ON  \xC2\xB7  PULL-OFF  \xC2\xB7  STAR POWER", 512, 735,
                Align::Centre, foot);
  RoundedAlpha(canvas, 28);
  WriteImagePair(out, "MENUS/mainmenu.png", canvas);
}

// Item strips: the normal look on the left half, the highlighted one on the
// right, each row clipped to its own height.
void ItemStrip(Output& out, const char* path, int height, int count, const int* rows, const int* heights,
               const char* const* texts, double sizeFactor) {
  Canvas canvas(512, height);
  cairo_t* cr = canvas.cr();
  Face face(kFaceMain);
  for (int i = 0; i < count; ++i) {
    for (int lit = 0; lit < 2; ++lit) {
      cairo_save(cr);
      const double x0 = lit * 256;
      cairo_rectangle(cr, x0, rows[i], 256, heights[i]);
      cairo_clip(cr);
      const double size = art::FitSize(cr, face, heights[i] * sizeFactor, texts[i], 200);
      const double baseline = rows[i] + heights[i] / 2.0 + size * 0.36;
      if (lit) {
        // A warm bar of light behind the selected item and a pick beside it.
        cairo_pattern_t* bar = cairo_pattern_create_linear(x0, 0, x0 + 256, 0);
        AddStop(bar, 0, art::kOrange, 0);
        AddStop(bar, 0.5, art::kOrange, 0.35);
        AddStop(bar, 1, art::kOrange, 0);
        cairo_set_source(cr, bar);
        cairo_rectangle(cr, x0, rows[i] + 3, 256, heights[i] - 6);
        cairo_fill(cr);
        cairo_pattern_destroy(bar);
        face.Use(cr, size);
        const double w = TextWidth(cr, texts[i]);
        const double mid = rows[i] + heights[i] / 2.0;
        for (int side = -1; side <= 1; side += 2) {
          cairo_save(cr);
          cairo_translate(cr, x0 + 128 + side * (w / 2 + 16), mid);
          cairo_rotate(cr, side * M_PI / 2);
          PickPath(cr, 0, 0, heights[i] * 0.42);
          cairo_restore(cr);
          art::PaintPath(cr, TextStyle{0xFFF2B0, art::kOrange, 0x1A0500, 1, 0, 0, 0, 0}, mid - 8, mid + 8);
        }
      }
      art::DrawText(cr, face, size, texts[i], x0 + 128, baseline, Align::Centre, lit ? kItemLit : kItemNormal);
      cairo_restore(cr);
    }
  }
  WriteImagePair(out, path, canvas, 0x0A0706);
}

void Difficulty(Output& out) {
  Canvas canvas(1024, 768);
  cairo_t* cr = canvas.cr();
  art::DrawStage(cr, 1024, 768, 23);
  art::DrawLogo(cr, 512, 150, 84);
  Face face(kFaceMain);
  TextStyle header{0xFFFFFF, 0xE8D7BC, 0x0A0706, 2.5, art::kAmber, 8, 0.5, 2.5};
  art::DrawText(cr, face, 46, "CHOOSE YOUR DIFFICULTY", 512, ImgY(395), Align::Centre, header);
  // A staircase of plates, one behind each item.
  const double itemX[4] = {420, 470, 520, 560};
  const double itemY[4] = {445, 470, 495, 520};
  for (int i = 0; i < 4; ++i) {
    Panel(cr, ImgX(itemX[i] - 150), ImgY(itemY[i]) - 15, 300 * kMenuScale, 30, 9, 0.82);
  }
  // Four rising volume bars: one more lit per level.
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b <= i; ++b) {
      const double x = ImgX(itemX[i] - 150) - 16 - b * 14;
      const double y = ImgY(itemY[i]);
      art::RoundedRect(cr, x, y - 9, 9, 18, 2.5);
      SetRgb(cr, b == 3 ? art::kFretRed : (b == 2 ? art::kOrange : art::kAmber));
      cairo_fill(cr);
    }
  }
  Face small(kFaceSans);
  TextStyle foot{0x8C8378, 0x8C8378, 0, 0, 0, 0, 0, 0};
  art::DrawText(cr, small, 16, "HOLD THE FRETS  \xC2\xB7  STRUM ON THE BEAT", 512, 735, Align::Centre, foot);
  RoundedAlpha(canvas, 28);
  WriteImagePair(out, "MENUS/difficulty.png", canvas);
}

// A fret button dot of a colour with a glossy highlight.
void FretDot(cairo_t* cr, double cx, double cy, double r, std::uint32_t colour) {
  cairo_arc(cr, cx, cy, r + 2, 0, 2 * M_PI);
  SetRgb(cr, 0x050505);
  cairo_fill(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.35, r * 0.1, cx, cy, r);
  AddStop(g, 0, 0xFFFFFF);
  AddStop(g, 0.35, colour);
  AddStop(g, 1, colour, 1);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetRgb(cr, 0x000000, 0.5);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

void KeyCap(cairo_t* cr, const Face& face, double cx, double cy, const char* label) {
  art::RoundedRect(cr, cx - 20, cy - 13, 40, 26, 5);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - 13, 0, cy + 13);
  AddStop(g, 0, 0xF4F1EA);
  AddStop(g, 1, 0xB9B2A6);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  SetRgb(cr, 0x000000);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  const double size = art::FitSize(cr, face, 12, label, 34);
  art::DrawText(cr, face, size, label, cx, cy + size * 0.36, Align::Centre, TextStyle{0x1A1A1A, 0x1A1A1A});
}

void Buttons(Output& out) {
  Canvas canvas(256, 512);
  cairo_t* cr = canvas.cr();
  Face bold(kFaceSansBold);
  const char* labels[6] = {"SELECT", "BACK", "NAVIGATE", "CONTINUE", "CONFIRM", "CANCEL"};
  for (int k = 0; k < 6; ++k) {
    const double y = 44.0 * k;
    cairo_save(cr);
    cairo_rectangle(cr, 0, y, 165, 44);
    cairo_clip(cr);
    art::RoundedRect(cr, 2, y + 3, 161, 38, 19);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y + 3, 0, y + 41);
    AddStop(fill, 0, 0x2A2420, 0.92);
    AddStop(fill, 1, 0x0E0C0B, 0.92);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    SetRgb(cr, art::kAmber, 0.7);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const double cx = 24;
    const double cy = y + 22;
    switch (k) {
      case 0:
      case 3:
        FretDot(cr, cx, cy, 12, art::kFretGreen);
        break;
      case 1:
        FretDot(cr, cx, cy, 12, art::kFretRed);
        break;
      case 2: {
        // The strum bar with arrows up and down.
        art::RoundedRect(cr, cx - 13, cy - 4, 26, 8, 3);
        SetRgb(cr, 0xD8D2C8);
        cairo_fill(cr);
        for (int dir = -1; dir <= 1; dir += 2) {
          cairo_move_to(cr, cx, cy + dir * 17);
          cairo_line_to(cr, cx - 7, cy + dir * 8);
          cairo_line_to(cr, cx + 7, cy + dir * 8);
          cairo_close_path(cr);
          SetRgb(cr, art::kAmber);
          cairo_fill(cr);
        }
        break;
      }
      case 4:
        KeyCap(cr, bold, cx + 4, cy, "ENTER");
        break;
      case 5:
        KeyCap(cr, bold, cx + 4, cy, "ESC");
        break;
      default:
        break;
    }
    const double left = k >= 4 ? 52 : 44;
    const double size = art::FitSize(cr, bold, 17, labels[k], 160 - left);
    art::DrawText(cr, bold, size, labels[k], left, cy + size * 0.36, Align::Left,
                  TextStyle{0xFFFFFF, 0xE0D6C6, 0, 0, 0, 0, 0, 1.2});
    cairo_restore(cr);
  }
  WriteImagePair(out, "MENUS/buttons.png", canvas, 0x0E0C0B);
}

void PauseMenu(Output& out) {
  Canvas canvas(512, 512);
  cairo_t* cr = canvas.cr();
  art::RoundedRect(cr, 16, 16, 480, 480, 30);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 16, 0, 496);
  AddStop(fill, 0, 0x241C17, 0.94);
  AddStop(fill, 1, 0x0B0909, 0.94);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  art::Glow(cr, 256, 110, 220, art::kOrange, 0.18);
  art::RoundedRect(cr, 16, 16, 480, 480, 30);
  SetRgb(cr, art::kAmber);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  art::RoundedRect(cr, 26, 26, 460, 460, 22);
  SetRgb(cr, art::kAmber, 0.3);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  Face face(kFaceMain);
  art::DrawText(cr, face, 64, "PAUSED", 256, 122, Align::Centre,
                TextStyle{0xFFFFFF, art::kAmber, 0x120A04, 3, art::kOrange, 12, 0.7, 3});
  // A string across under the title.
  for (int i = 0; i < 2; ++i) {
    cairo_move_to(cr, 70, 150 + i * 6);
    cairo_line_to(cr, 442, 150 + i * 6);
    SetRgb(cr, i ? 0x8A6A3A : 0xE8C98A, 0.9);
    cairo_set_line_width(cr, i ? 1 : 2);
    cairo_stroke(cr);
  }
  // Slots for the three choices (labels at 202, 262, 322, 48 high).
  for (int i = 0; i < 3; ++i) {
    const double y = 196 + 60 * i;
    art::RoundedRect(cr, 60, y, 392, 54, 12);
    SetRgb(cr, 0x000000, 0.35);
    cairo_fill_preserve(cr);
    SetRgb(cr, art::kAmber, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  Face sans(kFaceSans);
  art::DrawText(cr, sans, 13, "STRUM TO CHOOSE  \xC2\xB7  GREEN TO SELECT  \xC2\xB7  RED TO RESUME", 256, 440,
                Align::Centre, TextStyle{0xA89C8C, 0xA89C8C});
  WriteImagePair(out, "MENUS/pausemenu.png", canvas, 0x0B0909);
}

void Loading(Output& out) {
  Canvas canvas(1024, 768);
  cairo_t* cr = canvas.cr();
  art::Glow(cr, 512, 330, 430, 0x000000, 0.85);
  art::Glow(cr, 512, 300, 300, art::kOrange, 0.22);
  art::DrawLogo(cr, 512, 330, 140);
  Face face(kFaceMain);
  art::DrawText(cr, face, 44, "LOADING", 512, 500, Align::Centre,
                TextStyle{0xFFFFFF, art::kAmber, 0x120A04, 2.5, art::kOrange, 8, 0.6, 2});
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, 512 - 20 + 20 * i, 530, 5, 0, 2 * M_PI);
    SetRgb(cr, art::kAmber, 0.5 + 0.25 * i);
    cairo_fill(cr);
  }
  Face sans(kFaceSans);
  art::DrawText(cr, sans, 20, "TIP: COMPLETE STAR PHRASES, THEN UNLEASH STAR POWER FOR DOUBLE POINTS", 512, 640,
                Align::Centre, TextStyle{0xD8CCBA, 0xB8AC9A, 0x000000, 1.2});
  WriteImagePair(out, "MENUS/loading.png", canvas);
}

void Pointer(Output& out) {
  Canvas canvas(64, 64);
  cairo_t* cr = canvas.cr();
  // An arrow with its tip at the top-left texel, shaped like a pick.
  cairo_move_to(cr, 3, 3);
  cairo_curve_to(cr, 20, 8, 40, 18, 50, 30);
  cairo_curve_to(cr, 56, 40, 44, 52, 34, 48);
  cairo_curve_to(cr, 22, 42, 10, 24, 3, 3);
  cairo_close_path(cr);
  art::PaintPath(cr, TextStyle{0xFFF0C0, art::kOrange, 0x140800, 2, art::kAmber, 4, 0.5, 2}, 3, 50);
  cairo_arc(cr, 36, 36, 4, 0, 2 * M_PI);
  SetRgb(cr, 0xFFFFFF, 0.7);
  cairo_fill(cr);
  WriteImagePair(out, "MENUS/pointer.png", "MENUS/pointeralpha.png", canvas, 0x140800);
}

} // namespace

void WriteMenuArt(Output& out) {
  MainMenu(out);
  ItemStrip(out, "MENUS/mainmenutext.png", 256, 5, kMainRows, kMainHeights, kMainItems, 0.92);
  static constexpr int kDiffRows[4] = {0, 23, 46, 69};
  static constexpr int kDiffHeights[4] = {23, 23, 23, 23};
  ItemStrip(out, "MENUS/difficultytext.png", 128, 4, kDiffRows, kDiffHeights, kDifficulties, 0.95);
  Difficulty(out);
  Buttons(out);
  PauseMenu(out);
  Loading(out);
  Pointer(out);
}

} // namespace content
