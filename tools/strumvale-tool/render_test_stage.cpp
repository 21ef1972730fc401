// strumvale-tool render-test --stage DATA_DIR OUT.png [--time T]: draws the
// venue of a data directory ("STAGE/stage.tsn") as the play screen does,
// from its camera path at T seconds (animations, videos and texture
// animations advanced to the same time), with its mirrors and cube maps
// rendered first.

#include "command.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "offscreen_device.h"
#include "render/device.h"
#include "render/ref_manager.h"
#include "render/video_texture.h"
#include "scene/scene_geometry.h"
#include "scene/stage.h"
#include "settings/settings.h"

namespace tool {
namespace {

constexpr std::uint32_t kWidth = 1024, kHeight = 768;
constexpr float kStep = 1.0f / 30.0f;

void SetDefaultStates(render::Device& device) {
  using render::TextureStageState;
  device.SetRenderState(render::RenderState::SpecularEnable, 1);
  for (std::uint32_t stage = 0; stage < render::kMaxTextureStages; ++stage) {
    device.SetTextureStageState(stage, TextureStageState::MinFilter, render::TextureFilter::Linear);
    device.SetTextureStageState(stage, TextureStageState::MagFilter, render::TextureFilter::Linear);
    device.SetTextureStageState(stage, TextureStageState::MipFilter, render::TextureFilter::Linear);
  }
}

int RunRenderTestStage(const Args& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--stage") continue;
    if (args[i] == "--time") {
      ++i;
      continue;
    }
    positional.push_back(args[i]);
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: strumvale-tool render-test --stage DATA_DIR OUT.png [--time SECONDS]\n");
    return 2;
  }
  std::string folder = positional[0];
  if (folder.back() != '/') folder += '/';
  const float time = static_cast<float>(std::atof(OptionValue(args, "--time", "0").c_str()));

  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test --stage");
  if (!offscreen.device) return 1;
  render::Device& device = *offscreen.device;
  bool loaded = false;
  {
    CSettings settings(nullptr, folder, folder);
    settings.SetInt(SettingId::SCREENWIDTH, static_cast<int>(kWidth));
    settings.SetInt(SettingId::SCREENHEIGHT, static_cast<int>(kHeight));
    CRefManager resources(&settings, folder);
    render::InstallVideoTextures(resources);
    CStage stage(settings, resources);
    stage.Load(device, "STAGE/stage.tsn");
    loaded = stage.HasContent();
    // Videos and texture animations advance with the stage, as in the game.
    for (float t = 0.0f; t + kStep <= time; t += kStep) {
      resources.Update(kStep);
      stage.Update(kStep);
    }
    // As after the game's first frame, a video shows a picture even at 0 s.
    resources.Update(0.0f);
    stage.Update(0.0f);

    device.BeginScene();
    SetDefaultStates(device);
    const std::uint32_t background = stage.Scene() ? stage.Scene()->PackedBackground() : 0;
    device.Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u | background, 1.0f, 0);
    stage.PrepareReflections(device);
    stage.Draw(device);
    device.EndScene();
    const render::Vec3 eye = stage.Camera().eye;
    std::printf("render-test --stage: %zu models, %zu animated, %zu lights, %zu mirrors, camera at %.1f,%.1f,%.1f\n",
                stage.Models().size(), stage.Animated().size(), stage.Lights().Lights().size(),
                stage.Scene() ? stage.Scene()->Mirrors().size() : 0, eye.x, eye.y, eye.z);
  }
  if (!SaveBackBuffer(device, positional[1])) {
    std::fprintf(stderr, "render-test --stage: cannot write %s\n", positional[1].c_str());
    return 1;
  }
  std::printf("render-test --stage: wrote %s (time %.2f s)\n", positional[1].c_str(), time);
  if (!loaded) std::fprintf(stderr, "render-test --stage: no stage in %s\n", folder.c_str());
  return loaded ? 0 : 1;
}

CommandModeRegistrar renderTestStage(
    {"render-test", "--stage",
     "render-test --stage DATA_DIR OUT.png [--time T]   draw the venue from its camera path at time T",
     RunRenderTestStage});

} // namespace
} // namespace tool
