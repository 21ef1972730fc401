// The presentation of the play screen: loading its assets, the off-screen,
// 3D and 2D passes, and the HUD and effects driven by the rules' events.

#include "base/game_state_queue.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_view.h"
#include "render/device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "skin/stage_skinned.h"

namespace gameplay {
namespace {

// Edge length handed to the stage capture when Load creates it.
constexpr std::uint32_t kCaptureSize = 1024;

// Sets one white directional light in slot 0, a grey ambient level and lighting on. Render calls
// this after the stage has drawn, so the highway always gets these lights whatever the stage left
// set.
void SetHighwayLights(render::Device& device) {
  render::Light light;
  light.type = render::LightType::Directional;
  light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.direction = {0.2f, -0.8f, 0.55f};
  device.SetLight(0, light);
  device.LightEnable(0, true);
  device.SetRenderState(render::RenderState::Ambient, 0xFF707070u);
  device.SetRenderState(render::RenderState::Lighting, 1);
}

} // namespace

// Fixes the camera above and behind the board, looking down the board toward z 95. Update calls
// this every unpaused frame, so any change made to the camera elsewhere lasts at most one frame.
void PlaceHighwayCamera(CCamera& camera) {
  camera.eye = {0.0f, 165.0f, -265.0f};
  camera.target = {0.0f, 0.0f, 95.0f};
  camera.up = {0.0f, 1.0f, 0.0f};
  camera.Update();
}

// Maps a board-local point into world space through board_ as a row-vector affine transform
// (x·row0 + y·row1 + z·row2 + row3), so particles spawn where the board currently sits. Example:
// with a board that is identity except row3 = (0, 0, 50), the point (1, 2, 3) spawns at (1, 2,
// 53).
void ParticleEffects::Spawn(int index, render::Vec3 position) {
  const render::Matrix& b = board_;
  const render::Vec3 world{position.x * b.m[0][0] + position.y * b.m[1][0] + position.z * b.m[2][0] + b.m[3][0],
                           position.x * b.m[0][1] + position.y * b.m[1][1] + position.z * b.m[2][1] + b.m[3][1],
                           position.x * b.m[0][2] + position.y * b.m[1][2] + position.z * b.m[2][2] + b.m[3][2]};
  system_.Spawn(index, world);
}

// The camera is placed and the board set to identity here, so a Render before any later SetBoard
// still has usable transforms.
PlayView::PlayView(PlayScreen& screen, CSettings& settings)
    : screen_(screen), settings_(settings), camera_(settings), particles_(settings) {
  PlaceHighwayCamera(camera_);
  SetBoard(render::Matrix());
}

PlayView::~PlayView() = default;

// Keeps the device for OnStageLoad. The stage is built only on the first call and survives later
// loads. captureReady_ records whether the capture could be created, and every later use of the
// capture checks it.
void PlayView::Load(render::Device& device, CRefManager& resources) {
  device_ = &device;
  if (!stage_) {
    stage_ = std::make_unique<CStage>(settings_, resources);
    // Characters on the stage play their performing loop.
    stage_->SetSkinnedFactory(MakeStageSkinnedFactory());
  }
  highway_.Load(device, resources);
  hud_.Load(device, resources);
  particles_.Load(device, resources);
  highway_.SetEffects(&effects_);
  captureReady_ = capture_.Create(device, resources, settings_, kCaptureSize);
  band_.Create(device, resources, settings_);
}

// Does nothing until Load has run. hasStage_ gates every stage update and draw, and stays false
// when the stage file yields no content.
void PlayView::OnStageLoad() {
  if (!stage_ || !device_) return;
  stage_->Load(*device_, kStageFile);
  hasStage_ = stage_->HasContent();
}

void PlayView::OnStageUnload() {
  if (stage_) stage_->Unload();
  hasStage_ = false;
}

void PlayView::Reset() {
  hud_.Clear();
  particles_.Clear();
}

// A paused frame advances only the HUD, so the stage, highway and particles freeze. During the
// song intro the highway step is capped at 0.03 s, as in the intro rules: a 0.2 s frame after
// loading advances it 0.03 s.
void PlayView::Update(float dt) {
  const int state = screen_.State();
  if (state == STATE_PAUSED) {
    hud_.Update(dt, state);
    return;
  }
  if (hasStage_) stage_->Update(dt);
  highway_.Update(screen_, state == STATE_SONG_INTRO ? std::min(dt, 0.03f) : dt);
  hud_.Update(dt, state);
  particles_.Update(dt);
  PlaceHighwayCamera(camera_);
}

void PlayView::RenderOffscreen(render::Device& device) {
  // Only a stage has anything to capture.
  if (!hasStage_) return;
  // Reflections are prepared whenever there is a stage, even if the capture then cannot be used.
  stage_->PrepareReflections(device);
  if (!captureReady_ || !capture_.Begin(device)) return;
  stage_->Draw(device);
  capture_.End(device);
}

void PlayView::Render(render::Device& device) {
  // Saved because the stage draws with its own camera. They are restored at the end so later
  // passes see the transforms they had before.
  const render::Matrix savedProjection = device.GetTransform(render::TransformType::Projection);
  const render::Matrix savedView = device.GetTransform(render::TransformType::View);
  if (hasStage_) {
    stage_->Draw(device);
    device.SetRenderState(render::RenderState::Lighting, 1);
  }
  camera_.Update();
  device.SetTransform(render::TransformType::Projection, camera_.Projection());
  device.SetTransform(render::TransformType::View, camera_.View());
  device.SetTransform(render::TransformType::World, render::Matrix());
  // Only depth is cleared: the highway draws over the stage picture without being hidden by stage
  // geometry.
  device.Clear(render::clear::kZBuffer, 0, 1.0f, 0);
  SetHighwayLights(device);
  highway_.Draw(device, screen_, board_, camera_.View());
  particles_.Draw(device, camera_.View(), &camera_);
  device.SetTransform(render::TransformType::Projection, savedProjection);
  device.SetTransform(render::TransformType::View, savedView);
}

// The band blends the far end of the board into the captured stage. It lies
// across 44.5 % to 60 % of the screen's height: a highway camera that shows
// the board's far end above it would have the band cut the board in two, so
// the band is drawn only when the far end falls inside it.
namespace {
// Projects the board's far end (z 300 at board height) to normalized device coordinates and turns
// y (1 at the top, -1 at the bottom) into a fraction from the top. Example: y = 0 gives 0.5,
// inside the band; y = 0.2 gives 0.4, outside it.
bool BoardEndsInBand(const CCamera& camera) {
  const render::Vec3 farEnd = render::TransformCoord({0.0f, kBoardY, 300.0f}, camera.View() * camera.Projection());
  const float fromTop = 0.5f - 0.5f * farEnd.y;
  return fromTop >= 0.445f && fromTop <= 0.60f;
}
} // namespace

// The HUD is always drawn, and last, so it sits over the band.
void PlayView::Render2D(render::Device& device) {
  if (hasStage_ && captureReady_ && screen_.State() != STATE_PAUSED && !screen_.BoardExploded() &&
      BoardEndsInBand(camera_)) {
    device.SetTexture(0, capture_.GetTexture());
    band_.Draw(device);
  }
  hud_.Draw(device);
}

void PlayView::RestoreDeviceObjects(render::Device& device) {
  // The capture is rebuilt only if it was created, and the band always.
  if (captureReady_) capture_.Rebuild(device, settings_);
  band_.Rebuild(device, settings_);
}

void PlayView::OnIntro(const std::string& title, const std::string& line, const std::string& artist) {
  hud_.ShowIntro(title, line, artist);
}
void PlayView::OnPhraseFlame(int lane) { highway_.EmitPhraseReward(lane); }
void PlayView::OnStarPowerSparkles(int pairs) { highway_.EmitStarPowerSparkles(screen_, pairs); }
void PlayView::OnStarPowerReady() { hud_.ShowStarPowerReady(); }
void PlayView::OnStarPowerActivated(float windowSeconds) { highway_.EmitStarPowerActivated(screen_, windowSeconds); }
void PlayView::OnSongOver(bool completed) { hud_.ShowSongOver(completed); }
// The explosion and the song-end emission start together.
void PlayView::OnBoardExplosion() {
  highway_.StartExplosion();
  highway_.EmitSongEnd();
}
void PlayView::OnPause() { hud_.Pause(screen_.PauseSelection()); }
void PlayView::OnResume() { hud_.Resume(); }
void PlayView::OnPauseSelection(int selection) { hud_.BuildPauseMenu(selection); }
void PlayView::OnPauseSound(int sound) { hud_.PlayMenuSound(sound); }

// --- PlayScreen's presentation -------------------------------------------

void PlayScreen::Load(render::Device& device, CRefManager& resources) {
  // The view is created once and kept across loads. From here on, the rules' events reach the
  // presentation, and the screen's own keyboard becomes the one the rules read.
  if (!view_) view_ = std::make_unique<PlayView>(*this, settings_);
  view_->Load(device, resources);
  SetEvents(view_.get());
  SetKeyboard(&ownKeyboard_);
}

void PlayScreen::Reset() {
  if (view_) view_->Reset();
  ownKeyboard_.ClearAll();
  mouse_.Reset();
}

void PlayScreen::RenderOffscreen(render::Device& device) {
  if (view_) view_->RenderOffscreen(device);
}

void PlayScreen::Render(render::Device& device) {
  if (view_) view_->Render(device);
}

void PlayScreen::Render2D(render::Device& device) {
  if (view_) view_->Render2D(device);
}

void PlayScreen::RestoreDeviceObjects(render::Device& device) {
  if (view_) view_->RestoreDeviceObjects(device);
}

} // namespace gameplay
