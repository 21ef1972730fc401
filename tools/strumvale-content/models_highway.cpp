// The highway's models: the scrolling fretboard and its frame, the Star
// Power side glow, beat lines, fret buttons, the note families, the lane
// lightning and the board explosion. Highway space: lanes at x = -20..20,
// the strike line at z = 0, the board surface at y = 0 and 300 units of
// board ahead.

#include "generators.h"
#include "model_build.h"
#include "model_textures.h"

#include "base/random.h"

#include <cairo.h>

#include <cmath>
#include <string>

namespace content {
namespace {

using namespace model_art;

using exporters::Matrix3;

constexpr float kBoardHalfWidth = 25.0f;
constexpr float kBoardLength = 300.0f;
constexpr float kLaneSpacing = 10.0f;
constexpr const char* kLaneNames[5] = {"green", "red", "yellow", "blue", "orange"};

float LaneX(int lane) { return -20.0f + kLaneSpacing * static_cast<float>(lane); }

// ---------------------------------------------------------------------------
// Images

// Dark rosewood with four frets per repeat, pearl inlays and the five lane
// strings; it tiles along v (one repeat is the whole board).
void PaintFretboard(Canvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.FillPixels([&](int x, int y) {
    const double u = (x + 0.5) / w;
    const double column = Hash(x / 3, 0, 11) * 0.5 + Hash(x / 9, 1, 12) * 0.5;
    const double phase = Hash(x / 5, 2, 13) * 6.2831853;
    const double grain = 0.5 + 0.5 * std::sin(6.2831853 * 3.0 * y / h + phase + 2.0 * std::sin(6.2831853 * y / h));
    const double fine = Hash(x, y, 14) * 0.06;
    const double edge = std::min(1.0, std::min(u, 1.0 - u) * 9.0);
    const double shade = (0.55 + 0.25 * column + 0.15 * grain + fine) * (0.45 + 0.55 * edge);
    return Rgb{0.19 * shade, 0.105 * shade, 0.06 * shade};
  });
  cairo_t* cr = canvas.Cr();
  // Inlays between the frets, drawn under the strings.
  for (int k = 0; k < 4; ++k) {
    const double y = h * (0.125 + 0.25 * k);
    const bool doubleDot = k % 2 == 1;
    for (int d = 0; d < (doubleDot ? 2 : 1); ++d) {
      const double x = doubleDot ? w * (d == 0 ? 0.4 : 0.6) : w * 0.4;
      cairo_pattern_t* pearl = cairo_pattern_create_radial(x - 3, y - 3, 1, x, y, 11);
      cairo_pattern_add_color_stop_rgb(pearl, 0, 0.95, 0.95, 0.9);
      cairo_pattern_add_color_stop_rgb(pearl, 0.7, 0.72, 0.74, 0.72);
      cairo_pattern_add_color_stop_rgb(pearl, 1, 0.45, 0.42, 0.4);
      cairo_set_source(cr, pearl);
      cairo_arc(cr, x, y, 10, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_pattern_destroy(pearl);
    }
  }
  // Frets: nickel wires with a shadow on the near side; the one at the seam
  // is drawn at both edges so the repeat closes.
  for (int k = 0; k <= 4; ++k) {
    const double y = h * 0.25 * k;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_rectangle(cr, 0, y + 1.5, w, 4);
    cairo_fill(cr);
    cairo_pattern_t* wire = cairo_pattern_create_linear(0, y - 2, 0, y + 2);
    cairo_pattern_add_color_stop_rgb(wire, 0, 0.3, 0.3, 0.32);
    cairo_pattern_add_color_stop_rgb(wire, 0.45, 0.7, 0.7, 0.72);
    cairo_pattern_add_color_stop_rgb(wire, 1, 0.28, 0.28, 0.3);
    cairo_set_source(cr, wire);
    cairo_rectangle(cr, 0, y - 2, w, 4);
    cairo_fill(cr);
    cairo_pattern_destroy(wire);
  }
  // Lane strings at u = 0.1, 0.3, ... 0.9 (x = -20 .. 20).
  for (int lane = 0; lane < 5; ++lane) {
    const double x = w * (0.1 + 0.2 * lane);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_rectangle(cr, x + 1.5, 0, 3, h);
    cairo_fill(cr);
    cairo_pattern_t* string = cairo_pattern_create_linear(x - 2, 0, x + 2, 0);
    cairo_pattern_add_color_stop_rgb(string, 0, 0.5, 0.5, 0.52);
    cairo_pattern_add_color_stop_rgb(string, 0.4, 0.98, 0.96, 0.9);
    cairo_pattern_add_color_stop_rgb(string, 1, 0.45, 0.44, 0.42);
    cairo_set_source(cr, string);
    cairo_rectangle(cr, x - 2, 0, 4, h);
    cairo_fill(cr);
    cairo_pattern_destroy(string);
  }
}

// Brushed dark chrome for the rails, with an amber edge line.
void PaintRail(Canvas& canvas) {
  const int h = canvas.Height();
  canvas.FillPixels([&](int x, int y) {
    const double t = (y + 0.5) / h;
    const double band = 0.25 + 0.55 * std::pow(std::sin(M_PI * t), 3.0) + 0.05 * Hash(x / 4, y, 21);
    if (t < 0.08) return Rgb{1.0 * 0.9, 0.66 * 0.9, 0.12 * 0.9};
    return Rgb{band * 0.8, band * 0.82, band * 0.88};
  });
}

// A vertical glow for additive drawing: bright at the bottom row.
void PaintVerticalGlow(Canvas& canvas, Rgb colour, double power) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.FillPixels([&](int x, int y) {
    const double t = 1.0 - (y + 0.5) / h;
    const double across = std::sin(M_PI * (x + 0.5) / w);
    const double k = std::pow(t, power) * (0.6 + 0.4 * across);
    return Rgb{colour.r * k, colour.g * k, colour.b * k};
  });
}

// A bar of light across the board: bright along its middle row.
void PaintBeatLine(Canvas& canvas, double brightness) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.FillPixels([&](int x, int y) {
    const double across = 1.0 - std::abs((y + 0.5) / h * 2.0 - 1.0);
    const double edge = std::min(1.0, std::min(x + 0.5, w - x - 0.5) / (w * 0.04));
    const double k = brightness * std::pow(across, 1.6) * edge;
    return Rgb{k, k * 0.93, k * 0.8};
  });
}

// The radial profile of a gem, left (u = 0, its underside) to right (its
// top centre): black glossy base, white rim, coloured crown.
void PaintGem(Canvas& canvas, Rgb colour, bool hammerOn) {
  const int w = canvas.Width();
  canvas.FillPixels([&](int x, int) {
    const double u = (x + 0.5) / w;
    if (u < 0.33) return Rgb{0.05 + 0.1 * u, 0.05 + 0.1 * u, 0.06 + 0.12 * u};
    if (u < 0.52) {
      const double t = (u - 0.33) / 0.19;
      const double k = 0.78 + 0.2 * std::sin(M_PI * t);
      return Rgb{k, k, k * 1.02};
    }
    if (u < 0.58) return Darker(colour, 0.45);
    if (hammerOn && u > 0.76) return Rgb{0.97, 0.97, 0.97};
    const double t = (u - 0.58) / 0.42;
    return Mix(Darker(colour, 0.15), Lighter(colour, 0.45), t * t);
  });
}

// Fret button rims: chrome ring, dark well; lit buttons glow in their
// lane's colour. `columns` side by side, each 1/columns of the width.
void PaintButtons(Canvas& canvas, bool lit) {
  const int w = canvas.Width();
  constexpr int kColumns = 8;
  const int columnWidth = lit ? w / kColumns : w;
  canvas.FillPixels([&](int x, int) {
    const int column = lit ? x / columnWidth : 0;
    const double u = (x % columnWidth + 0.5) / columnWidth;
    const Rgb colour = lit && column < 5 ? palette::kLanes[column] : Rgb{0.6, 0.6, 0.65};
    if (u < 0.3) return Rgb{0.06, 0.06, 0.07};
    if (u < 0.55) {
      const double k = 0.55 + 0.4 * std::sin(M_PI * (u - 0.3) / 0.25);
      return lit ? Lighter(colour, 0.25 * k) : Rgb{k * 0.85, k * 0.87, k * 0.92};
    }
    if (u < 0.7) return lit ? colour : Rgb{0.12, 0.12, 0.13};
    return lit ? Lighter(colour, (u - 0.7) / 0.3 * 0.8) : Rgb{0.03, 0.03, 0.035};
  });
}

// A forked electric bolt on black, for additive drawing.
void PaintLightning(Canvas& canvas, int seed) {
  canvas.FillPixels([](int, int) { return Rgb{0, 0, 0}; });
  cairo_t* cr = canvas.Cr();
  const int w = canvas.Width(), h = canvas.Height();
  // A main bolt from the bottom to the top and two shorter forks.
  for (int bolt = 0; bolt < 3; ++bolt) {
    const bool main = bolt == 0;
    const int steps = main ? 14 : 7;
    const double top = main ? h * 0.02 : h * (0.35 + 0.15 * bolt);
    cairo_new_path(cr);
    cairo_move_to(cr, w * 0.5, h);
    for (int i = 1; i <= steps; ++i) {
      const double swing = main ? w * 0.5 : w * 0.8 * i / steps;
      cairo_line_to(cr, w * 0.5 + (Hash(i, bolt, seed) - 0.5) * swing, h - (h - top) * i / steps);
    }
    cairo_path_t* path = cairo_copy_path(cr);
    const double width = main ? 16 : 9;
    GlowStroke(cr, palette::kStarPower, width * 2.5, 6, 0.8);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    cairo_set_source_rgb(cr, 0.85, 0.97, 1.0);
    cairo_set_line_width(cr, width * 0.3);
    cairo_stroke(cr);
  }
}

void WriteHighwayImages(Output& out) {
  {
    Canvas board(256, 1024);
    PaintFretboard(board);
    board.WriteOpaque(out, "MODELS/fretboard.png");
    // The explosion's pieces are loaded from their own folder.
    board.WriteOpaque(out, "MODELS/BOARDEXPLODE/fretboard.png");
  }
  {
    Canvas rail(64, 64);
    PaintRail(rail);
    rail.WriteOpaque(out, "MODELS/rail.png");
    rail.WriteOpaque(out, "MODELS/BOARDEXPLODE/rail.png");
  }
  {
    Canvas glow(16, 128);
    PaintVerticalGlow(glow, palette::kStarPower, 1.8);
    glow.WriteOpaque(out, "MODELS/sideglow.png");
  }
  const struct {
    const char* name;
    double brightness;
  } beats[] = {{"MODELS/beatmajor.png", 1.0}, {"MODELS/beatminor.png", 0.6}, {"MODELS/beatminorminor.png", 0.32}};
  for (const auto& beat : beats) {
    Canvas line(128, 16);
    PaintBeatLine(line, beat.brightness);
    line.WriteOpaque(out, beat.name);
  }
  for (int lane = 0; lane < 6; ++lane) {
    const Rgb colour = lane < 5 ? palette::kLanes[lane] : palette::kStarPower;
    const std::string name = lane < 5 ? kLaneNames[lane] : "starpower";
    for (bool hammerOn : {false, true}) {
      Canvas gem(128, 4);
      PaintGem(gem, colour, hammerOn);
      gem.WriteOpaque(out, std::string("MODELS/") + (hammerOn ? "gemhopo_" : "gem_") + name + ".png");
    }
  }
  {
    Canvas up(128, 4);
    PaintButtons(up, false);
    up.WriteOpaque(out, "MODELS/tab.png");
    Canvas lit(1024, 4);
    PaintButtons(lit, true);
    lit.WriteOpaque(out, "MODELS/tablit.png");
  }
  {
    Canvas bolt(128, 512);
    PaintLightning(bolt, 7);
    bolt.WriteOpaque(out, "MODELS/lightning.png");
  }
}

// ---------------------------------------------------------------------------
// Materials

// Lit by the stage's lights, with a glow of its own so the highway stays
// readable on a dark stage.
MaterialSpec Textured(const std::string& name, const std::string& image, float shininess = 0.2f,
                      float specularLevel = 0.0f, float glow = 0.3f) {
  MaterialSpec spec;
  spec.name = name;
  spec.diffuse = image;
  spec.shininess = shininess;
  spec.specularLevel = specularLevel;
  spec.selfIllumColour = {glow, glow, glow};
  return spec;
}

// Drawn once, additively, with its glow image.
MaterialSpec Glow(const std::string& name, const std::string& image) {
  MaterialSpec spec;
  spec.name = name;
  spec.selfIllum = image;
  spec.selfIllumColour = {1, 1, 1};
  spec.twoSided = true;
  return spec;
}

// ---------------------------------------------------------------------------
// Models

void WriteFretboard(Output& out) {
  ModelScene scene;
  // One repeat of the image along the whole board: v runs from the far end
  // (0) to the strike line (1), so offsetting v by -now / 2 brings the frets
  // towards the player at the notes' speed.
  Mesh board;
  constexpr int kSections = 10; // short triangles keep the perspective interpolation tidy
  for (int i = 0; i < kSections; ++i) {
    const float z0 = kBoardLength * static_cast<float>(i) / kSections;
    const float z1 = kBoardLength * static_cast<float>(i + 1) / kSections;
    board.Append(FloorQuad(-kBoardHalfWidth, kBoardHalfWidth, z0, z1, 0.0f,
                           {0, 1.0f - z1 / kBoardLength, 1, 1.0f - z0 / kBoardLength}));
  }
  scene.AddMesh("Fretboard", board, scene.AddMaterial(Textured("Fretboard", "fretboard.png", 0.3f, 0.15f, 0.45f)));
  ExportModel(scene, out, "MODELS/fretboard.tmd");
}

Mesh RailMeshes() {
  Mesh rails;
  for (float side : {-1.0f, 1.0f}) {
    const float inner = side * kBoardHalfWidth, outer = side * (kBoardHalfWidth + 2.2f);
    rails.Append(
        Box({std::min(inner, outer), -0.6f, -9.0f}, {std::max(inner, outer), 0.9f, kBoardLength}, {0, 0, 1, 1}));
  }
  // The strike line: a chrome bar across the board under the buttons.
  rails.Append(Box({-kBoardHalfWidth, 0.0f, -0.9f}, {kBoardHalfWidth, 0.25f, 0.9f}, {0, 0.1f, 1, 0.9f}));
  return rails;
}

Mesh BoardEndMesh() {
  // The stretch of board behind the strike line, where the buttons sit.
  return Box({-kBoardHalfWidth, -0.6f, -9.0f}, {kBoardHalfWidth, -0.02f, 0.0f}, {0, 0.97f, 1, 1.0f});
}

void WriteFretboardFrame(Output& out) {
  ModelScene scene;
  scene.AddMesh("Rails", RailMeshes(), scene.AddMaterial(Textured("Rail", "rail.png", 0.5f, 0.6f)));
  scene.AddMesh("BoardEnd", BoardEndMesh(),
                scene.AddMaterial(Textured("BoardEnd", "fretboard.png", 0.2f, 0.0f, 0.45f)));
  ExportModel(scene, out, "MODELS/fretboardframe.tmd");
}

void WriteSideGlow(Output& out) {
  ModelScene scene;
  Mesh glow;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * (kBoardHalfWidth + 1.2f);
    glow.Append(Quad({x, 0.5f, -9.0f}, {x, 0.5f, kBoardLength}, {x, 14.0f, kBoardLength}, {x, 14.0f, -9.0f}));
  }
  scene.AddMesh("SideGlow", glow, scene.AddMaterial(Glow("SideGlow", "sideglow.png")));
  ExportModel(scene, out, "MODELS/sideglow.tmd");
}

void WriteBeatLines(Output& out) {
  const struct {
    const char* file;
    const char* image;
    float depth;
  } kinds[] = {{"MODELS/majorbar.tmd", "beatmajor.png", 2.4f},
               {"MODELS/minorbar.tmd", "beatminor.png", 1.6f},
               {"MODELS/minorminorbar.tmd", "beatminorminor.png", 1.0f}};
  for (const auto& kind : kinds) {
    ModelScene scene;
    // Slightly above the board so it is not lost in its depth.
    Mesh line = FloorQuad(-kBoardHalfWidth, kBoardHalfWidth, -kind.depth / 2, kind.depth / 2, 1.05f);
    scene.AddMesh("BeatLine", line, scene.AddMaterial(Glow("BeatLine", kind.image)));
    ExportModel(scene, out, kind.file);
  }
}

// A note gem: a rounded puck on the board (y = 0 at its underside).
Mesh GemMesh(bool hammerOn) {
  const float s = hammerOn ? 0.82f : 1.0f;
  const float top = hammerOn ? 0.8f : 1.0f;
  const std::vector<ProfilePoint> profile = {
      {0.0f, 0.0f, 0.05f},           {3.0f * s, 0.0f, 0.1f},         {3.8f * s, 0.4f * top, 0.2f},
      {3.9f * s, 0.9f * top, 0.3f},  {3.9f * s, 0.9f * top, 0.36f},  {3.9f * s, 1.3f * top, 0.45f},
      {3.5f * s, 1.75f * top, 0.5f}, {3.5f * s, 1.75f * top, 0.56f}, {2.9f * s, 1.95f * top, 0.64f},
      {1.6f * s, 2.2f * top, 0.82f}, {0.0f, 2.3f * top, 0.98f}};
  return Lathe(profile, 32, 1.0f, 0.78f, 0.1f, 0.9f);
}

// A five-pointed star with a raised crown, seen from above; it spins about
// the y axis through its centre.
Mesh StarMesh(bool hammerOn) {
  const float s = hammerOn ? 0.82f : 1.0f;
  const float top = hammerOn ? 0.8f : 1.0f;
  std::vector<Vec3> outline;
  for (int i = 0; i < 10; ++i) {
    // Point 0 faces away from the player (+z).
    const float angle = kPi / 2 + static_cast<float>(i) * kPi / 5;
    const float radius = (i % 2 == 0 ? 5.0f : 2.3f) * s;
    outline.push_back({radius * std::cos(angle), 0, radius * std::sin(angle)});
  }
  Mesh star;
  auto triangle = [&](Vertex a, Vertex b, Vertex c) {
    const Vec3 n = exporters::Normalize(exporters::Cross(b.position - a.position, c.position - a.position));
    a.normal = b.normal = c.normal = n;
    const auto base = static_cast<std::uint32_t>(star.vertices.size());
    star.vertices.insert(star.vertices.end(), {a, b, c});
    star.triangles.push_back({base, base + 1, base + 2});
  };
  auto at = [](Vec3 p, float scale, float y, float u) {
    Vertex v;
    v.position = {p.x * scale, y, p.z * scale};
    v.u = u;
    v.v = 0.5f;
    return v;
  };
  const float rimTop = 1.2f * top, crownEdge = 1.55f * top, apex = 2.4f * top;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec3 a = outline[i], b = outline[(i + 1) % outline.size()];
    // Side wall.
    triangle(at(a, 1, 0, 0.3f), at(b, 1, 0, 0.3f), at(b, 1, rimTop, 0.46f));
    triangle(at(a, 1, 0, 0.3f), at(b, 1, rimTop, 0.46f), at(a, 1, rimTop, 0.46f));
    // White bevel up to the crown.
    triangle(at(a, 1, rimTop, 0.47f), at(b, 1, rimTop, 0.47f), at(b, 0.82f, crownEdge, 0.51f));
    triangle(at(a, 1, rimTop, 0.47f), at(b, 0.82f, crownEdge, 0.51f), at(a, 0.82f, crownEdge, 0.51f));
    // The coloured crown rising to the centre.
    triangle(at(a, 0.82f, crownEdge, 0.6f), at(b, 0.82f, crownEdge, 0.6f), at({0, 0, 0}, 0, apex, 0.98f));
  }
  // Which way round the outline runs decides the winding: make the first
  // side wall face outwards, and every other face with it.
  const Vertex& v0 = star.vertices[0];
  const Vec3 centre{0, v0.position.y, 0};
  if (exporters::Dot(v0.normal, v0.position - centre) < 0) {
    for (auto& t : star.triangles) std::swap(t[1], t[2]);
    for (Vertex& v : star.vertices) v.normal = -v.normal;
  }
  return star;
}

void WriteNote(Output& out, const std::string& path, const Mesh& mesh, const std::string& image) {
  ModelScene scene;
  MaterialSpec gem = Textured("Gem", image, 0.6f, 0.9f);
  gem.ambient = {0.6f, 0.6f, 0.6f};
  scene.AddMesh("Note", mesh, scene.AddMaterial(gem));
  ExportModel(scene, out, path);
}

void WriteNotes(Output& out) {
  for (bool hammerOn : {false, true}) {
    const Mesh gem = GemMesh(hammerOn);
    const Mesh star = StarMesh(hammerOn);
    const std::string suffix = hammerOn ? "hopo" : "";
    const std::string prefix = hammerOn ? "gemhopo_" : "gem_";
    for (int lane = 0; lane < 5; ++lane) {
      const std::string image = prefix + kLaneNames[lane] + ".png";
      const std::string n = std::to_string(lane + 1);
      WriteNote(out, "MODELS/note" + suffix + n + ".tmd", gem, image);
      WriteNote(out, "MODELS/starnote" + suffix + n + ".tmd", star, image);
    }
    const std::string image = prefix + "starpower.png";
    WriteNote(out, "MODELS/starpowernote" + suffix + ".tmd", gem, image);
    WriteNote(out, "MODELS/starpowerstar" + suffix + ".tmd", star, image);
  }
}

Mesh ButtonMesh() {
  const std::vector<ProfilePoint> profile = {
      {0.0f, 0.0f, 0.05f}, {4.6f, 0.0f, 0.2f},  {4.7f, 0.5f, 0.3f},  {4.5f, 1.1f, 0.42f},  {3.9f, 1.35f, 0.52f},
      {3.3f, 1.1f, 0.58f}, {3.2f, 0.6f, 0.68f}, {3.2f, 0.6f, 0.72f}, {1.6f, 0.62f, 0.86f}, {0.0f, 0.64f, 0.98f}};
  return Lathe(profile, 32, 1.0f, 0.78f, 0.1f, 0.9f);
}

void WriteButtons(Output& out) {
  const Mesh button = ButtonMesh();
  {
    ModelScene scene;
    scene.AddMesh("Button", button, scene.AddMaterial(Textured("Button", "tab.png", 0.6f, 0.8f)));
    ExportModel(scene, out, "MODELS/tab.tmd");
  }
  {
    // The held button shows column 0 of its atlas; the game moves u by
    // lane × 0.125 to pick the lane's colour.
    Mesh lit = button;
    lit.MapUv([](float& u, float&) { u = 0.004f + u * 0.117f; });
    ModelScene scene;
    MaterialSpec spec = Textured("ButtonLit", "tablit.png", 0.6f, 0.8f);
    spec.selfIllumColour = {0.55f, 0.55f, 0.55f};
    scene.AddMesh("ButtonLit", lit, scene.AddMaterial(spec));
    ExportModel(scene, out, "MODELS/tablit.tmd");
  }
}

void WriteLightning(Output& out) {
  for (int lane = 0; lane < 5; ++lane) {
    ModelScene scene;
    Mesh bolt = FacingQuad({LaneX(lane), 15.0f, 0.0f}, 9.0f, 30.0f);
    scene.AddMesh("Lightning", bolt, scene.AddMaterial(Glow("Lightning", "lightning.png")));
    ExportModel(scene, out, "MODELS/lightning" + std::to_string(lane + 1) + ".tmd");
  }
}

// The board bursting into chunks that spin away under gravity.
void WriteBoardExplosion(Output& out) {
  constexpr std::uint32_t kFrames = 45;
  constexpr float kRate = 30.0f;
  constexpr int kAcross = 5, kAlong = 15;
  base::SeedRandom(1977);
  ModelScene materials;
  materials.AddMesh("Board", FloorQuad(0, 1, 0, 1, 0),
                    materials.AddMaterial(Textured("Fretboard", "fretboard.png", 0.3f, 0.15f, 0.45f)));
  materials.AddMesh("Rails", FloorQuad(0, 1, 0, 1, 0), materials.AddMaterial(Textured("Rail", "rail.png", 0.5f, 0.6f)));

  std::vector<MorphPiece> pieces;
  auto fly = [&](MorphPiece& piece, Vec3 centre) {
    const Vec3 velocity{centre.x * 1.4f + base::RandomFloat(-12, 12), base::RandomFloat(25, 70),
                        base::RandomFloat(-25, 15) - centre.z * 0.05f};
    const Vec3 axis =
        exporters::Normalize({base::RandomFloat(-1, 1), base::RandomFloat(-1, 1), base::RandomFloat(-1, 1)});
    const float spin = base::RandomFloat(2, 9) * (base::RandomInt(0, 1) ? 1.0f : -1.0f);
    const float delay = std::max(0.0f, centre.z / kBoardLength * 0.25f + base::RandomFloat(0, 0.05f));
    for (std::uint32_t f = 0; f < kFrames; ++f) {
      const float t = std::max(0.0f, static_cast<float>(f) / kRate - delay);
      const Vec3 offset = velocity * t + Vec3{0, -45.0f * t * t, 0};
      // Rotation about `axis` through the piece's centre (Rodrigues).
      const float angle = spin * t, c = std::cos(angle), s = std::sin(angle), k = 1 - c;
      const Vec3 a = axis;
      const Matrix3 rotation({c + a.x * a.x * k, a.x * a.y * k + a.z * s, a.x * a.z * k - a.y * s},
                             {a.y * a.x * k - a.z * s, c + a.y * a.y * k, a.y * a.z * k + a.x * s},
                             {a.z * a.x * k + a.y * s, a.z * a.y * k - a.x * s, c + a.z * a.z * k}, {});
      piece.frames.push_back(Matrix3::Translation(-centre) * rotation * Matrix3::Translation(centre + offset));
    }
  };
  const float chunkWidth = 2 * kBoardHalfWidth / kAcross, chunkLength = kBoardLength / kAlong;
  for (int i = 0; i < kAcross; ++i) {
    for (int j = 0; j < kAlong; ++j) {
      const float x0 = -kBoardHalfWidth + chunkWidth * static_cast<float>(i), x1 = x0 + chunkWidth;
      const float z0 = chunkLength * static_cast<float>(j), z1 = z0 + chunkLength;
      MorphPiece piece;
      piece.mesh = Box({x0, -1.2f, z0}, {x1, 0.0f, z1});
      // Every side shows the board's grain; the top its own stretch of it.
      const UvRect top{(x0 + kBoardHalfWidth) / (2 * kBoardHalfWidth), 1.0f - z1 / kBoardLength,
                       (x1 + kBoardHalfWidth) / (2 * kBoardHalfWidth), 1.0f - z0 / kBoardLength};
      piece.mesh.MapUv([&](float& u, float& v) {
        u = top.u0 + u * (top.u1 - top.u0);
        v = top.v0 + v * (top.v1 - top.v0);
      });
      fly(piece, {(x0 + x1) / 2, -0.6f, (z0 + z1) / 2});
      pieces.push_back(std::move(piece));
    }
  }
  for (float side : {-1.0f, 1.0f}) {
    for (int j = 0; j < 6; ++j) {
      const float z0 = 50.0f * static_cast<float>(j), z1 = z0 + 50.0f;
      const float inner = side * kBoardHalfWidth, outer = side * (kBoardHalfWidth + 2.2f);
      MorphPiece piece;
      piece.material = 1;
      piece.mesh = Box({std::min(inner, outer), -0.6f, z0}, {std::max(inner, outer), 0.9f, z1});
      fly(piece, {(inner + outer) / 2, 0.15f, (z0 + z1) / 2});
      pieces.push_back(std::move(piece));
    }
  }
  WriteMorph(materials, RigidPieces(pieces, kFrames), 32, "boardexplode", out, "MODELS/BOARDEXPLODE/boardexplode.tam");
  out.WriteText("MODELS/BOARDEXPLODE/animation.dat",
                "# name, first frame, last frame, frames per second (tab separated)\nexplode\t0\t44\t30\n");
}

} // namespace

void WriteHighwayModels(Output& out) {
  WriteHighwayImages(out);
  WriteFretboard(out);
  WriteFretboardFrame(out);
  WriteSideGlow(out);
  WriteBeatLines(out);
  WriteNotes(out);
  WriteButtons(out);
  WriteLightning(out);
  WriteBoardExplosion(out);
}

} // namespace content
