// strumvale-tool render-test --model FILE OUT.png: draws a model (.tmd) or a
// morph object (.tam) lit by one directional light, from a camera that
// frames its bounding box, with the OpenGL device, and writes the picture.
//
// Options:
//   --frame F        morph objects: the frame of animation --animation (0)
//                    to show (list-file frames; the stored frame F when the
//                    object has no animation list)
//   --animation I    morph objects: which animation --frame refers to
//   --list FILE      morph objects: the animation list to read
//   --write-torus    first writes a textured torus model to FILE (and its
//                    image beside it), then draws it

#include "command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/path.h"
#include "formats/asset_codec.h"
#include "formats/binary_io.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "offscreen_device.h"
#include "render/device.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "render/ref_manager.h"
#include "render_test_model.h"
#include "settings/settings.h"

namespace tool {
namespace {

// Picture size for every render here; FrameBox's aspect ratio comes from it (800 / 600 = 1.333),
// so the projection always matches this back buffer.
constexpr std::uint32_t kWidth = 800, kHeight = 600;

// A torus around the up axis with a checker image, as an exporter would
// write it: faces wound so that the game's front faces point outwards.
bool WriteTorus(const std::string& path) {
  const std::filesystem::path file(path);
  // The image sits beside the model and is named after it ("ring.tmd" gives "ring_checker.png");
  // the texture record holds only this bare name, not the folder.
  const std::string imageName = file.stem().string() + "_checker.png";
  render::Image image;
  if (!render::CreateImage(64, 64, render::PixelFormat::X8R8G8B8, 1, 1, image)) return false;
  // Checker of 8-pixel cells, 8 by 8 across the image: (x / 8 + y / 8) is odd for x = 9, y = 0,
  // which takes the first colour. Each X8R8G8B8 pixel is 4 bytes, at (y * 64 + x) * 4.
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      render::PackArgb(image.format, ((x / 8 + y / 8) % 2) ? 0xFFE8B040u : 0xFF3060C0u,
                       image.Level(0).data() + (std::size_t(y) * 64 + x) * 4);
  const std::vector<std::uint8_t> png = render::EncodePng(image);
  // The image is written before the model, and a failure returns before the model is written.
  if (!formats::WriteFileAtomic((file.parent_path() / imageName).string(), png)) return false;

  formats::TmdFile tmd;
  tmd.textures = {{imageName, 0}};
  formats::MaterialRecord material;
  material.name = "Checker";
  material.diffuse = {255, 255, 255};
  material.ambient = {80, 80, 80};
  material.specular = {255, 255, 255};
  material.shininess = 0.3f;
  material.shininessStrength = 0.6f;
  // Index 0 is the only entry of tmd.textures, the checker.
  material.textureSlots[formats::kSlotDiffuse] = 0;
  tmd.materials = {material};
  formats::MeshRecord mesh;
  // 48 steps around the up axis and 24 around the tube; the outer edge reaches 1.38 from the axis
  // and the height spans ±0.38.
  constexpr int kRing = 48, kTube = 24;
  constexpr float kMajor = 1.0f, kMinor = 0.38f;
  // Both loops run to the end value inclusive, so the seam rows repeat positions with u = 4 versus
  // u = 0 (and v = 1 versus 0); the grid has 49 × 25 = 1225 vertices.
  for (int i = 0; i <= kRing; ++i) {
    const float a = 2 * render::kPi * float(i) / kRing;
    for (int j = 0; j <= kTube; ++j) {
      const float b = 2 * render::kPi * float(j) / kTube;
      // Game frame: y up. Stored positions are in that order already.
      const render::Vec3 n{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
      const render::Vec3 p{std::cos(a) * kMajor + n.x * kMinor, n.y * kMinor, std::sin(a) * kMajor + n.z * kMinor};
      mesh.vertices.push_back({p.x, p.y, p.z});
      // u runs 0 to 4 around the ring, so the checker repeats four times; v covers the tube once.
      mesh.uvs.push_back({float(i) / kRing * 4, float(j) / kTube});
      mesh.normals.push_back(formats::EncodeNormal(n.x, n.z, n.y)); // normals are encoded Z-up
    }
  }
  formats::FaceGroup group;
  group.material = 0;
  // Row-major grid index with kTube + 1 vertices per ring step, e.g. at(1, 0) = 25.
  auto at = [](int i, int j) { return std::uint32_t(i * (kTube + 1) + j); };
  auto vertex = [&](std::uint32_t v) {
    const formats::Vec3f& p = mesh.vertices[v];
    return render::Vec3{p.x, p.y, p.z};
  };
  auto addFace = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // The game draws the stored corner order (c, b, a) and keeps faces that
    // run clockwise on screen: its normal must point outwards.
    const render::Vec3 centre = (vertex(a) + vertex(b) + vertex(c)) * (1.0f / 3);
    const render::Vec3 ring{centre.x, 0, centre.z};
    // The nearest point on the tube's centre circle is the horizontal direction to the face centre
    // scaled to kMajor; the face centre minus that point points away from the tube's core.
    const render::Vec3 outward = centre - render::Normalize(ring) * kMajor;
    // When the winding's normal points inwards, swapping a and c reverses it.
    if (render::Dot(render::Cross(vertex(b) - vertex(c), vertex(a) - vertex(c)), outward) < 0) std::swap(a, c);
    const auto corner = static_cast<std::uint32_t>(mesh.cornerVertex.size());
    mesh.cornerVertex.insert(mesh.cornerVertex.end(), {a, b, c});
    // cornerVertex holds a, b, c at corner, corner + 1, corner + 2; the face lists them reversed,
    // the order the game draws.
    group.faces.push_back({corner + 2, corner + 1, corner});
  };
  // Two triangles per grid cell: 48 × 24 × 2 = 2304 faces.
  for (int i = 0; i < kRing; ++i) {
    for (int j = 0; j < kTube; ++j) {
      addFace(at(i, j), at(i + 1, j), at(i, j + 1));
      addFace(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
  }
  mesh.hasUV = 1;
  // Each grid vertex has exactly one uv and one normal at its own index, so the UV and normal
  // corner lists can copy the vertex corners.
  mesh.cornerUV = mesh.cornerVertex;
  mesh.hasNormals = 1;
  mesh.cornerNormal = mesh.cornerVertex;
  mesh.faceCount = static_cast<std::uint32_t>(group.faces.size());
  mesh.groups = {group};
  tmd.meshes = {mesh};
  return formats::WriteFileAtomic(path, formats::WriteTmd(tmd));
}

int RunRenderTestModel(const Args& args) {
  std::vector<std::string> positional;
  // Flags that take no value are skipped; flags that take one also skip the following argument,
  // leaving FILE and OUT.png: "--model a.tmd out.png --frame 3" gives {a.tmd, out.png}.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--model" || args[i] == "--write-torus") continue;
    if (args[i] == "--frame" || args[i] == "--animation" || args[i] == "--list") {
      ++i;
      continue;
    }
    positional.push_back(args[i]);
  }
  if (positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: strumvale-tool render-test --model FILE OUT.png [--frame F] [--animation I] "
                 "[--list FILE] [--write-torus]\n");
    return 2;
  }
  // Absolute, so the torus image's parent folder and the resource folder are real directories.
  const std::string file = std::filesystem::absolute(positional[0]).string();
  const std::string& out = positional[1];
  if (HasFlag(args, "--write-torus") && !WriteTorus(file)) {
    std::fprintf(stderr, "render-test --model: cannot write %s\n", file.c_str());
    return 1;
  }
  // atof and atoi give 0 for text that is not a number, so a bad --frame shows frame 0.
  const float frame = static_cast<float>(std::atof(OptionValue(args, "--frame", "0").c_str()));
  const int animation = std::atoi(OptionValue(args, "--animation", "0").c_str());
  return RenderModelPicture(file, out, frame, animation, OptionValue(args, "--list")) ? 0 : 1;
}

} // namespace

Framing FrameBox(const model::BoundingBox& box) {
  const render::Vec3 centre = box.empty ? render::Vec3{} : box.Centre();
  const float radius = std::max(box.Radius(), 0.001f);
  const float fov = render::DegreesToRadians(45.0f);
  // At this distance the bounding sphere just fits the vertical 45° cone, with 5% to spare; radius
  // 1.38 gives 1.38 / sin 22.5° × 1.05 ≈ 3.79. The clamp keeps the distance above zero for an
  // empty box.
  const float distance = radius / std::sin(fov / 2) * 1.05f;
  const render::Vec3 direction = render::Normalize(render::Vec3{0.55f, 0.6f, -1.0f});
  Framing f;
  f.view = render::LookAtLH(centre + direction * distance, centre, {0, 1, 0});
  // Near is 5% of the distance; far reaches past the back of the sphere (3.79 + 2.76 = 6.55 for
  // that torus).
  f.projection = render::PerspectiveFovLH(fov, float(kWidth) / float(kHeight), distance * 0.05f, distance + radius * 2);
  return f;
}

void SetUpScene(render::Device& device, const Framing& framing) {
  using render::RenderState;
  device.Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF283040u, 1.0f, 0);
  device.SetTransform(render::TransformType::Projection, framing.projection);
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  device.SetRenderState(RenderState::Ambient, 0xFF505050u);
  render::Light light;
  light.type = render::LightType::Directional;
  light.diffuse = {1, 1, 1, 1};
  light.specular = {1, 1, 1, 1};
  // Points from the light into the scene, the opposite of the "towards the light" vector passed to
  // Draw.
  light.direction = render::Normalize(render::Vec3{-0.4f, -0.8f, 0.6f});
  device.SetLight(0, light);
  device.LightEnable(0, true);
  render::Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  device.SetMaterial(material);
  using render::TextureStageState;
  namespace texarg = render::texarg;
  // Stage 0 colour is texture times lit diffuse; alpha comes from the diffuse alone.
  device.SetTextureStageState(0, TextureStageState::ColorOp, render::TextureOp::Modulate);
  device.SetTextureStageState(0, TextureStageState::ColorArg1, texarg::kTexture);
  device.SetTextureStageState(0, TextureStageState::ColorArg2, texarg::kDiffuse);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, render::TextureOp::SelectArg1);
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, texarg::kDiffuse);
  for (std::uint32_t stage = 0; stage < 3; ++stage) {
    device.SetTextureStageState(stage, TextureStageState::MinFilter, render::TextureFilter::Linear);
    device.SetTextureStageState(stage, TextureStageState::MagFilter, render::TextureFilter::Linear);
  }
}

bool RenderModelPicture(const std::string& modelFile, const std::string& out, float frame, int animation,
                        const std::string& animationList) {
  const std::string file = std::filesystem::absolute(modelFile).string();
  // Settings and the resource manager live in the inner block, which ends before offscreen does,
  // so C++ destroys them while the device still exists.
  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test --model");
  if (!offscreen.device) return false;
  std::unique_ptr<render::Device>& device = offscreen.device;
  const std::string folder = std::filesystem::path(file).parent_path().string() + "/";
  int result = 0;
  {
    CSettings settings(nullptr, folder, folder);
    CRefManager resources(&settings, folder);
    // Only a lower-cased ".tam" extension selects a morph object; any other file is loaded as a
    // model.
    const bool morph = base::LowerExtension(file) == ".tam";
    const render::Vec3 light = render::Normalize(render::Vec3{0.4f, 0.8f, -0.6f}); // towards the light
    device->BeginScene();
    if (morph) {
      CMorphObject* object = CreateMorphObject(resources, *device, file, animationList);
      if (!object->Morph()->IsLoaded()) {
        std::fprintf(stderr, "render-test --model: %s did not load\n", file.c_str());
        result = 1;
      } else {
        const bool listed = !object->Animations().empty();
        if (listed) {
          object->PoseAt(animation, frame);
        } else {
          // Without an animation list the frame is clamped to 0 and truncated: 2.7 shows stored
          // frame 2, -1 shows frame 0.
          const auto stored = static_cast<std::uint32_t>(std::max(0.0f, frame));
          object->Morph()->Refresh(stored, stored, 0.0f);
        }
        // Bounds are read after posing, so the camera frames the pose being drawn.
        const Framing framing = FrameBox(object->Morph()->Bounds());
        SetUpScene(*device, framing);
        object->Draw(*device, framing.view, nullptr, light, listed);
      }
    } else {
      CModel* model = GetModel(resources, *device, file);
      if (!model->IsLoaded()) {
        std::fprintf(stderr, "render-test --model: %s did not load\n", file.c_str());
        result = 1;
      } else {
        const Framing framing = FrameBox(model->Bounds());
        SetUpScene(*device, framing);
        model->Draw(*device, framing.view, nullptr, light);
      }
    }
    // EndScene runs even when loading failed, keeping it paired with BeginScene; the picture is
    // saved only on success.
    device->EndScene();
    if (result == 0 && !SaveBackBuffer(*device, out)) {
      std::fprintf(stderr, "render-test --model: cannot write %s\n", out.c_str());
      result = 1;
    }
  }
  return result == 0;
}

namespace {

// Registers the "render-test" command's "--model" mode during static initialisation.
CommandModeRegistrar renderTestModel({"render-test", "--model",
                                      "render-test --model FILE OUT.png   draw a model or morph object, lit and framed",
                                      RunRenderTestModel});

} // namespace
} // namespace tool
