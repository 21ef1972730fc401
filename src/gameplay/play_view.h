#pragma once
// PlayView: the presentation of the play screen. It draws the highway in
// 3D and the HUD in 2D, keeps the camera and the stage capture, and turns
// the rules' events into HUD changes and effects. The play screen owns one
// once its assets are loaded; it is installed as the screen's events.

#include "effects/particle_system.h"
#include "gameplay/highway.h"
#include "gameplay/play_events.h"
#include "gameplay/song_hud.h"
#include "render/screen_overlays.h"
#include "scene/camera.h"
#include "scene/stage.h"

#include <memory>

namespace gameplay {

class PlayScreen;

// The highway camera: the board's frame in front of the viewer. The stage,
// when there is one, is drawn first from its own camera and the highway over
// it in this fixed frame.
void PlaceHighwayCamera(CCamera& camera);

// The venue the play screen loads for every song.
inline constexpr const char* kStageFile = "STAGE/stage.tsn";

// The particle system as the highway spawns into it: positions in highway
// space are carried into the world by the board matrix.
class ParticleEffects final : public HighwayEffects {
public:
  explicit ParticleEffects(CParticleSystem& system) : system_(system) {}
  void SetBoard(const render::Matrix& board) { board_ = board; }
  int FindEffect(std::string_view name) override { return system_.FindEffect(name); }
  void Spawn(int index, render::Vec3 position) override;

private:
  CParticleSystem& system_;
  render::Matrix board_;
};

class PlayView final : public PlayEvents {
public:
  PlayView(PlayScreen& screen, CSettings& settings);
  ~PlayView() override;

  void Load(render::Device& device, CRefManager& resources);
  void Reset();
  // After the screen's own update.
  void Update(float dt);
  void RenderOffscreen(render::Device& device);
  void Render(render::Device& device);
  void Render2D(render::Device& device);
  void RestoreDeviceObjects(render::Device& device);

  void SetEffects(HighwayEffects* effects) { highway_.SetEffects(effects); }
  // Highway space into the world (identity without a stage).
  void SetBoard(const render::Matrix& board) {
    board_ = board;
    effects_.SetBoard(render::Translation(0.0f, kBoardY, 0.0f) * board);
  }
  CParticleSystem& Particles() { return particles_; }

  Highway& GetHighway() { return highway_; }
  SongHud& Hud() { return hud_; }
  CCamera& Camera() { return camera_; }
  // The venue (null before Load); HasStage once a song's stage has content.
  CStage* Stage() const { return stage_.get(); }
  bool HasStage() const { return hasStage_; }

  // PlayEvents.
  void OnStageLoad() override;
  void OnStageUnload() override;
  void OnIntro(const std::string& title, const std::string& line, const std::string& artist) override;
  void OnPhraseFlame(int lane) override;
  void OnStarPowerSparkles(int pairs) override;
  void OnStarPowerReady() override;
  void OnStarPowerActivated(float windowSeconds) override;
  void OnSongOver(bool completed) override;
  void OnBoardExplosion() override;
  void OnPause() override;
  void OnResume() override;
  void OnPauseSelection(int selection) override;
  void OnPauseSound(int sound) override;

private:
  PlayScreen& screen_;
  CSettings& settings_;
  Highway highway_;
  SongHud hud_;
  CCamera camera_;
  render::Matrix board_;
  CParticleSystem particles_;
  ParticleEffects effects_{particles_};
  ScreenCapture capture_;
  BandOverlay band_;
  bool captureReady_ = false;
  render::Device* device_ = nullptr;
  std::unique_ptr<CStage> stage_;
  bool hasStage_ = false;
};

} // namespace gameplay
