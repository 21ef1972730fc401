// strumvale-tool render-test --highway DATA_DIR OUT.png: draws the highway
// and HUD models of a data directory the way the play screen places them,
// with a sample game state, from a camera behind and above the strike line.
// A quick look at what the player sees; the stage, particles and strips are
// not drawn.
//
// Options:
//   --eye X,Y,Z --target X,Y,Z --fov DEGREES   the camera (highway space)
//   --star-power        draw the Star Power state (side glow, blue notes)
//   --explode FRAME     the end of the song: the board explosion at FRAME
//                       (list-file frames) instead of the board and lanes

#include "command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "offscreen_device.h"
#include "render/device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"

namespace tool {
namespace {

using render::Matrix;
using render::Vec3;

constexpr std::uint32_t kWidth = 1024, kHeight = 768;

// The camera that frames the board: the strike line and the HUD plates in
// the lower part of the picture, the far end of the board near the top.
constexpr Vec3 kDefaultEye{0, 62, -82};
// The camera looks from behind and above the strike line towards a point 120 units ahead.
// kDefaultFov is also used when --fov gives 1 or less.
constexpr Vec3 kDefaultTarget{0, 0, 120};
constexpr float kDefaultFov = 52.0f;

// The sample state shown.
struct SampleState {
  int score = 48250;
  // Selects multiplier plate 3 and streak colour 3; in star power it is shown doubled as 6.
  int multiplier = 3;
  // Lights streak nodes 1..6 of the 10.
  int multiplierStep = 6;
  // Shifts the star bar texture by -0.5 * 0.62 = -0.31 in u.
  float starPower = 0.62f;
  float rock = 150.0f; // 0..200
  bool starPowerActive = false;
};

// All three numbers must parse. "1,2" gives the whole fallback, not a partly filled vector.
Vec3 ParseVec(const std::string& text, Vec3 fallback) {
  Vec3 v = fallback;
  if (text.empty() || std::sscanf(text.c_str(), "%f,%f,%f", &v.x, &v.y, &v.z) != 3) return fallback;
  return v;
}

// Draws highway models with a fixed view, light direction and base offset, and counts the models
// it could not load.
class HighwayPainter {
public:
  HighwayPainter(render::Device& device, CRefManager& resources, const Matrix& view)
      : device_(device), resources_(resources), view_(view) {}

  // Draws `file` at `world` (highway space, before the base offset) with the
  // texture offset (u, v) on stage 0. Missing models are skipped, as the
  // game does.
  void Draw(const std::string& file, const Matrix& world = Matrix::Identity(), float u = 0, float v = 0) {
    CModel* model = GetModel(resources_, device_, file);
    if (!model->IsLoaded()) {
      std::fprintf(stderr, "render-test --highway: %s is missing\n", file.c_str());
      ++missing_;
      return;
    }
    // Only a non-zero offset touches the texture transform. Row 2 of the matrix holds the
    // translation that applies to 2D coordinates when the count-2 flag is set.
    const bool offset = u != 0 || v != 0;
    if (offset) {
      Matrix texture;
      texture.m[2][0] = u;
      texture.m[2][1] = v;
      device_.SetTransform(render::TextureTransform(0), texture);
      device_.SetTextureStageState(0, render::TextureStageState::TextureTransformFlags, render::ttff::kCount2);
    }
    // The base shift of 1 unit down is applied after the model's own world matrix and before the
    // view.
    const Matrix base = render::Translation(0, -1, 0);
    model->Draw(device_, world * base * view_, nullptr, render::Normalize(Vec3{0.3f, 1.0f, -0.6f}));
    // Turning the texture transform off again keeps the offset from carrying over to the next
    // model.
    if (offset)
      device_.SetTextureStageState(0, render::TextureStageState::TextureTransformFlags, render::ttff::kDisable);
  }

  // The helper's position in the background model, or `fallback`.
  Vec3 Helper(const std::string& file, const std::string& name, Vec3 fallback) {
    CModel* model = GetModel(resources_, device_, file);
    for (const model::ModelHelper& helper : model->Helpers()) {
      std::string upper = helper.name;
      // Helper names are compared in upper case, so `name` must already be upper case, as "NEEDLE"
      // is.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper == name) return helper.position;
    }
    return fallback;
  }

  // The board explosion posed at `frame` of its first animation.
  void DrawExplosion(float frame) {
    // The object is released at the end whether or not the morph model loaded.
    CMorphObject* object = CreateMorphObject(resources_, device_, "MODELS/BOARDEXPLODE/boardexplode.tam");
    if (!object->Morph()->IsLoaded()) {
      std::fprintf(stderr, "render-test --highway: the board explosion is missing\n");
      ++missing_;
    } else {
      // Poses animation 0 at the given frame.
      object->PoseAt(0, frame);
      object->Draw(device_, render::Translation(0, -1, 0) * view_, nullptr, render::Normalize(Vec3{0.3f, 1.0f, -0.6f}),
                   true);
    }
    resources_.Release(object);
  }

  int Missing() const { return missing_; }

private:
  render::Device& device_;
  CRefManager& resources_;
  Matrix view_;
  int missing_ = 0;
};

// Also clears the targets and sets the projection, so it must run after BeginScene and before any
// model is drawn.
void SetUpLighting(render::Device& device, const Matrix& projection) {
  using render::RenderState;
  using render::TextureStageState;
  namespace texarg = render::texarg;
  device.Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF0C0A12u, 1.0f, 0);
  device.SetTransform(render::TransformType::Projection, projection);
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  device.SetRenderState(RenderState::Ambient, 0xFF404040u);
  render::Light light;
  light.type = render::LightType::Directional;
  light.diffuse = {1, 0.95f, 0.9f, 1};
  light.specular = {1, 1, 1, 1};
  light.direction = render::Normalize(Vec3{-0.3f, -1.0f, 0.6f});
  device.SetLight(0, light);
  device.LightEnable(0, true);
  // Colour is the texture times the lit diffuse; alpha comes from diffuse alone.
  device.SetTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(render::TextureOp::Modulate));
  device.SetTextureStageState(0, TextureStageState::ColorArg1, texarg::kTexture);
  device.SetTextureStageState(0, TextureStageState::ColorArg2, texarg::kDiffuse);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(render::TextureOp::SelectArg1));
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, texarg::kDiffuse);
  // Linear filtering is set on stages 0 through 2.
  for (std::uint32_t stage = 0; stage < 3; ++stage) {
    device.SetTextureStageState(stage, TextureStageState::MinFilter, std::uint32_t(render::TextureFilter::Linear));
    device.SetTextureStageState(stage, TextureStageState::MagFilter, std::uint32_t(render::TextureFilter::Linear));
    device.SetTextureStageState(stage, TextureStageState::MipFilter, std::uint32_t(render::TextureFilter::Linear));
  }
}

void DrawBoard(HighwayPainter& paint, const SampleState& state) {
  // The side glow is drawn first and only in the star power state.
  if (state.starPowerActive) paint.Draw("MODELS/sideglow.tmd");
  paint.Draw("MODELS/fretboardframe.tmd");
  paint.Draw("MODELS/scenebackground.tmd");
  paint.Draw("MODELS/fretboard.tmd");
}

void DrawHud(HighwayPainter& paint, const SampleState& state) {
  paint.Draw("MODELS/scoredigits.tmd");
  // Clamps to six digits, then takes them from hundred-thousands down. For example, 48250 gives 0,
  // 4, 8, 2, 5, 0, and each digit shifts its model by digit * 48 / 1024 in u.
  const int shown = std::min(state.score, 999999);
  int divisor = 100000;
  for (int i = 1; i <= 6; ++i, divisor /= 10) {
    const int digit = shown / divisor % 10;
    paint.Draw("MODELS/sdigit" + std::to_string(i) + ".tmd", Matrix::Identity(), digit * 48.0f / 1024.0f);
  }
  // In star power the shown multiplier doubles (3 becomes 6) and plate 5 is used.
  const int multiplier = state.starPowerActive ? state.multiplier * 2 : state.multiplier;
  const int plate = state.starPowerActive ? 5 : state.multiplier;
  // Plate 3 shifts v by 2 * 109 / 1024.
  paint.Draw("MODELS/multiplierdigits.tmd", Matrix::Identity(), 0, (plate - 1) * 109.0f / 1024.0f);
  // The thresholds are 66.7 and 133.3, so rock 150 gives level 2.
  const int level = state.rock < 200.0f / 3 ? 0 : state.rock < 400.0f / 3 ? 1 : 2;
  const int textRow = state.starPowerActive ? 3 : level;
  paint.Draw("MODELS/rocktext.tmd", Matrix::Identity(), 0, textRow * 80.0f / 512.0f);
  paint.Draw("MODELS/rocktextglow.tmd", Matrix::Identity(), 0, textRow * 128.0f / 512.0f);
  paint.Draw("MODELS/starbar.tmd", Matrix::Identity(), -0.5f * state.starPower);
  // With multiplier 3 and no star power, lit nodes shift v by 3 * 32 / 256 = 0.375; unlit nodes
  // are not shifted.
  const int colour = state.starPowerActive ? 4 : std::min(state.multiplier, 3);
  for (int i = 1; i <= 10; ++i) {
    const bool lit = i <= state.multiplierStep;
    paint.Draw("MODELS/streaknode" + std::to_string(i) + ".tmd", Matrix::Identity(), 0,
               lit ? colour * 32.0f / 256.0f : 0.0f);
  }
  // The multiplier is shown as two digit models: the first is shifted by 10 steps of 48 / 1024,
  // the second by the multiplier's value.
  if (multiplier > 1) {
    paint.Draw("MODELS/multidigit1.tmd", Matrix::Identity(), 10 * 48.0f / 1024.0f);
    paint.Draw("MODELS/multidigit2.tmd", Matrix::Identity(), multiplier * 48.0f / 1024.0f);
  }
  // Level 2 draws rockglow3.tmd.
  paint.Draw("MODELS/rockglow" + std::to_string(level + 1) + ".tmd");
  // The needle pivots at the NEEDLE helper of the background model, or at the origin if there is
  // no such helper.
  const Vec3 pivot = paint.Helper("MODELS/scenebackground.tmd", "NEEDLE", {});
  // Rock 150 gives (0.75 - 0.5) * -80 = -20 degrees; rock 0 gives +40 and rock 200 gives -40.
  const float angle = render::DegreesToRadians((state.rock / 200.0f - 0.5f) * -80.0f);
  // Moves the pivot to the origin, rotates, then moves it back, so the needle turns about the
  // helper.
  paint.Draw("MODELS/needle.tmd", render::Translation(-pivot) * render::RotationZ(angle) * render::Translation(pivot));
}

// Chart distance of an object `seconds` ahead of the strike line.
float Ahead(float seconds) { return seconds / 2.0f * 300.0f; }

void DrawLanes(HighwayPainter& paint, const SampleState& state) {
  // Beat lines at 120 beats a minute, a bar every four beats, eighths between.
  for (int eighth = 0; eighth < 8; ++eighth) {
    // Over eighths 0..7, only eighth 0 is a majorbar, 2, 4 and 6 are minorbars and the odd ones
    // are minorminorbars. Eighth 1 sits 0.45 s ahead, so Ahead gives 67.5.
    const char* kind = eighth % 8 == 0 ? "majorbar" : eighth % 2 == 0 ? "minorbar" : "minorminorbar";
    paint.Draw(std::string("MODELS/") + kind + ".tmd", render::Translation(0, 0, Ahead(0.2f + eighth * 0.25f)));
  }
  struct Note {
    int lane;
    float ahead;
    bool hopo, phrase;
  };
  // Each note is lane, seconds ahead, hopo and phrase. The two notes at 1.2 s form a chord.
  const Note notes[] = {{0, 0.45f, false, false}, {1, 0.7f, false, false}, {2, 0.95f, true, false},
                        {3, 1.2f, false, true},   {4, 1.2f, false, true},  {1, 1.45f, true, true},
                        {0, 1.7f, false, false},  {2, 1.95f, false, false}};
  for (const Note& note : notes) {
    // In star power every note uses index 5, the starpower family, and phrases are ignored.
    const int index = state.starPowerActive ? 5 : note.lane;
    const bool phrase = note.phrase && !state.starPowerActive;
    std::string family = phrase ? "starnote" : "note";
    if (note.hopo) family += "hopo";
    // Lane 2 as a hopo without a phrase gives "notehopo3"; lane 3 in a phrase gives "starnote4"; a
    // star power hopo gives "starpowernotehopo".
    std::string file = index == 5 ? (phrase ? "starpowerstar" : "starpowernote") + std::string(note.hopo ? "hopo" : "")
                                  : family + std::to_string(index + 1);
    // Lanes 0..4 sit at x -20, -10, 0, 10 and 20.
    const float x = -20.0f + 10.0f * static_cast<float>(note.lane);
    // Phrase notes are turned 20 degrees about Y before being moved to their place.
    const Matrix spin = phrase ? render::RotationY(render::DegreesToRadians(20.0f)) : Matrix::Identity();
    paint.Draw("MODELS/" + file + ".tmd", spin * render::Translation(x, 0, Ahead(note.ahead)));
  }
  // Fret buttons: lane 1 held.
  for (int lane = 0; lane < 5; ++lane) {
    const float x = -20.0f + 10.0f * static_cast<float>(lane);
    // The held lane 1 shifts the lit tab's u by 1 * 0.125, or by 0.375 in star power.
    if (lane == 1)
      paint.Draw("MODELS/tablit.tmd", render::Translation(x, 0, 0), state.starPowerActive ? 0.375f : lane * 0.125f);
    else
      paint.Draw("MODELS/tab.tmd", render::Translation(x, 0, 0));
  }
  paint.Draw("MODELS/lightning4.tmd");
}

int RunRenderTestHighway(const Args& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--highway" and "--star-power" take no value; the four options below each skip the value
    // that follows them.
    if (args[i] == "--highway" || args[i] == "--star-power") continue;
    if (args[i] == "--eye" || args[i] == "--target" || args[i] == "--fov" || args[i] == "--explode") {
      ++i;
      continue;
    }
    positional.push_back(args[i]);
  }
  if (positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: strumvale-tool render-test --highway DATA_DIR OUT.png [--eye X,Y,Z] "
                 "[--target X,Y,Z] [--fov DEGREES] [--star-power] [--explode FRAME]\n");
    return 2;
  }
  std::string folder = positional[0];
  // A trailing slash is added, because the folder is used as a path prefix.
  if (folder.back() != '/') folder += '/';
  const Vec3 eye = ParseVec(OptionValue(args, "--eye"), kDefaultEye);
  const Vec3 target = ParseVec(OptionValue(args, "--target"), kDefaultTarget);
  // Text that is not a number gives 0, which falls back to kDefaultFov below. The printed summary
  // still shows the parsed value.
  const float fov = static_cast<float>(std::atof(OptionValue(args, "--fov", "52").c_str()));
  SampleState state;
  state.starPowerActive = HasFlag(args, "--star-power");

  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test --highway");
  if (!offscreen.device) return 1;
  std::unique_ptr<render::Device>& device = offscreen.device;
  int missing = 0;
  {
    CSettings settings(nullptr, folder, folder);
    CRefManager resources(&settings, folder);
    const Matrix view = render::LookAtLH(eye, target, {0, 1, 0});
    // The near plane is 2, the far plane 2000 and the aspect ratio 4:3.
    const Matrix projection = render::PerspectiveFovLH(render::DegreesToRadians(fov > 1 ? fov : kDefaultFov),
                                                       float(kWidth) / float(kHeight), 2.0f, 2000.0f);
    device->BeginScene();
    SetUpLighting(*device, projection);
    HighwayPainter paint(*device, resources, view);
    const std::string explode = OptionValue(args, "--explode");
    // With --explode, the explosion and the background replace the board, and the lanes are
    // skipped as well; the HUD is always drawn.
    if (explode.empty()) {
      DrawBoard(paint, state);
    } else {
      paint.DrawExplosion(static_cast<float>(std::atof(explode.c_str())));
      paint.Draw("MODELS/scenebackground.tmd");
    }
    DrawHud(paint, state);
    if (explode.empty()) DrawLanes(paint, state);
    device->EndScene();
    // Read before the painter goes out of scope with the block.
    missing = paint.Missing();
  }
  // The picture is saved after the block has released settings and resources.
  if (!SaveBackBuffer(*device, positional[1])) {
    std::fprintf(stderr, "render-test --highway: cannot write %s\n", positional[1].c_str());
    return 1;
  }
  std::printf("render-test --highway: wrote %s (eye %.1f,%.1f,%.1f target %.1f,%.1f,%.1f fov %.1f)\n",
              positional[1].c_str(), eye.x, eye.y, eye.z, target.x, target.y, target.z, fov);
  // Returns 1 when any model was missing, even though the picture was written.
  return missing == 0 ? 0 : 1;
}

CommandModeRegistrar renderTestHighway(
    {"render-test", "--highway",
     "render-test --highway DATA_DIR OUT.png   draw the highway and HUD models as the play screen places them",
     RunRenderTestHighway});

} // namespace
} // namespace tool
