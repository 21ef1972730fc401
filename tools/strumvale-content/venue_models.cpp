// The models placed in the default venue (STAGE/MODELS/): the lighting
// truss, speaker cabinets stacked by a placed "stack" model through its own
// helper nodes, the amplifier head, the drum kit, the chrome mirror ball
// (cube-mapped), the skybox and the swinging moving-head lights (a morph
// animation). Stage coordinates: x right, y up, z towards the back wall;
// the deck top is y = 0, its front edge z = 0.

#include "venue.h"

#include "model_build.h"

#include <cmath>
#include <string>
#include <vector>

namespace content::venue {
namespace {

using exporters::Matrix3;

const std::string kFolder = "STAGE/MODELS/";

MaterialSpec Textured(const std::string& name, const std::string& image, float shininess = 0.2f,
                      float specular = 0.2f) {
  MaterialSpec spec;
  spec.name = name;
  spec.diffuse = image;
  spec.shininess = shininess;
  spec.specularLevel = specular;
  return spec;
}

// A beam of the truss from a to b (axis-aligned), w thick.
Mesh Beam(Vec3 a, Vec3 b, float w) {
  Vec3 lo{std::min(a.x, b.x) - w / 2, std::min(a.y, b.y) - w / 2, std::min(a.z, b.z) - w / 2};
  Vec3 hi{std::max(a.x, b.x) + w / 2, std::max(a.y, b.y) + w / 2, std::max(a.z, b.z) + w / 2};
  const float length = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  return Box(lo, hi, {0, 0, 1, length / 40.0f});
}

// A cylinder about y from y0 to y1 with capped ends.
Mesh Cylinder(float radius, float y0, float y1, int segments, float u0 = 0.0f, float u1 = 1.0f) {
  return Lathe({{0, y0, u0}, {radius, y0, u0}, {radius, y0, u0}, {radius, y1, u1}, {radius, y1, u1}, {0, y1, u1}},
               segments, 1.0f, 1.0f, 0.0f, 1.0f);
}

Mesh Sphere(float radius, int rings, int segments) {
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    const float a = kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({radius * std::sin(a), -radius * std::cos(a), static_cast<float>(i) / static_cast<float>(rings)});
  }
  return Lathe(profile, segments, 1.0f, 1.0f, 0.0f, 4.0f);
}

Mesh Moved(Mesh mesh, const Matrix3& m) {
  mesh.Transform(m);
  return mesh;
}

void WriteTruss(Output& out) {
  ModelScene scene;
  exporters::Mtl* lattice = scene.AddMaterial(Textured("Truss", "lattice.png", 0.5f, 0.6f));
  Mesh truss;
  constexpr float kX = 200, kTop = 235, kFront = 20, kBack = 200, kW = 10;
  for (float x : {-kX, kX}) {
    for (float z : {kFront, kBack}) truss.Append(Beam({x, -40, z}, {x, kTop, z}, kW));
    truss.Append(Beam({x, kTop, kFront}, {x, kTop, kBack}, kW));
  }
  for (float z : {kFront, kBack}) truss.Append(Beam({-kX, kTop, z}, {kX, kTop, z}, kW));
  scene.AddMesh("Truss", truss, lattice);
  ExportModel(scene, out, kFolder + "truss.tmd");
}

void WriteCabinet(Output& out) {
  ModelScene scene;
  exporters::Mtl* grille = scene.AddMaterial(Textured("Grille", "grille.png"));
  exporters::Mtl* tolex = scene.AddMaterial(Textured("Tolex", "metal.png"));
  // 60 wide, 60 high, 34 deep, standing on y = 0, front facing -z.
  scene.AddMesh("Cabinet", Box({-30, 0, -17}, {30, 60, 17}, {0, 0, 1, 1}), tolex);
  scene.AddMesh("Front", FacingQuad({0, 30, -17.2f}, 58, 58), grille);
  ExportModel(scene, out, kFolder + "cabinet.tmd");
}

void WriteAmpHead(Output& out) {
  ModelScene scene;
  exporters::Mtl* face = scene.AddMaterial(Textured("Panel", "amphead.png", 0.3f, 0.3f));
  exporters::Mtl* tolex = scene.AddMaterial(Textured("Tolex", "metal.png"));
  scene.AddMesh("Head", Box({-30, 0, -15}, {30, 24, 15}), tolex);
  scene.AddMesh("Panel", FacingQuad({0, 12, -15.2f}, 58, 15), face);
  ExportModel(scene, out, kFolder + "amphead.tmd");
}

// The stack: a low plinth whose helpers stack two cabinets and a head (the
// nested placements of a placed model).
void WriteStack(Output& out) {
  ModelScene scene;
  exporters::Mtl* metal = scene.AddMaterial(Textured("Plinth", "metal.png"));
  scene.AddMesh("Plinth", Box({-32, 0, -19}, {32, 4, 19}), metal);
  scene.AddHelper("Cab01", {0, 4, 0});
  scene.AddHelper("Cab02", {0, 64, 0});
  scene.AddHelper("Head01", {0, 124, 0});
  formats::TmdFile file;
  if (!BuildModelFile(scene, file)) {
    out.Fail("stack.tmd: nothing to export");
    return;
  }
  for (formats::HelperRecord& helper : file.helpers) {
    helper.userText.hasUserText = 1;
    helper.userText.text = helper.name.rfind("Head", 0) == 0 ? "MODELS/amphead.tmd" : "MODELS/cabinet.tmd";
  }
  out.Write(kFolder + "stack.tmd", formats::WriteTmd(file));
}

void WriteDrums(Output& out) {
  ModelScene scene;
  exporters::Mtl* shell = scene.AddMaterial(Textured("Shell", "drumshell.png", 0.6f, 0.5f));
  exporters::Mtl* head = scene.AddMaterial(Textured("Head", "drumhead.png"));
  exporters::Mtl* brass = scene.AddMaterial(Textured("Brass", "brass.png", 0.7f, 0.9f));
  exporters::Mtl* metal = scene.AddMaterial(Textured("Stand", "metal.png", 0.5f, 0.5f));
  // Bass drum lying on its side, facing the audience.
  const Matrix3 onSide = Matrix3::RotateX(kPi / 2);
  scene.AddMesh("Kick", Moved(Cylinder(18, -12, 12, 20), onSide * Matrix3::Translation({0, 18, 0})), shell);
  scene.AddMesh("KickHead", Moved(Cylinder(16.5f, -12.3f, 12.3f, 20), onSide * Matrix3::Translation({0, 18, 0})), head);
  struct Drum {
    Vec3 at;
    float radius, depth;
  };
  for (const Drum& d :
       {Drum{{-11, 38, -4}, 7, 7}, Drum{{11, 38, -4}, 8, 8}, Drum{{28, 22, -6}, 10, 12}, Drum{{-24, 24, -10}, 8, 5}}) {
    scene.AddMesh("Tom", Moved(Cylinder(d.radius, -d.depth, 0, 16), Matrix3::Translation(d.at)), shell);
    scene.AddMesh("TomHead", Moved(Cylinder(d.radius * 0.96f, 0.1f, 0.3f, 16), Matrix3::Translation(d.at)), head);
  }
  for (const Vec3& at : {Vec3{-30, 52, -2}, Vec3{32, 56, 4}, Vec3{-36, 34, -12}}) {
    scene.AddMesh(
        "Cymbal",
        Moved(Lathe({{0, 1, 0}, {13, 0, 1}, {13, -0.3f, 1}, {0, 0.4f, 0}}, 20, 1, 1, 0, 1), Matrix3::Translation(at)),
        brass);
    scene.AddMesh("Stand", Moved(Cylinder(0.7f, -at.y, 0, 6), Matrix3::Translation(at)), metal);
  }
  ExportModel(scene, out, kFolder + "drums.tmd");
}

void WriteMirrorBall(Output& out) {
  ModelScene scene;
  MaterialSpec chrome = Textured("Chrome", "chrome.png", 0.9f, 1.0f);
  chrome.reflection = "chromemask.png";
  exporters::Mtl* material = scene.AddMaterial(chrome);
  exporters::Mtl* metal = scene.AddMaterial(Textured("Chain", "metal.png"));
  scene.AddMesh("Ball", Sphere(16, 12, 20), material);
  scene.AddMesh("Chain", Cylinder(0.6f, 16, 60, 6), metal);
  ExportModel(scene, out, kFolder + "mirrorball.tmd");
}

void WriteSkybox(Output& out) {
  ModelScene scene;
  MaterialSpec sky = Textured("Sky", "sky.png", 0.0f, 0.0f);
  sky.selfIllumColour = {1, 1, 1};
  exporters::Mtl* material = scene.AddMaterial(sky);
  // Four walls of the night around the eye (v = 0.5 at the horizon), a dark
  // lid and floor.
  Mesh box;
  const float s = 100.0f;
  box.Append(Quad({-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}, {0.00f, 0, 0.25f, 1}));
  box.Append(Quad({s, -s, s}, {s, -s, -s}, {s, s, -s}, {s, s, s}, {0.25f, 0, 0.50f, 1}));
  box.Append(Quad({s, -s, -s}, {-s, -s, -s}, {-s, s, -s}, {s, s, -s}, {0.50f, 0, 0.75f, 1}));
  box.Append(Quad({-s, -s, -s}, {-s, -s, s}, {-s, s, s}, {-s, s, -s}, {0.75f, 0, 1.00f, 1}));
  box.Append(Quad({-s, s, s}, {s, s, s}, {s, s, -s}, {-s, s, -s}, {0.1f, 0.01f, 0.2f, 0.02f}));
  box.Append(Quad({-s, -s, -s}, {s, -s, -s}, {s, -s, s}, {-s, -s, s}, {0.1f, 0.9f, 0.2f, 0.95f}));
  scene.AddMesh("Sky", box, material); // every side faces the eye inside
  ExportModel(scene, out, kFolder + "skybox.tmd");
}

// Four moving heads under the front truss, each with its additive beam,
// swinging in slow figure eights.
void WriteMovingHeads(Output& out) {
  constexpr std::uint32_t kFrames = 60;
  ModelScene materials;
  exporters::Mtl* body = materials.AddMaterial(Textured("Body", "metal.png", 0.4f, 0.5f));
  exporters::Mtl* lens = materials.AddMaterial(Textured("Lens", "lens.png"));
  const char* beams[4] = {"beamred.png", "beamblue.png", "beamamber.png", "beammagenta.png"};
  std::vector<exporters::Mtl*> beamMaterials;
  for (int i = 0; i < 4; ++i) {
    MaterialSpec spec;
    spec.name = std::string("Beam") + std::to_string(i);
    spec.selfIllum = beams[i];
    spec.twoSided = true;
    beamMaterials.push_back(materials.AddMaterial(spec));
  }
  const Mesh head = Cylinder(6, -14, 0, 12);
  const Mesh lensDisc = Cylinder(5, -14.4f, -14.0f, 12);
  // The cone points down from the lens; u runs from the lens (0) to the far end (1).
  const Mesh cone = Lathe({{3, -14, 0}, {48, -230, 1}}, 16, 1, 1, 0, 1);
  // The material scene's meshes give the record order: body, lens, beams.
  materials.AddMesh("Body", head, body);
  materials.AddMesh("Lens", lensDisc, lens);
  for (int i = 0; i < 4; ++i) materials.AddMesh("Beam", cone, beamMaterials[static_cast<std::size_t>(i)]);

  std::vector<MorphPiece> pieces;
  const float xs[4] = {-150, -50, 50, 150};
  for (int i = 0; i < 4; ++i) {
    const Vec3 hang{xs[i], 228, 20};
    std::vector<Matrix3> frames;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
      const float t = 2 * kPi * static_cast<float>(f) / kFrames;
      const float phase = static_cast<float>(i) * 1.3f;
      const float tilt = 0.35f + 0.25f * std::sin(t + phase);                       // towards the back of the stage
      const float swing = 0.35f * std::sin(2 * t + phase) * (i < 2 ? 1.0f : -1.0f); // sideways
      frames.push_back(Matrix3::RotateX(-tilt) * Matrix3::RotateZ(swing) * Matrix3::Translation(hang));
    }
    pieces.push_back({head, 0, frames});
    pieces.push_back({lensDisc, 1, frames});
    pieces.push_back({cone, static_cast<std::uint32_t>(2 + i), frames});
  }
  WriteMorph(materials, RigidPieces(pieces, kFrames), 64, "movingheads", out, kFolder + "movingheads.tam");
  out.WriteText(kFolder + "animation.dat",
                "# name, first frame, last frame, frames per second (tab separated)\nsweep\t0\t59\t6\n");
}

} // namespace

void WriteVenueModels(Output& out) {
  WriteTruss(out);
  WriteCabinet(out);
  WriteAmpHead(out);
  WriteStack(out);
  WriteDrums(out);
  WriteMirrorBall(out);
  WriteSkybox(out);
  WriteMovingHeads(out);
}

} // namespace content::venue
