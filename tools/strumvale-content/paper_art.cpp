// Paper pictures: the set list, two sheets of worn ruled notebook paper
// (768 x 1536 each, the bottom one continuing the top one) on which the set
// list menu writes tiers and songs by hand, and the results page, a
// newspaper page tilted by 5 degrees like the labels printed on it.

#include "art_common.h"
#include "generators.h"

#include <cmath>
#include <string>

namespace content {
namespace {

using art::Align;
using art::TextStyle;

constexpr int kSheetWidth = 768;
constexpr int kSheetHeight = 1536;
constexpr std::uint32_t kPaper = 0xF1E8D0;
constexpr std::uint32_t kInkBlue = 0x1B2A78;

// Ruled lines lie where the song names sit: the list starts 256 texels down
// the top sheet and every entry is a multiple of 40 below it, and a name of
// scale 0.6 has its baseline 29 texels below its top.
constexpr double kFirstRule = 256 + 29;
constexpr double kRuleStep = 40;

void SetListSheet(Output& out, bool top) {
  Canvas canvas(kSheetWidth, kSheetHeight);
  cairo_t* cr = canvas.cr();
  const double offset = top ? 0 : kSheetHeight; // sheet y of this picture's row 0
  SetRgb(cr, kPaper);
  cairo_paint(cr);
  // Faint blue rules and the red margin.
  for (double y = kFirstRule - (top ? 0 : 0); y < offset + kSheetHeight; y += kRuleStep) {
    const double local = y - offset;
    if (local < 0) continue;
    cairo_move_to(cr, 24, local + 0.5);
    cairo_line_to(cr, kSheetWidth - 24, local + 0.5);
    SetRgb(cr, 0x7EA6D8, 0.55);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  for (int i = 0; i < 2; ++i) {
    cairo_move_to(cr, 96 + i * 5, 0);
    cairo_line_to(cr, 96 + i * 5, kSheetHeight);
    SetRgb(cr, 0xD9534F, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  if (top) {
    // Punched holes on the left, the heading in marker, a coffee ring and
    // tape holding the sheet.
    Face hand(kFaceHandwriting);
    cairo_save(cr);
    cairo_translate(cr, 384, 150);
    cairo_rotate(cr, -0.04);
    art::DrawText(cr, hand, 110, "SET LIST", 0, 0, Align::Centre, TextStyle{0x151515, 0x2A2A2A});
    cairo_move_to(cr, -230, 26);
    cairo_curve_to(cr, -100, 16, 80, 36, 240, 20);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetRgb(cr, art::kFretRed, 0.85);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 540, 222);
    cairo_rotate(cr, 0.06);
    art::DrawText(cr, hand, 26, "TONIGHT - PLAY LOUD!", 0, 0, Align::Centre, TextStyle{kInkBlue, kInkBlue});
    cairo_restore(cr);
    // Coffee ring.
    for (int i = 0; i < 3; ++i) {
      cairo_arc(cr, 640, 90, 62 - i * 3, 0.3 + i, 2 * M_PI - 0.2 + i * 0.5);
      cairo_set_source_rgba(cr, 0.45, 0.28, 0.12, 0.12 + 0.05 * i);
      cairo_set_line_width(cr, 3 + i);
      cairo_stroke(cr);
    }
    // Tape strips at the top corners.
    for (int side = 0; side < 2; ++side) {
      cairo_save(cr);
      cairo_translate(cr, side ? 700 : 68, 30);
      cairo_rotate(cr, side ? 0.6 : -0.6);
      cairo_rectangle(cr, -70, -18, 140, 36);
      cairo_set_source_rgba(cr, 0.95, 0.93, 0.80, 0.55);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  } else {
    // A doodled guitar and a star near the bottom of the list.
    cairo_save(cr);
    cairo_translate(cr, 600, 1220);
    cairo_rotate(cr, -0.5);
    cairo_set_line_width(cr, 3);
    SetRgb(cr, kInkBlue, 0.8);
    cairo_arc(cr, 0, 40, 38, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, 0, -10, 28, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 30, 9, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_rectangle(cr, -6, -140, 12, 110);
    cairo_stroke(cr);
    cairo_rectangle(cr, -10, -175, 20, 35);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 500, 1330);
    for (int i = 0; i < 5; ++i) {
      const double a = -M_PI / 2 + i * 4 * M_PI / 5;
      if (i == 0)
        cairo_move_to(cr, 40 * std::cos(a), 40 * std::sin(a));
      else
        cairo_line_to(cr, 40 * std::cos(a), 40 * std::sin(a));
    }
    cairo_close_path(cr);
    SetRgb(cr, art::kFretRed, 0.75);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  // A fold across the middle of each sheet.
  const double fold = kSheetHeight * 0.5;
  cairo_pattern_t* crease = cairo_pattern_create_linear(0, fold - 10, 0, fold + 10);
  AddStop(crease, 0, 0x000000, 0);
  AddStop(crease, 0.5, 0x5A4A30, 0.18);
  AddStop(crease, 0.55, 0xFFFFFF, 0.25);
  AddStop(crease, 1, 0xFFFFFF, 0);
  cairo_set_source(cr, crease);
  cairo_rectangle(cr, 0, fold - 10, kSheetWidth, 20);
  cairo_fill(cr);
  cairo_pattern_destroy(crease);

  // Grain, stains and darker worn edges.
  const std::uint32_t seed = top ? 301 : 302;
  art::Modulate(canvas, [&](int x, int y) {
    const double sy = y + offset;
    const double grain = Hash01(std::uint32_t(x), std::uint32_t(sy), 7) * 0.06;
    const double blotch = FractalNoise(x / 90.0, sy / 90.0, 3, 11);
    const double edge = std::min({x / 60.0, (kSheetWidth - 1 - x) / 60.0, 1.0});
    const double topEdge = top ? std::min(y / 40.0, 1.0) : std::min((kSheetHeight - 1 - y) / 60.0, 1.0);
    const double wear = 0.82 + 0.18 * std::min(edge, topEdge);
    return (0.94 + grain + (blotch - 0.5) * 0.12) * wear;
  });
  // Ragged edges: the left and right borders and the outer end of each sheet.
  art::ModulateAlpha(canvas, [&](int x, int y) {
    const double sy = y + offset;
    const double rag = 3 + 5 * ValueNoise(sy / 9.0, 0, seed);
    double d = std::min(x - rag, kSheetWidth - 1 - x - (3 + 5 * ValueNoise(sy / 9.0, 5, seed)));
    if (top)
      d = std::min(d, y - (2 + 4 * ValueNoise(x / 11.0, 9, seed)));
    else
      d = std::min(d, kSheetHeight - 1 - y - (6 + 14 * FractalNoise(x / 25.0, 3, 3, seed)));
    return std::clamp(d + 0.5, 0.0, 1.0);
  });
  WriteImagePair(out, top ? "MENUS/setlisttop.png" : "MENUS/setlistbottom.png", canvas, kPaper);
}

// --- The newspaper ---------------------------------------------------------

constexpr double kTilt = -5 * M_PI / 180; // on screen: 5 degrees anticlockwise
constexpr std::uint32_t kNewsPaper = 0xEAE3CF;
constexpr std::uint32_t kNewsInk = 0x1C1A17;

// Screen point to page coordinates (undo the tilt about the page centre).
void ToPage(double x, double y, double& px, double& py) {
  const double dx = x - 512;
  const double dy = y - 384;
  px = 512 + dx * std::cos(-kTilt) - dy * std::sin(-kTilt);
  py = 384 + dx * std::sin(-kTilt) + dy * std::cos(-kTilt);
}

const char* const kWords[] = {
    "the",     "band",      "crowd",   "night",  "music",  "loud",    "neighbours", "said",     "that",
    "council", "residents", "stage",   "guitar", "encore", "street",  "police",     "called",   "until",
    "dawn",    "windows",   "rattled", "amps",   "fans",   "singing", "along",      "hall",     "local",
    "of",      "and",       "a",       "to",     "was",    "in",      "they",       "after",    "from",
    "their",   "every",     "chorus",  "solo",   "mayor",  "noise",   "complaint",  "record",   "sold",
    "out",     "tickets",   "drummer", "shook",  "town",   "quiet",   "evening",    "promised", "again"};

// A column of small print: pseudo-sentences set in the newspaper face.
void PrintColumn(cairo_t* cr, const Face& face, double x, double y, double width, double bottom, std::uint32_t seed) {
  face.Use(cr, 11.5);
  SetRgb(cr, kNewsInk, 0.88);
  std::uint32_t n = 0;
  bool capital = true;
  for (double line = y; line < bottom; line += 13.5) {
    std::string text;
    for (;;) {
      std::string word = kWords[std::uint32_t(Hash01(n, 1, seed) * (sizeof kWords / sizeof *kWords))];
      if (capital) word[0] = char(word[0] - 'a' + 'A');
      capital = Hash01(n, 2, seed) < 0.12;
      if (capital)
        word += '.';
      else if (Hash01(n, 3, seed) < 0.06)
        word += ',';
      const std::string candidate = text.empty() ? word : text + " " + word;
      if (TextWidth(cr, candidate.c_str()) > width) break;
      text = candidate;
      ++n;
    }
    cairo_move_to(cr, x, line);
    cairo_show_text(cr, text.c_str());
  }
}

// A halftone photograph: a guitarist under a spotlight and the crowd.
void HalftonePhoto(cairo_t* cr, double x0, double y0, double w, double h) {
  Canvas photo{int(w), int(h)};
  cairo_t* p = photo.cr();
  cairo_set_source_rgb(p, 0.15, 0.15, 0.15);
  cairo_paint(p);
  cairo_pattern_t* light = cairo_pattern_create_radial(w * 0.5, 0, 10, w * 0.5, h * 0.4, h);
  cairo_pattern_add_color_stop_rgb(light, 0, 0.95, 0.95, 0.95);
  cairo_pattern_add_color_stop_rgb(light, 1, 0.2, 0.2, 0.2);
  cairo_set_source(p, light);
  cairo_move_to(p, w * 0.42, 0);
  cairo_line_to(p, w * 0.58, 0);
  cairo_line_to(p, w * 0.85, h);
  cairo_line_to(p, w * 0.15, h);
  cairo_close_path(p);
  cairo_fill(p);
  cairo_pattern_destroy(light);
  // The guitarist: head, body, legs apart and the guitar across.
  cairo_set_source_rgb(p, 0.05, 0.05, 0.05);
  cairo_arc(p, w * 0.5, h * 0.22, h * 0.07, 0, 2 * M_PI);
  cairo_fill(p);
  cairo_move_to(p, w * 0.44, h * 0.3);
  cairo_line_to(p, w * 0.56, h * 0.3);
  cairo_line_to(p, w * 0.6, h * 0.6);
  cairo_line_to(p, w * 0.66, h * 0.85);
  cairo_line_to(p, w * 0.6, h * 0.86);
  cairo_line_to(p, w * 0.5, h * 0.62);
  cairo_line_to(p, w * 0.4, h * 0.86);
  cairo_line_to(p, w * 0.34, h * 0.85);
  cairo_line_to(p, w * 0.4, h * 0.6);
  cairo_close_path(p);
  cairo_fill(p);
  cairo_save(p);
  cairo_translate(p, w * 0.5, h * 0.5);
  cairo_rotate(p, -0.5);
  cairo_scale(p, 1, 0.7);
  cairo_arc(p, -w * 0.02, 0, h * 0.1, 0, 2 * M_PI);
  cairo_fill(p);
  cairo_restore(p);
  cairo_set_line_width(p, h * 0.03);
  cairo_move_to(p, w * 0.5, h * 0.5);
  cairo_line_to(p, w * 0.78, h * 0.3);
  cairo_stroke(p);
  // The crowd: a row of heads and raised hands.
  for (int i = 0; i < 14; ++i) {
    const double cx = w * (i + 0.5) / 14 + (Hash01(std::uint32_t(i), 0, 77) - 0.5) * 8;
    const double cy = h * 0.93 + Hash01(std::uint32_t(i), 1, 77) * h * 0.05;
    cairo_arc(p, cx, cy, h * 0.06, 0, 2 * M_PI);
    cairo_fill(p);
    if (i % 3 == 1) {
      cairo_move_to(p, cx, cy);
      cairo_line_to(p, cx + 6, cy - h * 0.2);
      cairo_stroke(p);
    }
  }
  cairo_surface_flush(photo.Surface());
  const unsigned char* data = cairo_image_surface_get_data(photo.Surface());
  const int stride = cairo_image_surface_get_stride(photo.Surface());
  // Dots on a 45-degree screen, larger where the picture is darker.
  const double cell = 4.2;
  SetRgb(cr, kNewsInk, 0.9);
  for (double v = -w; v < w + h; v += cell) {
    for (double u = -w; u < w + h; u += cell) {
      const double px = (u - v) * 0.7071 + w * 0.5;
      const double py = (u + v) * 0.7071;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      const std::uint32_t texel =
          *reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(py) * stride + std::ptrdiff_t(px) * 4);
      const double grey = ((texel >> 8) & 255) / 255.0;
      const double r = cell * 0.62 * std::sqrt(1 - grey);
      if (r < 0.3) continue;
      cairo_arc(cr, x0 + px, y0 + py, r, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void Rule(cairo_t* cr, double x0, double x1, double y, double width) {
  cairo_move_to(cr, x0, y);
  cairo_line_to(cr, x1, y);
  SetRgb(cr, kNewsInk);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void Results(Output& out) {
  Canvas canvas(1024, 768);
  cairo_t* cr = canvas.cr();
  const double left = 86;
  const double right = 938;
  const double topY = 42;
  const double bottomY = 726;
  cairo_translate(cr, 512, 384);
  cairo_rotate(cr, kTilt);
  cairo_translate(cr, -512, -384);
  // A soft shadow under the page, then the page.
  for (int i = 6; i >= 1; --i) {
    art::RoundedRect(cr, left - i + 6, topY - i + 8, right - left + 2 * i, bottomY - topY + 2 * i, i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.07);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, left, topY, right - left, bottomY - topY);
  SetRgb(cr, kNewsPaper);
  cairo_fill(cr);

  Face serif(kFaceSerif);
  Face serifRegular(kFaceSerifRegular);
  TextStyle ink{kNewsInk, kNewsInk};
  art::DrawText(cr, serifRegular, 13, "LATE CITY EDITION", left + 24, topY + 24, Align::Left, ink);
  art::DrawText(cr, serifRegular, 13, "PRICE 25 CENTS", right - 24, topY + 24, Align::Right, ink);
  art::DrawText(cr, serif, 62, "The Strumvale Herald", 512, topY + 82, Align::Centre, ink);
  Rule(cr, left + 20, right - 20, topY + 98, 3);
  Rule(cr, left + 20, right - 20, topY + 103, 1);
  // The dateline; the difficulty is printed at its right end by the menu.
  double px;
  double py;
  art::DrawText(cr, serifRegular, 14, "VOL. XII  \xC2\xB7  No. 48  \xC2\xB7  SATURDAY, AFTER THE SHOW", 540, topY + 121,
                Align::Centre, ink);

  // The review box with its stars printed over it.
  ToPage(254, 370, px, py);
  cairo_rectangle(cr, px - 118, py - 26, 236, 82);
  SetRgb(cr, kNewsInk);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_rectangle(cr, px - 113, py - 21, 226, 72);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  const double reviewBottom = py + 56;
  // The score box.
  ToPage(748, 345, px, py);
  cairo_rectangle(cr, px - 130, py - 44, 260, 100);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  const double scoreBottom = py + 56;
  // The statistics band along the bottom.
  double bx;
  double by;
  ToPage(660, 628, bx, by);
  Rule(cr, 380, right - 30, by - 46, 1);
  Rule(cr, 380, right - 30, by + 36, 1);

  // Columns of print and the photograph.
  PrintColumn(cr, serifRegular, left + 26, reviewBottom + 22, 230, bottomY - 20, 5);
  HalftonePhoto(cr, 380, 352, 210, 170);
  art::DrawText(cr, serifRegular, 12, "Fans packed the hall until the small hours.", 485, 538, Align::Centre,
                TextStyle{kNewsInk, kNewsInk});
  PrintColumn(cr, serifRegular, 380, 560, 230, by - 56, 6);
  PrintColumn(cr, serifRegular, 618, scoreBottom + 20, 290, by - 56, 7);
  PrintColumn(cr, serifRegular, 380, by + 54, 528, bottomY - 20, 8);
  // Column rules.
  cairo_move_to(cr, 366, reviewBottom - 80);
  cairo_line_to(cr, 366, bottomY - 20);
  SetRgb(cr, kNewsInk, 0.6);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);

  cairo_identity_matrix(cr);
  // Age the paper: grain and a faint yellowing towards the edges.
  art::Modulate(canvas, [&](int x, int y) {
    const double grain = Hash01(std::uint32_t(x), std::uint32_t(y), 41) * 0.08;
    const double blotch = FractalNoise(x / 70.0, y / 70.0, 3, 43);
    const double dx = (x - 512) / 512.0;
    const double dy = (y - 384) / 384.0;
    return 0.95 + grain + (blotch - 0.5) * 0.1 - 0.1 * (dx * dx + dy * dy) * 0.5;
  });
  WriteImagePair(out, "MENUS/results.png", canvas, kNewsPaper);
}

} // namespace

void WritePaperArt(Output& out) {
  SetListSheet(out, true);
  SetListSheet(out, false);
  Results(out);
}

} // namespace content
