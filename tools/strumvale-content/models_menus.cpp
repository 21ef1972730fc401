// The menus' 3D models: the backdrop plane behind every menu page and the
// plane that carries a captured page through the animated transition.
//
// Both planes are 2 × 2 units in the x-y plane at z = 0, facing -z (a camera
// in front of them looking along +z); the game stretches them by the
// screen's aspect ratio. The captured page is a 1024 × 768 picture in the top
// of a 1024-texel square target, so the page planes map u 0..1 and v 0..0.75.
// Their material has no image: the menu system binds the captured page.

#include "generators.h"
#include "model_build.h"
#include "model_textures.h"

#include <cairo.h>

#include <cmath>

namespace content {
namespace {

using namespace model_art;

using exporters::Matrix3;

constexpr int kColumns = 16, kRows = 12;
constexpr float kPageV = 768.0f / 1024.0f;

// The plane as a grid, so a morph can bend it.
Mesh PlaneGrid(float vBottom) {
  Mesh mesh;
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      const float s = static_cast<float>(column) / kColumns, t = static_cast<float>(row) / kRows;
      Vertex v;
      v.position = {-1.0f + 2.0f * s, 1.0f - 2.0f * t, 0.0f};
      v.normal = {0, 0, -1};
      v.u = s;
      v.v = t * vBottom;
      mesh.vertices.push_back(v);
    }
  }
  const std::uint32_t stride = kColumns + 1;
  for (std::uint32_t row = 0; row < kRows; ++row) {
    for (std::uint32_t column = 0; column < kColumns; ++column) {
      const std::uint32_t topLeft = row * stride + column, topRight = topLeft + 1;
      const std::uint32_t bottomLeft = topLeft + stride, bottomRight = bottomLeft + 1;
      mesh.triangles.push_back({bottomLeft, topLeft, topRight});
      mesh.triangles.push_back({bottomLeft, topRight, bottomRight});
    }
  }
  return mesh;
}

MaterialSpec PageMaterial() {
  MaterialSpec spec;
  spec.name = "Page";
  spec.selfIllumColour = {1, 1, 1};
  spec.twoSided = true;
  return spec;
}

// A dark concert hall: warm amber beams from above, blue haze, a glowing
// horizon and a floor of light.
void PaintBackdrop(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  const double w = canvas.Width(), h = canvas.Height();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.02, 0.02, 0.05);
  cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.06, 0.05, 0.12);
  cairo_pattern_add_color_stop_rgb(sky, 0.72, 0.2, 0.08, 0.05);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.03, 0.02, 0.03);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // Haze.
  cairo_pattern_t* haze = cairo_pattern_create_radial(w * 0.5, h * 0.7, 10, w * 0.5, h * 0.7, w * 0.6);
  cairo_pattern_add_color_stop_rgba(haze, 0, 0.25, 0.45, 0.95, 0.35);
  cairo_pattern_add_color_stop_rgba(haze, 1, 0.05, 0.1, 0.3, 0.0);
  cairo_set_source(cr, haze);
  cairo_paint(cr);
  cairo_pattern_destroy(haze);
  // Spotlight beams fanning down from the rig.
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (int beam = 0; beam < 7; ++beam) {
    const double top = w * (0.12 + 0.128 * beam);
    const double spread = (beam - 3) * w * 0.09;
    const double bottom = top + spread * 1.6;
    const Rgb colour = beam % 2 ? Rgb{0.3, 0.55, 1.0} : palette::kAmber;
    cairo_pattern_t* light = cairo_pattern_create_linear(0, 0, 0, h * 0.8);
    cairo_pattern_add_color_stop_rgba(light, 0, colour.r, colour.g, colour.b, 0.45);
    cairo_pattern_add_color_stop_rgba(light, 1, colour.r, colour.g, colour.b, 0.0);
    cairo_set_source(cr, light);
    cairo_move_to(cr, top - 6, 0);
    cairo_line_to(cr, top + 6, 0);
    cairo_line_to(cr, bottom + 70, h * 0.8);
    cairo_line_to(cr, bottom - 70, h * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // The lamp itself.
    cairo_pattern_t* lamp = cairo_pattern_create_radial(top, 6, 0, top, 6, 26);
    cairo_pattern_add_color_stop_rgba(lamp, 0, 1, 1, 0.95, 1);
    cairo_pattern_add_color_stop_rgba(lamp, 1, colour.r, colour.g, colour.b, 0);
    cairo_set_source(cr, lamp);
    cairo_arc(cr, top, 6, 26, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(lamp);
  }
  // The stage edge: a band of warm light with the crowd's silhouette in
  // front of it.
  cairo_pattern_t* stage = cairo_pattern_create_linear(0, h * 0.7, 0, h * 0.8);
  cairo_pattern_add_color_stop_rgba(stage, 0, 1.0, 0.55, 0.15, 0.0);
  cairo_pattern_add_color_stop_rgba(stage, 0.7, 1.0, 0.6, 0.2, 0.5);
  cairo_pattern_add_color_stop_rgba(stage, 1, 1.0, 0.45, 0.1, 0.0);
  cairo_set_source(cr, stage);
  cairo_rectangle(cr, 0, h * 0.7, w, h * 0.1);
  cairo_fill(cr);
  cairo_pattern_destroy(stage);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The crowd: heads and shoulders in two rows, a raised arm now and then.
  cairo_set_source_rgb(cr, 0.01, 0.01, 0.015);
  cairo_rectangle(cr, 0, h * 0.94, w, h * 0.06);
  cairo_fill(cr);
  for (int row = 0; row < 2; ++row) {
    const int count = row == 0 ? 34 : 26;
    for (int i = 0; i < count; ++i) {
      const double x = (i + 0.5 + 0.4 * (Hash(i, row, 7) - 0.5)) * w / count;
      const double head = (row == 0 ? 15 : 19) * (0.85 + 0.3 * Hash(i, row, 8));
      const double y = h * (row == 0 ? 0.875 : 0.915) + 10 * Hash(i, row, 9);
      cairo_arc(cr, x, y, head, 0, 2 * M_PI);
      cairo_fill(cr);
      RoundedRectangle(cr, x - head * 2.1, y + head * 0.9, head * 4.2, h, head);
      cairo_fill(cr);
      if (Hash(i, row, 10) > 0.72) {
        const double side = Hash(i, row, 11) > 0.5 ? 1 : -1;
        cairo_move_to(cr, x + side * head * 1.5, y + head * 1.4);
        cairo_line_to(cr, x + side * head * 2.2, y - head * 2.6);
        cairo_set_line_width(cr, head * 0.8);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
      }
    }
  }
  // Sparkles in the haze.
  for (int i = 0; i < 90; ++i) {
    const double x = Hash(i, 1, 6) * w, y = Hash(i, 2, 6) * h * 0.7, r = 0.6 + 1.6 * Hash(i, 3, 6);
    cairo_set_source_rgba(cr, 1, 0.9, 0.7, 0.3 + 0.5 * Hash(i, 4, 6));
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// One frame of the page turning about a vertical edge at `hingeX` (-1 or
// 1) by `angle` radians; points farther from the hinge turn further, so the
// page curls as it goes.
Matrix3 TurnAbout(float hingeX, float angle, float distance) {
  // Rotation about the vertical line x = hingeX, z = 0: the far side swings
  // away from the viewer (+z).
  const float a = hingeX < 0 ? angle : -angle;
  const float c = std::cos(a), s = std::sin(a);
  const Matrix3 rotation({c, 0, s}, {0, 1, 0}, {-s, 0, c}, {});
  return Matrix3::Translation({-hingeX, 0, 0}) * rotation * Matrix3::Translation({hingeX, 0, distance});
}

void WriteTransition(Output& out) {
  constexpr std::uint32_t kFramesEach = 16;
  const Mesh grid = PlaneGrid(kPageV);
  ModelScene materials;
  materials.AddMesh("Page", grid, materials.AddMaterial(PageMaterial()));

  // Every vertex moves on its own (the page curls).
  MorphMesh morph;
  morph.rest = grid;
  morph.materials.assign(grid.triangles.size(), 0);
  auto frame = [&](float hingeX, float progress) {
    std::vector<Vertex> vertices = grid.vertices;
    for (Vertex& v : vertices) {
      const float reach = std::abs(v.position.x - hingeX) / 2.0f; // 0 at the hinge, 1 at the far edge
      const float angle = progress * (1.4f + 0.5f * reach * reach) + progress * progress * 0.2f * (v.position.y + 1.0f);
      const Matrix3 turn = TurnAbout(hingeX, angle, progress * progress * 1.5f);
      v.position = turn.PointTransform(v.position);
      v.normal = exporters::Normalize(turn.VectorTransform(v.normal));
    }
    morph.frames.push_back(std::move(vertices));
  };
  // Animation 0, "in": the new page swings in on its right edge and settles.
  for (std::uint32_t f = 0; f < kFramesEach; ++f) {
    const float t = static_cast<float>(f) / (kFramesEach - 1);
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    frame(1.0f, 1.0f - eased);
  }
  // Animation 1, "out": the page turns away on its left edge.
  for (std::uint32_t f = 0; f < kFramesEach; ++f) {
    const float t = static_cast<float>(f) / (kFramesEach - 1);
    frame(-1.0f, t * t);
  }
  WriteMorph(materials, morph, 2048, "page", out, "MENUS/SCREENTRANSITION/screentransition.tam");
  out.WriteText("MENUS/SCREENTRANSITION/animation.dat",
                "# name, first frame, last frame, frames per second (tab separated)\nin\t0\t15\t30\nout\t16\t31\t30\n");
}

} // namespace

void WriteMenuModels(Output& out) {
  {
    Canvas backdrop(1024, 768);
    PaintBackdrop(backdrop);
    backdrop.WriteOpaque(out, "MENUS/SCREENTRANSITION/backdrop.png");
  }
  {
    ModelScene scene;
    scene.AddMesh("Page", PlaneGrid(kPageV), scene.AddMaterial(PageMaterial()));
    ExportModel(scene, out, "MENUS/SCREENTRANSITION/plane.tmd");
  }
  {
    ModelScene scene;
    MaterialSpec spec;
    spec.name = "Backdrop";
    spec.diffuse = "backdrop.png";
    spec.selfIllumColour = {1, 1, 1};
    scene.AddMesh("Backdrop", PlaneGrid(1.0f), scene.AddMaterial(spec));
    ExportModel(scene, out, "MENUS/SCREENTRANSITION/backgroundplane.tmd");
  }
  WriteTransition(out);
}

} // namespace content
