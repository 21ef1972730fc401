/*
 * Draws every picture and model file under a data directory into one PNG grid, six cells wide,
 * each a thumbnail over a two-line label. RunContactSheet installs a model drawer that renders
 * each .tmd to a PNG in a scratch folder and pastes it in, then calls MakeContactSheet.
 * MakeContactSheet owns the fonts for the duration of the draw and publishes them through gFonts,
 * so DrawSheet and the helpers that call UseFont must only run inside it. DrawSheet gathers the
 * files, pairs each colour image with its alpha image, turns images into premultiplied Cairo
 * surfaces via ToSurface, and writes the sheet.
 */
#include "contact_sheet.h"

#include "base/path.h"
#include "command.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render_test_model.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

namespace tool {
namespace {

// Each cell is a kThumb square, followed by kLabel for Label's two baselines (+14 and +29) and a
// kGap margin.
constexpr double kThumb = 232;
constexpr double kLabel = 34;
constexpr double kGap = 12;
constexpr int kColumns = 6;

// A function-local static is constructed on first use, so setting the drawer cannot run before it
// exists. While it holds an empty function, DrawSheet falls back to EmptyModelCell.
ModelCellDrawer& ModelDrawer() {
  static ModelCellDrawer drawer;
  return drawer;
}

// DejaVu Sans through FreeType (no font configuration lookup); Cairo's
// built-in face when the file is missing.
class SheetFonts {
public:
  // If FreeType fails to initialise, library_ stays null, Open returns null for both faces, and
  // Use falls back to Cairo's "sans" face.
  SheetFonts() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    regular_ = Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", regularFt_);
    bold_ = Open("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", boldFt_);
  }
  // The Cairo faces are destroyed, and Cairo's static font caches reset, before the FT_Faces they
  // wrap are freed. In the other order, Cairo could still hold references to freed faces.
  ~SheetFonts() {
    if (regular_) cairo_font_face_destroy(regular_);
    if (bold_) cairo_font_face_destroy(bold_);
    cairo_debug_reset_static_data();
    if (regularFt_) FT_Done_Face(regularFt_);
    if (boldFt_) FT_Done_Face(boldFt_);
    if (library_) FT_Done_FreeType(library_);
  }
  SheetFonts(const SheetFonts&) = delete;
  SheetFonts& operator=(const SheetFonts&) = delete;
  void Use(cairo_t* cr, bool bold, double size) const {
    cairo_font_face_t* face = bold ? bold_ : regular_;
    if (face)
      cairo_set_font_face(cr, face);
    else
      cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL,
                             bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
  }

private:
  // On success the returned Cairo face wraps `face`, which remains owned by this object and is
  // released in the destructor.
  cairo_font_face_t* Open(const char* path, FT_Face& face) {
    face = nullptr;
    if (!library_ || FT_New_Face(library_, path, 0, &face) != 0) {
      face = nullptr;
      return nullptr;
    }
    return cairo_ft_font_face_create_for_ft_face(face, 0);
  }
  FT_Library library_ = nullptr;
  FT_Face regularFt_ = nullptr;
  FT_Face boldFt_ = nullptr;
  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
};

// Non-null only while MakeContactSheet runs. UseFont dereferences it without a check.
const SheetFonts* gFonts = nullptr;

void UseFont(cairo_t* cr, bool bold, double size) { gFonts->Use(cr, bold, size); }

// Passes each byte through unsigned char, because std::tolower on a negative char value is
// undefined.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Expects a lowercased extension including the dot, as base::LowerExtension returns it.
bool IsImage(const std::string& ext) {
  return ext == ".png" || ext == ".bmp" || ext == ".tga" || ext == ".jpg" || ext == ".jpeg" || ext == ".dds";
}

// The alpha image of a colour image: "a" before the extension, or
// "alpha" for the mouse pointer's older naming.
std::vector<std::string> AlphaCandidates(const std::string& relative) {
  // Callers pass only names that passed IsImage, so a dot is present. For example,
  // "ui/pointer.png" yields "ui/pointera.png" and "ui/pointeralpha.png".
  const std::size_t dot = relative.rfind('.');
  const std::string stem = relative.substr(0, dot);
  const std::string ext = relative.substr(dot);
  return {stem + "a" + ext, stem + "alpha" + ext};
}

// One grid cell. `alpha` holds the alpha image's relative path with its actual letter case.
struct Entry {
  std::string relative;
  std::string alpha; // empty when none
  bool model = false;
};

// An ARGB32 (premultiplied) Cairo surface of the image with its alpha image
// merged (the alpha image's green channel), colour key magenta cleared.
cairo_surface_t* ToSurface(const render::Image& colour, const render::Image* alpha, bool& keyed) {
  // Converting to A8R8G8B8 lets pixels be read as 32-bit words. The alpha image is used only if it
  // converts and matches the colour image's size; otherwise the colour image's own alpha channel
  // is used.
  render::Image argb;
  if (!render::ConvertImage(colour, render::PixelFormat::A8R8G8B8, argb)) return nullptr;
  render::Image alpha32;
  const bool useAlpha = alpha && render::ConvertImage(*alpha, render::PixelFormat::A8R8G8B8, alpha32) &&
                        alpha32.width == argb.width && alpha32.height == argb.height;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(argb.width), int(argb.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo requires a flush before its pixel data is written directly, and mark_dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto* src = reinterpret_cast<const std::uint32_t*>(argb.Level(0).data());
  const auto* srcAlpha = useAlpha ? reinterpret_cast<const std::uint32_t*>(alpha32.Level(0).data()) : nullptr;
  keyed = false;
  for (std::uint32_t y = 0; y < argb.height; ++y) {
    // Cairo rows may be padded, so the destination is addressed by stride, while the source rows
    // are packed at width pixels each.
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (std::uint32_t x = 0; x < argb.width; ++x) {
      const std::size_t i = std::size_t(y) * argb.width + x;
      std::uint32_t p = src[i];
      // The key test comes before the alpha lookup, so an opaque magenta pixel is cleared whatever
      // its alpha image says.
      if (p == 0xFFFF00FFu) {
        keyed = true;
        row[x] = 0;
        continue;
      }
      // With an alpha image, that image's green channel becomes the pixel's alpha.
      const std::uint32_t a = srcAlpha ? render::ArgbG(srcAlpha[i]) : render::ArgbA(p);
      // Premultiplies with rounding: c = 255 and a = 128 give (32640 + 127) / 255 = 128. a = 0
      // zeroes the colour, as ARGB32 requires.
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(render::ArgbR(p)) << 16) | (pre(render::ArgbG(p)) << 8) | pre(render::ArgbB(p));
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Lays 12-pixel squares of alternating shades behind a thumbnail so transparent areas are visible.
// std::min trims the last row and column to stay inside w x h.
void Checkerboard(cairo_t* cr, double x, double y, double w, double h) {
  const double s = 12;
  for (int j = 0; j * s < h; ++j) {
    for (int i = 0; i * s < w; ++i) {
      const double shade = (i + j) % 2 ? 0.30 : 0.22;
      cairo_set_source_rgb(cr, shade, shade, shade + 0.03);
      cairo_rectangle(cr, x + i * s, y + j * s, std::min(s, w - i * s), std::min(s, h - j * s));
      cairo_fill(cr);
    }
  }
}

void Label(cairo_t* cr, double x, double y, const std::string& line1, const std::string& line2) {
  UseFont(cr, true, 12);
  cairo_set_source_rgb(cr, 0.95, 0.92, 0.85);
  cairo_move_to(cr, x, y + 14);
  cairo_show_text(cr, line1.c_str());
  UseFont(cr, false, 11);
  cairo_set_source_rgb(cr, 0.65, 0.62, 0.58);
  cairo_move_to(cr, x, y + 29);
  cairo_show_text(cr, line2.c_str());
}

// The dashed frame is inset 8.5 px so the 1-px line falls on whole pixels. The word "model" is
// centred horizontally by its advance width.
void EmptyModelCell(cairo_t* cr, double x, double y, double size, const std::string&) {
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
  cairo_rectangle(cr, x, y, size, size);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
  cairo_set_line_width(cr, 1);
  const double dashes[] = {6, 4};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_rectangle(cr, x + 8.5, y + 8.5, size - 17, size - 17);
  cairo_stroke(cr);
  // Clears the dash pattern so later strokes on the sheet are solid.
  cairo_set_dash(cr, nullptr, 0, 0);
  UseFont(cr, false, 14);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "model", &extents);
  cairo_move_to(cr, x + (size - extents.x_advance) / 2, y + size / 2);
  cairo_show_text(cr, "model");
}

} // namespace

namespace {
bool DrawSheet(const std::string& dataDir, const std::string& outPng);
} // namespace

// Replaces the drawer for every later model cell. An empty function restores the EmptyModelCell
// fallback.
void SetContactSheetModelDrawer(ModelCellDrawer drawer) { ModelDrawer() = std::move(drawer); }

// The fonts live on the stack for just this draw. gFonts is reset afterwards so no pointer to them
// outlives the call.
bool MakeContactSheet(const std::string& dataDir, const std::string& outPng) {
  SheetFonts fonts;
  gFonts = &fonts;
  const bool ok = DrawSheet(dataDir, outPng);
  gFonts = nullptr;
  return ok;
}

namespace {

bool DrawSheet(const std::string& dataDir, const std::string& outPng) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dataDir, ec)) {
    std::fprintf(stderr, "contact-sheet: %s is not a directory\n", dataDir.c_str());
    return false;
  }
  // std::set keeps relative paths sorted and unique, which fixes the grid order. An iteration
  // error silently ends the walk, keeping what was collected so far.
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(dataDir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), dataDir).generic_string());
  }
  std::set<std::string> lowerFiles;
  // Alpha matching is case-insensitive, so "Pointera.PNG" pairs with "pointer.png".
  for (const std::string& f : files) lowerFiles.insert(Lower(f));
  // Alpha images are shown merged into their colour image, not on their own.
  std::set<std::string> alphaOf;
  std::vector<Entry> entries;
  // First pass: marks every file that is an alpha candidate of some image, so that file gets no
  // cell of its own.
  for (const std::string& f : files) {
    const std::string ext = base::LowerExtension(f);
    if (!IsImage(ext)) continue;
    for (const std::string& candidate : AlphaCandidates(f)) {
      if (lowerFiles.count(Lower(candidate))) {
        // Several files can differ only in letter case; all of them are marked.
        for (const std::string& g : files)
          if (Lower(g) == Lower(candidate)) alphaOf.insert(g);
      }
    }
  }
  // Second pass builds cells in sorted order: .tmd models, plus images not marked as alpha.
  for (const std::string& f : files) {
    const std::string ext = base::LowerExtension(f);
    if (ext == ".tmd") {
      entries.push_back({f, "", true});
    } else if (IsImage(ext) && !alphaOf.count(f)) {
      Entry e{f, "", false};
      // The "a" name is tried before "alpha". Among case variants of one candidate, the last in
      // sorted order wins, because the inner loop keeps assigning.
      for (const std::string& candidate : AlphaCandidates(f)) {
        for (const std::string& g : files)
          if (Lower(g) == Lower(candidate)) e.alpha = g;
        if (!e.alpha.empty()) break;
      }
      entries.push_back(e);
    }
  }
  if (entries.empty()) {
    std::fprintf(stderr, "contact-sheet: no images or models in %s\n", dataDir.c_str());
    return false;
  }
  // Rounds up: 13 entries give (13 + 5) / 6 = 3 rows.
  const int rows = int((entries.size() + kColumns - 1) / kColumns);
  const double cellW = kThumb + kGap;
  const double cellH = kThumb + kLabel + kGap;
  // Width is 12 + 6 * 244 = 1476 px. Height adds a 60-px title band: 3 rows give 60 + 3 * 278 + 12
  // = 906.
  const int width = int(kGap + kColumns * cellW);
  const int height = int(60 + rows * cellH + kGap);
  // RGB24 because the sheet itself is opaque; transparency inside thumbnails shows through the
  // checkerboard.
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.08, 0.075, 0.07);
  cairo_paint(cr);
  UseFont(cr, true, 22);
  cairo_set_source_rgb(cr, 0.95, 0.66, 0.23);
  cairo_move_to(cr, kGap, 38);
  const std::string title = "Strumvale data: " + std::to_string(entries.size()) + " pictures and models in " + dataDir;
  cairo_show_text(cr, title.c_str());

  const ModelCellDrawer& drawer = ModelDrawer();
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Entry& e = entries[n];
    // Entry n goes to column n % 6 and row n / 6. For example, n = 7 sits at x = 256, y = 338.
    const double x = kGap + double(n % kColumns) * cellW;
    const double y = 60 + double(n / kColumns) * cellH;
    std::string info;
    if (e.model) {
      (drawer ? drawer : ModelCellDrawer(EmptyModelCell))(cr, x, y, kThumb, (fs::path(dataDir) / e.relative).string());
      info = "model (.tmd)";
    } else {
      Checkerboard(cr, x, y, kThumb, kThumb);
      render::Image colour;
      std::string error;
      if (!render::LoadImageFile((fs::path(dataDir) / e.relative).string(), colour, &error)) {
        info = "cannot load: " + error;
      } else {
        render::Image alpha;
        // If the alpha image fails to load, the colour image's own alpha is used.
        const bool hasAlpha =
            !e.alpha.empty() && render::LoadImageFile((fs::path(dataDir) / e.alpha).string(), alpha, nullptr);
        bool keyed = false;
        cairo_surface_t* picture = ToSurface(colour, hasAlpha ? &alpha : nullptr, keyed);
        if (picture) {
          // Fits the thumbnail keeping its aspect ratio, enlarging small images too. For example,
          // 464 x 116 scales by 0.5 to 232 x 58 and is offset 87 px down.
          const double scale = std::min(kThumb / colour.width, kThumb / colour.height);
          const double w = colour.width * scale;
          const double h = colour.height * scale;
          cairo_save(cr);
          cairo_translate(cr, x + (kThumb - w) / 2, y + (kThumb - h) / 2);
          cairo_scale(cr, scale, scale);
          cairo_set_source_surface(cr, picture, 0, 0);
          cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
          cairo_paint(cr);
          cairo_restore(cr);
          cairo_surface_destroy(picture);
        }
        // The size label is written even when ToSurface returned null.
        info = std::to_string(colour.width) + " x " + std::to_string(colour.height);
        if (hasAlpha) info += "  + " + fs::path(e.alpha).filename().string();
        if (keyed) info += "  (colour key)";
      }
    }
    Label(cr, x, y + kThumb, e.relative, info);
  }
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(sheet, outPng.c_str());
  cairo_surface_destroy(sheet);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "contact-sheet: cannot write %s\n", outPng.c_str());
    return false;
  }
  std::printf("contact-sheet: %zu entries -> %s\n", entries.size(), outPng.c_str());
  return true;
}

// Returns 2 for wrong arguments and 1 when the sheet could not be made.
int RunContactSheet(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: strumvale-tool contact-sheet DATA_DIR OUT.png\n");
    return 2;
  }
  // Models are drawn lit and framed as render-test --model draws them, each
  // through a picture in a scratch folder.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("strumvale-sheet-" + std::to_string(::getpid()));
  // Errors here are ignored. If the folder is missing, model renders fail and each model cell gets
  // the empty frame.
  std::error_code ec;
  std::filesystem::create_directories(scratch, ec);
  // Every model renders to the same model.png, overwritten per cell; each image is loaded into a
  // surface before the next model renders.
  SetContactSheetModelDrawer([&scratch](cairo_t* cr, double x, double y, double size, const std::string& path) {
    const std::string picture = (scratch / "model.png").string();
    cairo_surface_t* image = nullptr;
    // When the render or the PNG load fails, the empty labelled frame is drawn instead.
    if (RenderModelPicture(path, picture)) image = cairo_image_surface_create_from_png(picture.c_str());
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      if (image) cairo_surface_destroy(image);
      EmptyModelCell(cr, x, y, size, path);
      return;
    }
    const double w = cairo_image_surface_get_width(image);
    const double h = cairo_image_surface_get_height(image);
    const double scale = std::min(size / w, size / h);
    cairo_save(cr);
    cairo_translate(cr, x + (size - w * scale) / 2, y + (size - h * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
  });
  const bool ok = MakeContactSheet(args[0], args[1]);
  std::filesystem::remove_all(scratch, ec);
  return ok ? 0 : 1;
}

CommandRegistrar contactSheet({"contact-sheet",
                               "contact-sheet DATA_DIR OUT.png   every picture (with its alpha) and model of a data "
                               "directory in a labelled grid",
                               RunContactSheet});

} // namespace
} // namespace tool
