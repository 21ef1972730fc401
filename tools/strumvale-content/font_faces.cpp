#include "font_faces.h"

#include <cairo-ft.h>

#include <cstdlib>
#include <vector>

namespace content {

std::string FontFacePath(const char* face) {
  const char* root = std::getenv("STRUMVALE_FONT_DIR");
  std::string path = root && *root ? root : "/usr/share/fonts";
  if (path.back() != '/') path += '/';
  return path + face;
}

namespace {

// One FreeType library for the whole run: Cairo may keep faces cached after
// their last user is gone, so it is never shut down.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library created = nullptr;
    return FT_Init_FreeType(&created) == 0 ? created : nullptr;
  }();
  return library;
}

const cairo_user_data_key_t kFaceKey{};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

} // namespace

Face::Face(const char* face) {
  FT_Library library = Library();
  if (!library || FT_New_Face(library, FontFacePath(face).c_str(), 0, &face_) != 0) {
    face_ = nullptr;
    return;
  }
  cairoFace_ = cairo_ft_font_face_create_for_ft_face(face_, FT_LOAD_NO_HINTING);
  // Cairo frees the FreeType face when it lets go of its own face.
  if (cairo_font_face_set_user_data(cairoFace_, &kFaceKey, face_, DoneFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace_);
    cairoFace_ = nullptr;
    FT_Done_Face(face_);
    face_ = nullptr;
  }
}

Face::~Face() {
  if (cairoFace_) cairo_font_face_destroy(cairoFace_);
}

void Face::Use(cairo_t* cr, double size) const {
  cairo_set_font_face(cr, cairoFace_);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double TextWidth(cairo_t* cr, const char* text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  return extents.x_advance;
}

void TextPath(cairo_t* cr, const Face&, const char* text, double x, double y) {
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text);
}

} // namespace content
