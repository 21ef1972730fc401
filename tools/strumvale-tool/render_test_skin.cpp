// strumvale-tool render-test --skin MESH.tsm OUT.png: draws a skinned
// character posed at a time of one of its animations, lit by one
// directional light, seen from the front (the character faces -z), with the
// OpenGL device, and writes the picture.
//
// Options:
//   --anim FILE.tsa  play this animation (looping) instead of the mesh's
//                    animation list
//   --rate R         frames per second of --anim (30)
//   --animation I    with the animation list: which animation to play (0)
//   --list FILE      the animation list to read ("animation.dat" beside
//                    the mesh)
//   --time T         seconds into the animation (0); without any animation
//                    the bind pose is drawn
//   --once           play without looping (a time past the end holds the
//                    last frame)

#include "command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "offscreen_device.h"
#include "render/device.h"
#include "render/ref_manager.h"
#include "render_test_model.h"
#include "settings/settings.h"
#include "skin/skeletal_animation.h"
#include "skin/skin_resources.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"

namespace tool {
namespace {

constexpr std::uint32_t kWidth = 800, kHeight = 600;

// Front view of a standing figure: the camera sits in front (towards -z),
// a little to the right and above, and frames the bind-pose box with room
// for the animation to move.
Framing FrameCharacter(const model::BoundingBox& box) {
  const render::Vec3 centre = box.empty ? render::Vec3{} : box.Centre();
  const float radius = std::max(box.Radius(), 0.001f) * 1.1f;
  const float fov = render::DegreesToRadians(40.0f);
  const float distance = radius / std::sin(fov / 2);
  const render::Vec3 direction = render::Normalize(render::Vec3{0.45f, 0.22f, -1.0f});
  Framing f;
  f.view = render::LookAtLH(centre + direction * distance, centre, {0, 1, 0});
  f.projection = render::PerspectiveFovLH(fov, float(kWidth) / float(kHeight), distance * 0.05f, distance + radius * 2);
  return f;
}

int RunRenderTestSkin(const Args& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--skin" || args[i] == "--once") continue;
    if (args[i] == "--anim" || args[i] == "--rate" || args[i] == "--animation" || args[i] == "--list" ||
        args[i] == "--time") {
      ++i;
      continue;
    }
    positional.push_back(args[i]);
  }
  if (positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: strumvale-tool render-test --skin MESH.tsm [--anim ANIM.tsa [--rate R]] "
                 "[--animation I] [--list FILE] [--time T] [--once] OUT.png\n");
    return 2;
  }
  const std::string file = std::filesystem::absolute(positional[0]).string();
  const std::string& out = positional[1];
  const std::string animFile = OptionValue(args, "--anim");
  const float rate = static_cast<float>(std::atof(OptionValue(args, "--rate", "30").c_str()));
  const int animation = std::atoi(OptionValue(args, "--animation", "0").c_str());
  const float time = static_cast<float>(std::atof(OptionValue(args, "--time", "0").c_str()));
  const bool loop = !HasFlag(args, "--once");

  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test --skin");
  if (!offscreen.device) return 1;
  render::Device& device = *offscreen.device;
  const std::string folder = std::filesystem::path(file).parent_path().string() + "/";
  int result = 0;
  {
    CSettings settings(nullptr, folder, folder);
    CRefManager resources(&settings, folder);
    CSkinnedObject object(&resources, &settings);
    if (animFile.empty()) {
      object.Load(device, file, OptionValue(args, "--list"));
      object.Play(animation, loop, 1.0f);
    } else {
      // One animation from the command line, kept by this command.
      CSkinnedMesh* mesh = GetSkinnedMesh(resources, device, file);
      skin::ObjectAnimation entry;
      entry.animation =
          GetSkeletalAnimation(resources, device, std::filesystem::absolute(animFile).string(), "anim", rate, file);
      if (!entry.animation->IsPlayable())
        std::fprintf(stderr, "render-test --skin: %s has nothing to play\n", animFile.c_str());
      object.Attach(mesh, {entry});
      object.Play(0, loop, 1.0f);
    }
    if (!object.Mesh() || !object.Mesh()->IsLoaded()) {
      std::fprintf(stderr, "render-test --skin: %s did not load\n", file.c_str());
      result = 1;
    } else {
      // Small steps, as a running game would take them.
      for (float left = time; left > 0.0f; left -= 1.0f / 60.0f) object.Update(std::min(left, 1.0f / 60.0f));
      device.BeginScene();
      const Framing framing = FrameCharacter(object.Bounds());
      SetUpScene(device, framing);
      const render::Vec3 light = render::Normalize(render::Vec3{0.4f, 0.8f, -0.6f}); // towards the light
      object.Draw(device, framing.view, nullptr, light);
      device.EndScene();
      if (!SaveBackBuffer(device, out)) {
        std::fprintf(stderr, "render-test --skin: cannot write %s\n", out.c_str());
        result = 1;
      } else {
        const skin::Track& track = object.Track();
        std::printf("render-test --skin: wrote %s (animation %d, frame %u -> %u, phase %.2f)\n", out.c_str(),
                    track.animation, track.currentFrame, track.nextFrame, static_cast<double>(track.phase));
      }
    }
    if (!animFile.empty()) {
      // Attach took no references of its own: give back the command's.
      for (const skin::ObjectAnimation& entry : object.Animations()) resources.Release(entry.animation);
      if (object.Mesh()) resources.Release(object.Mesh());
    }
  }
  return result;
}

CommandModeRegistrar renderTestSkin(
    {"render-test", "--skin",
     "render-test --skin MESH.tsm [--anim ANIM.tsa] [--time T] OUT.png   draw a skinned character posed at time T",
     RunRenderTestSkin});

} // namespace
} // namespace tool
