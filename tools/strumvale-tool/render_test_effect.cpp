// strumvale-tool render-test --effect NAME [--time T] [--data DIR] OUT.png:
// emits one particle or glow effect at the origin every frame (60 per
// second) for T seconds (0.5 by default), then draws it with the OpenGL
// device on a dark background from a camera about 30 units away, and writes
// the picture. The effect files and pictures come from DIR (the current
// directory by default), as the game finds them in its own folder.

#include "command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/random.h"
#include "effects/particle_system.h"
#include "offscreen_device.h"
#include "render/device.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "render/ref_manager.h"
#include "scene/camera.h"
#include "settings/settings.h"

namespace tool {
namespace {

// The effect picture is smaller than the 2D and highway pictures.
constexpr std::uint32_t kWidth = 640, kHeight = 480;
// One emission and one update per step, that is 60 per simulated second.
constexpr float kStep = 1.0f / 60.0f;

// Returns false if reading back the picture, creating the image or saving the file fails. Alpha is
// forced to 0xFF before saving.
bool SavePicture(render::Device& device, const std::string& out) {
  render::PixelImage pixels;
  render::Image image;
  if (!device.ReadBackBuffer(pixels) ||
      !render::CreateImage(pixels.width, pixels.height, render::PixelFormat::X8R8G8B8, 1, 1, image))
    return false;
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i)
    render::PackArgb(image.format, pixels.pixels[i] | 0xFF000000u, image.Level(0).data() + i * 4);
  return render::SaveImageFile(out, image);
}

// Sets linear min, mag and mip filtering and clamped addressing on stage 0 only, just before the
// effects are drawn.
void SetSamplers(render::Device& device) {
  using render::TextureFilter;
  using render::TextureStageState;
  device.SetTextureStageState(0, TextureStageState::MinFilter, std::uint32_t(TextureFilter::Linear));
  device.SetTextureStageState(0, TextureStageState::MagFilter, std::uint32_t(TextureFilter::Linear));
  device.SetTextureStageState(0, TextureStageState::MipFilter, std::uint32_t(TextureFilter::Linear));
  device.SetTextureStageState(0, TextureStageState::AddressU, std::uint32_t(render::TextureAddress::Clamp));
  device.SetTextureStageState(0, TextureStageState::AddressV, std::uint32_t(render::TextureAddress::Clamp));
}

int RunRenderTestEffect(const Args& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Each option and the value after it are skipped, so "--effect spark --time 1 out.png" leaves
    // only out.png as a positional argument.
    if (args[i] == "--effect" || args[i] == "--time" || args[i] == "--data") {
      ++i;
      continue;
    }
    positional.push_back(args[i]);
  }
  const std::string name = OptionValue(args, "--effect");
  if (positional.size() != 1 || name.empty()) {
    std::fprintf(stderr, "usage: strumvale-tool render-test --effect NAME [--time T] [--data DIR] OUT.png\n");
    return 2;
  }
  const std::string& out = positional[0];
  // atof gives 0 for text that is not a number, and then the loop below emits nothing.
  const float seconds = static_cast<float>(std::atof(OptionValue(args, "--time", "0.5").c_str()));
  // Made absolute and given a trailing slash, because the settings and resource manager use it as
  // a path prefix.
  const std::string folder = std::filesystem::absolute(OptionValue(args, "--data", ".")).string() + "/";

  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test --effect");
  if (!offscreen.device) return 1;
  std::unique_ptr<render::Device>& device = offscreen.device;
  int result = 0;
  {
    CSettings settings(nullptr, folder, folder);
    settings.SetInt(SettingId::SCREENWIDTH, int(kWidth));
    settings.SetInt(SettingId::SCREENHEIGHT, int(kHeight));
    settings.SetFloat(FloatSettingId::FOV, 45.0f);
    CRefManager resources(&settings, folder);
    CParticleSystem effects(settings);
    effects.Load(*device, resources);
    const int effect = effects.FindEffect(name);
    if (effect < 0) {
      std::fprintf(stderr, "render-test --effect: no effect named %s in %sPARTICLES\n", name.c_str(), folder.c_str());
      // Returns from inside the block, so settings, resources and effects are destroyed before the
      // function exits.
      return 1;
    }
    // A fixed seed makes repeated runs draw the same picture.
    base::SeedRandom(1);
    // For T = 0.5 this runs about 30 times. Each step emits before updating, so the first emission
    // has aged by the whole run.
    for (float t = 0; t < seconds; t += kStep) {
      effects.Spawn(effect, {0, 0, 0});
      effects.Update(kStep);
    }
    CCamera camera(settings);
    // The eye is at sqrt(8 * 8 + 32 * 32), about 33 units from the origin, looking slightly down
    // at a point 4 units up.
    camera.eye = {0, 8, -32};
    camera.target = {0, 4, 0};
    camera.Update();
    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF101018u, 1.0f, 0);
    device->SetTransform(render::TransformType::View, camera.View());
    device->SetTransform(render::TransformType::Projection, camera.Projection());
    SetSamplers(*device);
    // Drawn only after the view, the projection and the samplers have been set.
    effects.Draw(*device, camera.View(), &camera);
    device->EndScene();
    if (!SavePicture(*device, out)) {
      std::fprintf(stderr, "render-test --effect: cannot write %s\n", out.c_str());
      result = 1;
    } else {
      // Prints the live particle and glow counts as a quick check alongside the picture.
      std::printf("render-test --effect: wrote %s (%zu particles, %zu glows)\n", out.c_str(), effects.LiveParticles(),
                  effects.LiveGlows());
    }
  }
  return result;
}

CommandModeRegistrar renderTestEffect({"render-test", "--effect",
                                       "render-test --effect NAME [--time T] [--data DIR] OUT.png   draw a particle "
                                       "or glow effect after T seconds of emission",
                                       RunRenderTestEffect});

} // namespace
} // namespace tool
