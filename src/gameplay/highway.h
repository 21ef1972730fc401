#pragma once
// The guitar highway in 3D: fretboard, frame and background, the HUD models
// with their texture offsets, beat lines, the notes of the five lanes with
// their sustain tails, the fret buttons, lane lightning, and the effects the
// highway spawns. All of it is drawn in highway space (lanes at x = -20..20,
// the strike line at z = 0, the board surface at y = 0) carried into the
// world by the board matrix.

#include "gameplay/highway_effects.h"
#include "gameplay/tail_strips.h"
#include "render/math.h"

#include <array>
#include <string>

class CModel;
class CMorphObject;
class CRefManager;
class CSettings;
class CMaterial;
namespace render {
class Device;
}
namespace song {
struct ChartNote;
}

namespace gameplay {

class PlayScreen;

// The models of the highway by role; a model whose file is missing draws
// nothing.
struct HighwayModels {
  CModel* fretboard = nullptr;
  CModel* frame = nullptr;
  CModel* background = nullptr;
  CModel* sideGlow = nullptr;
  CModel* scoreDigits = nullptr;
  std::array<CModel*, 6> scoreDigit{};
  CModel* multiplierPlate = nullptr;
  std::array<CModel*, 2> multiplierDigit{};
  CModel* starBar = nullptr;
  CModel* needle = nullptr;
  CModel* rockText = nullptr;
  CModel* rockTextGlow = nullptr;
  std::array<CModel*, 3> rockGlow{};
  std::array<CModel*, 10> streakNode{};
  std::array<CModel*, 5> lightning{};
  std::array<CModel*, 3> beatLine{};
  CModel* fretUp = nullptr;
  CModel* fretHeld = nullptr;
  // Index 0..4 the lanes, 5 the Star Power variant.
  std::array<CModel*, 6> note{};
  std::array<CModel*, 6> phraseNote{};
  std::array<CModel*, 6> hopoNote{};
  std::array<CModel*, 6> phraseHopoNote{};
};

// Names of the model files, in HighwayModels order (for loading and tests).
std::string NoteModelFile(int family, int index);

class Highway {
public:
  Highway();
  ~Highway();
  Highway(const Highway&) = delete;
  Highway& operator=(const Highway&) = delete;

  // Loads every model, the explosion animation and the strip textures, and
  // copies the background's NEEDLE and GLOWBAR frames (identity when the
  // background lacks them).
  void Load(render::Device& device, CRefManager& resources);
  void Release();
  bool Loaded() const { return resources_ != nullptr; }
  const HighwayModels& Models() const { return models_; }
  const render::Matrix& NeedleFrame() const { return needleFrame_; }
  const render::Matrix& GlowBarFrame() const { return glowBarFrame_; }

  // Effects are spawned through `effects` (null: none).
  void SetEffects(HighwayEffects* effects) { effects_.Bind(effects); }

  // The board explosion starts (the song reached its end).
  void StartExplosion();
  // Per-frame effects of the screen's update: hit flames of the lanes, the
  // explosion animation. `dt` is the frame time.
  void Update(const PlayScreen& screen, float dt);
  // Effects told by the rules.
  void EmitPhraseReward(int lane);
  void EmitStarPowerActivated(const PlayScreen& screen, float windowSeconds);
  void EmitStarPowerSparkles(const PlayScreen& screen, int pairs);
  void EmitSongEnd();

  // The 3D pass. `board` carries highway space into the world, `view` the
  // world into the camera; projection and depth are set by the caller. Runs
  // the screen's passive note checks, advances the tail wobble by the
  // screen's render delta and clears it.
  void Draw(render::Device& device, PlayScreen& screen, const render::Matrix& board, const render::Matrix& view);

private:
  void DrawModel(CModel* model, const render::Matrix& local, float u = 0.0f, float v = 0.0f);
  void DrawHud(const PlayScreen& screen, float now);
  void DrawBeatLines(const PlayScreen& screen, float now);
  void DrawLane(PlayScreen& screen, int lane, float now, float renderDelta);
  void DrawTail(const PlayScreen& screen, song::ChartNote& note, int lane, float now, float renderDelta);
  void DrawStrip(const StripBuilder& strip, CMaterial* material, bool additive);
  void DrawBarGlow(const PlayScreen& screen);

  CRefManager* resources_ = nullptr;
  HighwayModels models_;
  CMorphObject* explosion_ = nullptr;
  bool exploding_ = false;
  CMaterial* trails_ = nullptr;
  CMaterial* trailGlow_ = nullptr;
  CMaterial* barGlow_ = nullptr;
  render::Matrix needleFrame_;
  render::Matrix glowBarFrame_;
  EffectSet effects_;
  StripBuilder strip_;

  // Set for the duration of one Draw.
  render::Device* device_ = nullptr;
  render::Matrix boardView_;
  render::Matrix boardOnly_;
};

} // namespace gameplay
