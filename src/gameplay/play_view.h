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

#include <memory>

namespace gameplay {

class PlayScreen;

// The default highway camera used while there is no stage.
void PlaceHighwayCamera(CCamera& camera);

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

  // PlayEvents.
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
  bool hasStage_ = false;
};

} // namespace gameplay
