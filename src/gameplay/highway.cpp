/*
 * Draws the play screen's board, HUD, notes and sustain tails, and spawns the particle effects
 * tied to them. Load fetches every model, the board explosion and three strip materials through
 * the resource manager, and reads the NEEDLE and GLOWBAR helper frames from the background.
 * Release hands all of these back. Draw sets device_ and the board transforms for the frame, and
 * DrawModel, DrawHud, DrawLane, DrawTail and DrawStrip rely on them, so they work only inside a
 * Draw call. Update and the Emit methods only spawn effects from the play screen's performance and
 * chart.
 */
#include "gameplay/highway.h"

#include "base/game_state_queue.h"
#include "base/random.h"
#include "gameplay/play_screen.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_object.h"
#include "render/device.h"
#include "render/material.h"
#include "render/ref_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace gameplay {
namespace {

using render::Matrix;
using render::Vec3;

constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr Vec3 kLightDirection{0.0f, -0.6f, 0.8f};
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;

// Used to match helper names without regard to case against the upper-case names passed to
// HelperFrame.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Numbered("sdigit", 1) gives "MODELS/sdigit1.tmd".
std::string Numbered(const char* stem, int n) { return std::string("MODELS/") + stem + std::to_string(n) + ".tmd"; }

// The frame of a helper node: its three axes as rows and its position.
Matrix HelperFrame(const CModel* model, const char* name) {
  // A null model, or one without the named helper, gives the default-constructed matrix.
  Matrix frame;
  if (!model) return frame;
  for (const model::ModelHelper& helper : model->Helpers()) {
    if (Upper(helper.name) != name) continue;
    // The helper's orientation rows are kept and its position goes into the fourth row. The last
    // column is reset, so the frame is a plain affine transform for row vectors.
    frame = helper.orientation;
    frame.m[3][0] = helper.position.x;
    frame.m[3][1] = helper.position.y;
    frame.m[3][2] = helper.position.z;
    frame.m[0][3] = frame.m[1][3] = frame.m[2][3] = 0.0f;
    frame.m[3][3] = 1.0f;
    return frame;
  }
  return frame;
}

Vec3 FramePoint(const Matrix& frame, Vec3 p) {
  // Transforms a row vector by the frame. For an identity frame moved to (1, 2, 3), the point (0,
  // 0, 5) becomes (1, 2, 8).
  return {p.x * frame.m[0][0] + p.y * frame.m[1][0] + p.z * frame.m[2][0] + frame.m[3][0],
          p.x * frame.m[0][1] + p.y * frame.m[1][1] + p.z * frame.m[2][1] + frame.m[3][1],
          p.x * frame.m[0][2] + p.y * frame.m[1][2] + p.z * frame.m[2][2] + frame.m[3][2]};
}

// A note with no phrase counts as not intact.
bool PhraseIntact(const song::ChartNote& note) { return note.phrase && !note.phrase->broken; }

} // namespace

std::string NoteModelFile(int family, int index) {
  // Families 0..3 fill Load's note, phraseNote, hopoNote and phraseHopoNote arrays. Index 5 picks
  // the Star Power model, and any other index picks the lane model numbered from 1. So
  // NoteModelFile(2, 0) is "MODELS/notehopo1.tmd" and NoteModelFile(1, 5) is
  // "MODELS/starpowerstar.tmd".
  static constexpr const char* kLaneStems[4] = {"note", "starnote", "notehopo", "starnotehopo"};
  static constexpr const char* kStarPower[4] = {"MODELS/starpowernote.tmd", "MODELS/starpowerstar.tmd",
                                                "MODELS/starpowernotehopo.tmd", "MODELS/starpowerstarhopo.tmd"};
  // Families outside 0..3 give an empty file name.
  if (family < 0 || family > 3) return {};
  if (index == 5) return kStarPower[family];
  return Numbered(kLaneStems[family], index + 1);
}

Highway::Highway() = default;
Highway::~Highway() { Release(); }

void Highway::Load(render::Device& device, CRefManager& resources) {
  // Releasing first means a second Load hands back the previous set before fetching the new one.
  Release();
  resources_ = &resources;
  // A model that fails to load stays null or unloaded, and DrawModel then skips it.
  auto get = [&](const std::string& file) { return GetModel(resources, device, file); };
  HighwayModels& m = models_;
  m.fretboard = get("MODELS/fretboard.tmd");
  m.frame = get("MODELS/fretboardframe.tmd");
  m.background = get("MODELS/scenebackground.tmd");
  m.sideGlow = get("MODELS/sideglow.tmd");
  m.scoreDigits = get("MODELS/scoredigits.tmd");
  for (int i = 0; i < 6; ++i) m.scoreDigit[static_cast<std::size_t>(i)] = get(Numbered("sdigit", i + 1));
  m.multiplierPlate = get("MODELS/multiplierdigits.tmd");
  for (int i = 0; i < 2; ++i) m.multiplierDigit[static_cast<std::size_t>(i)] = get(Numbered("multidigit", i + 1));
  m.starBar = get("MODELS/starbar.tmd");
  m.needle = get("MODELS/needle.tmd");
  m.rockText = get("MODELS/rocktext.tmd");
  m.rockTextGlow = get("MODELS/rocktextglow.tmd");
  for (int i = 0; i < 3; ++i) m.rockGlow[static_cast<std::size_t>(i)] = get(Numbered("rockglow", i + 1));
  for (int i = 0; i < 10; ++i) m.streakNode[static_cast<std::size_t>(i)] = get(Numbered("streaknode", i + 1));
  for (int i = 0; i < 5; ++i) m.lightning[static_cast<std::size_t>(i)] = get(Numbered("lightning", i + 1));
  m.beatLine[0] = get("MODELS/majorbar.tmd");
  m.beatLine[1] = get("MODELS/minorbar.tmd");
  m.beatLine[2] = get("MODELS/minorminorbar.tmd");
  m.fretUp = get("MODELS/tab.tmd");
  m.fretHeld = get("MODELS/tablit.tmd");
  for (int i = 0; i < 6; ++i) {
    const auto k = static_cast<std::size_t>(i);
    m.note[k] = get(NoteModelFile(0, i));
    m.phraseNote[k] = get(NoteModelFile(1, i));
    m.hopoNote[k] = get(NoteModelFile(2, i));
    m.phraseHopoNote[k] = get(NoteModelFile(3, i));
  }
  explosion_ = CreateMorphObject(resources, device, "MODELS/BOARDEXPLODE/boardexplode.tam");
  trails_ = resources.GetSimpleMaterial(device, "IMAGES/trails.png", true, kMagenta);
  trailGlow_ = resources.GetSimpleMaterial(device, "IMAGES/trailglow.png", true, kMagenta);
  barGlow_ = resources.GetSimpleMaterial(device, "IMAGES/starpowerglow.png", true, kMagenta);
  // A background without these helpers leaves them at the identity.
  needleFrame_ = HelperFrame(m.background, "NEEDLE");
  glowBarFrame_ = HelperFrame(m.background, "GLOWBAR");
}

void Highway::Release() {
  // Without a manager nothing is held, since Release clears resources_ at its end.
  if (!resources_) return;
  auto release = [&](CModel*& model) {
    if (model) resources_->Release(model);
    model = nullptr;
  };
  HighwayModels& m = models_;
  for (CModel** p : {&m.fretboard, &m.frame, &m.background, &m.sideGlow, &m.scoreDigits, &m.multiplierPlate, &m.starBar,
                     &m.needle, &m.rockText, &m.rockTextGlow, &m.fretUp, &m.fretHeld})
    release(*p);
  for (auto* list : {&m.scoreDigit, &m.note, &m.phraseNote, &m.hopoNote, &m.phraseHopoNote})
    for (CModel*& model : *list) release(model);
  for (CModel*& model : m.multiplierDigit) release(model);
  for (CModel*& model : m.rockGlow) release(model);
  for (CModel*& model : m.streakNode) release(model);
  for (CModel*& model : m.lightning) release(model);
  for (CModel*& model : m.beatLine) release(model);
  if (explosion_) resources_->Release(explosion_);
  explosion_ = nullptr;
  for (CMaterial** material : {&trails_, &trailGlow_, &barGlow_}) {
    if (*material) resources_->Release(*material);
    *material = nullptr;
  }
  // The explosion flag is reset, so after a reload the board draws intact until StartExplosion.
  exploding_ = false;
  resources_ = nullptr;
}

void Highway::StartExplosion() {
  exploding_ = true;
  if (explosion_) explosion_->Play(0, false, 1.0f);
}

void Highway::Update(const PlayScreen& screen, float dt) {
  // The explosion animates only after StartExplosion has set the flag.
  if (exploding_ && explosion_) explosion_->Update(dt);
  const Performance& perf = screen.Perf();
  for (int lane = 0; lane < kLanes; ++lane) {
    const auto k = static_cast<std::size_t>(lane);
    // Each Update call spawns a lane's effects again for as long as its hitGlow stays positive.
    // Flames are blue for a lit phrase lane or during Star Power, and orange otherwise.
    if (perf.hitGlow[k] <= 0.0f) continue;
    const float x = LaneX(lane);
    effects_.Spawn(FX_STAR1, {x, 1.0f, 0.0f});
    effects_.Spawn(FX_STAR2, {x, 1.0f, 0.0f});
    if (perf.phraseGlow[k] || perf.starPowerActive) {
      effects_.Spawn(FX_BLUE_FLAME_GLOW, {x, 0.1f, 0.0f});
      effects_.Spawn(FX_FLAMES_BLUE, {x, 1.0f, 0.0f});
    } else {
      effects_.Spawn(FX_FLAME_GLOW, {x, 0.1f, 0.0f});
      effects_.Spawn(FX_FLAMES, {x, 1.0f, 0.0f});
    }
    effects_.Spawn(FX_HIT_FLASH_ORANGE, {x, 1.0f, 0.0f});
  }
}

void Highway::EmitPhraseReward(int lane) {
  const float x = LaneX(lane);
  effects_.Spawn(FX_BLUE_STAR1, {x, 0.0f, 0.0f}, 40);
  effects_.Spawn(FX_BLUE_STAR2, {x, 0.0f, 0.0f}, 20);
}

void Highway::EmitStarPowerActivated(const PlayScreen& screen, float windowSeconds) {
  const song::SongChart* chart = screen.Chart();
  // The early return keeps the division below from using a zero or negative window.
  if (!chart || windowSeconds <= 0.0f) return;
  const float now = screen.HighwayNow();
  for (int lane = 0; lane < kLanes; ++lane) {
    auto notes = chart->Notes(chart->Difficulty(), lane);
    // Scans the lane from the chart's first note until a note lies beyond now + window, and skips
    // notes already passed. Each star is placed at the note's board distance: with a 2 s window, a
    // note 0.5 s ahead is a quarter of kBoardLength down the board.
    for (std::size_t i = chart->FirstNoteFrom(lane); i < notes.size() && notes[i].time < now + windowSeconds; ++i) {
      if (notes[i].time < now) continue;
      effects_.Spawn(FX_BLUE_STAR3, {LaneX(lane), 0.0f, (notes[i].time - now) / windowSeconds * kBoardLength}, 5);
    }
  }
}

void Highway::EmitStarPowerSparkles(const PlayScreen& screen, int pairs) {
  // The spread along the glow bar grows with the meter: starPower 0.5 places points up to 10 units
  // along it. Each point goes through the GLOWBAR frame and is then scaled by 3.
  const float reach = 20.0f * screen.Perf().starPower;
  for (int i = 0; i < pairs; ++i) {
    const Vec3 local{0.0f, 0.0f, base::RandomFloat(0.0f, reach)};
    Vec3 p = FramePoint(glowBarFrame_, local);
    p = {p.x * 3.0f, p.y * 3.0f, p.z * 3.0f};
    effects_.Spawn(FX_BLUE_LIGHTNING_UP, p);
    effects_.Spawn(FX_BLUE_LIGHTNING_DOWN, p);
  }
}

void Highway::EmitSongEnd() {
  for (int i = 0; i < 50; ++i) {
    // 50 random points in a box across and along the board, each spawning smoke and two chips,
    // make 150 effects.
    const Vec3 p{base::RandomFloat(-25.0f, 25.0f), base::RandomFloat(-5.0f, 0.0f), base::RandomFloat(-50.0f, 300.0f)};
    effects_.Spawn(FX_WOOD_SMOKE, p);
    effects_.Spawn(FX_WOOD_CHIP, p);
    effects_.Spawn(FX_WOOD_CHIP2, p);
  }
}

void Highway::DrawModel(CModel* model, const Matrix& local, float u, float v) {
  if (!model || !model->IsLoaded()) return;
  // A non-zero (u, v) scrolls the model's texture. The offset goes into a 2D texture transform,
  // which is switched off after the draw so models drawn later are unaffected.
  const bool offset = u != 0.0f || v != 0.0f;
  if (offset) {
    Matrix texture;
    texture.m[2][0] = u;
    texture.m[2][1] = v;
    device_->SetTransform(render::TextureTransform(0), texture);
    device_->SetTextureStageState(0, render::TextureStageState::TextureTransformFlags, render::ttff::kCount2);
  }
  // local is in board space, and boardView_ adds the board's slide, the board matrix and the view.
  model->Draw(*device_, local * boardView_, kLightDirection);
  if (offset)
    device_->SetTextureStageState(0, render::TextureStageState::TextureTransformFlags, render::ttff::kDisable);
}

void Highway::Draw(render::Device& device, PlayScreen& screen, const Matrix& board, const Matrix& view) {
  // device_ is set for the helper methods and cleared at the end of Draw.
  device_ = &device;
  const song::SongChart* chart = screen.Chart();
  const Performance& perf = screen.Perf();
  const float now = screen.HighwayNow();
  // Once the board has exploded or the chart has ended, the frame, fretboard, beat lines and notes
  // are left out, while the background, HUD and lightning still draw.
  const bool over = screen.BoardExploded() || (chart && chart->Ended());
  const float renderDelta = screen.RenderDelta();

  // The board slides in over the intro and away after failing.
  float slide = 0.0f;
  // During the intro, slide = (progress - 1) * 350: progress 0.5 puts the board 175 units back,
  // and progress 1 leaves it in place. On failure it moves -350 per unit of FailTime.
  if (screen.State() == STATE_SONG_INTRO) slide = (screen.IntroProgress() - 1.0f) * 350.0f;
  if (chart && chart->Failed()) slide = -350.0f * screen.FailTime();
  // The slide is applied before board, so it moves along the board's own axes.
  boardOnly_ = render::Translation(0.0f, kBoardY, slide) * board;
  boardView_ = boardOnly_ * view;

  if (over) {
    if (explosion_ && exploding_) explosion_->Draw(device, boardView_, nullptr, kLightDirection, true);
  } else {
    if (perf.starPowerActive) {
      DrawModel(models_.sideGlow, Matrix());
      effects_.Spawn(FX_BLUE_LIGHTNING1, {-38.0f, -4.0f, base::RandomFloat(0.0f, 300.0f)});
      effects_.Spawn(FX_BLUE_LIGHTNING1_RIGHT, {38.0f, -4.0f, base::RandomFloat(0.0f, 300.0f)});
    }
    DrawModel(models_.frame, Matrix());
  }
  DrawModel(models_.background, Matrix());
  // The fretboard texture scrolls in v by half the chart time.
  if (!over) DrawModel(models_.fretboard, Matrix(), 0.0f, -now / 2.0f);
  DrawHud(screen, now);

  screen.BeginHighwayPass();
  if (!over && chart) {
    DrawBeatLines(screen, now);
    for (int lane = 0; lane < kLanes; ++lane) DrawLane(screen, lane, now, renderDelta);
  }
  // Lightning is drawn for each lane whose flame timer is running, even after the song is over.
  for (int lane = 0; lane < kLanes; ++lane) {
    if (perf.flameTimer[static_cast<std::size_t>(lane)] > 0.0f)
      DrawModel(models_.lightning[static_cast<std::size_t>(lane)], Matrix());
  }
  // The render delta that DrawTail uses to advance the tail wobble is cleared after the lanes have
  // used it.
  screen.ClearRenderDelta();
  device_ = nullptr;
}

void Highway::DrawHud(const PlayScreen& screen, float now) {
  const Performance& perf = screen.Perf();
  DrawModel(models_.scoreDigits, Matrix());
  const std::array<int, 6> digits = ScoreDigits(perf.score);
  // Each of the six digit models shows one score digit by shifting its texture u through DigitU.
  for (std::size_t i = 0; i < 6; ++i) DrawModel(models_.scoreDigit[i], Matrix(), DigitU(digits[i]), 0.0f);
  DrawModel(models_.multiplierPlate, Matrix(), 0.0f, MultiplierPlateV(perf));
  const int level = RockTextLevel(perf);
  DrawModel(models_.rockText, Matrix(), 0.0f, RockTextV(level));
  DrawModel(models_.rockTextGlow, Matrix(), 0.0f, RockGlowV(level));
  DrawModel(models_.starBar, Matrix(), StarBarU(perf.starPower), 0.0f);
  for (int i = 1; i <= 10; ++i)
    DrawModel(models_.streakNode[static_cast<std::size_t>(i - 1)], Matrix(), 0.0f, StreakLightV(perf, i));
  const int inForce = perf.MultiplierInForce();
  // The multiplier digits show only above 1. The first slot shows the DigitU(10) cell and the
  // second the multiplier in force.
  if (inForce > 1) {
    DrawModel(models_.multiplierDigit[0], Matrix(), DigitU(10), 0.0f);
    DrawModel(models_.multiplierDigit[1], Matrix(), DigitU(inForce), 0.0f);
  }
  // The rock level is clamped to 0..2 to index the three rockGlow models.
  DrawModel(models_.rockGlow[static_cast<std::size_t>(std::clamp(HudRockLevel(perf.rock), 0, 2))], Matrix());
  DrawBarGlow(screen);
  // The needle turns about the NEEDLE pivot.
  const Vec3 pivot{needleFrame_.m[3][0], needleFrame_.m[3][1], needleFrame_.m[3][2]};
  const Matrix turn = render::Translation(-pivot.x, -pivot.y, -pivot.z) *
                      render::RotationZ(NeedleDegrees(perf.rockShown) * kDegrees) * render::Translation(pivot);
  DrawModel(models_.needle, turn);
}

void Highway::DrawBarGlow(const PlayScreen& screen) {
  const Performance& perf = screen.Perf();
  // The glow strip is rebuilt each frame: its length follows the meter and its width follows the
  // screen's pulse.
  strip_.Begin({0.0f, 1.0f});
  strip_.BuildPlain(BarGlowLength(perf.starPower), BarGlowWidth(perf, screen.Pulse()), 8);
  // boardView_ is prefixed with the GLOWBAR frame for this one strip, so DrawStrip places it on
  // that helper, and it is then restored for the draws after it.
  const Matrix saved = boardView_;
  boardView_ = glowBarFrame_ * boardView_;
  DrawStrip(strip_, barGlow_, true);
  boardView_ = saved;
}

void Highway::DrawBeatLines(const PlayScreen& screen, float now) {
  // Only called when the chart is non-null, as Draw checks.
  const song::SongChart& chart = *screen.Chart();
  const auto& lines = chart.BeatLines();
  // Starts at the chart's first beat line and stops at the first line outside the highway, so any
  // lines after it are not drawn this frame.
  for (std::size_t i = chart.FirstBeatLineFrom(); i < lines.size() && WithinHighway(lines[i].time, now); ++i) {
    // Kinds outside 0..2 are clamped to the nearest of the three beat-line models.
    const int kind = std::clamp(lines[i].kind, 0, 2);
    DrawModel(models_.beatLine[static_cast<std::size_t>(kind)],
              render::Translation(0.0f, 0.0f, TimeToZ(lines[i].time, now)));
  }
}

void Highway::DrawLane(PlayScreen& screen, int lane, float now, float renderDelta) {
  song::SongChart& chart = *screen.Chart();
  const Performance& perf = screen.Perf();
  const float x = LaneX(lane);
  const auto k = static_cast<std::size_t>(lane);
  auto notes = chart.Notes(chart.Difficulty(), lane);
  for (std::size_t i = chart.FirstNoteFrom(lane); i < notes.size() && WithinHighway(notes[i].time, now); ++i) {
    song::ChartNote& note = notes[i];
    if (!note.hit) {
      // During Star Power every lane uses index 5, the Star Power model, and phrase looks are
      // dropped. Otherwise each lane uses its own model.
      const std::size_t index = perf.starPowerActive ? 5 : k;
      const bool phrase = PhraseIntact(note) && !perf.starPowerActive;
      const auto& family = phrase ? (note.isHopo ? models_.phraseHopoNote : models_.phraseNote)
                                  : (note.isHopo ? models_.hopoNote : models_.note);
      Matrix local = render::Translation(x, 0.0f, TimeToZ(note.time, now));
      // Intact phrase notes spin about their own y axis by Spin() degrees before being moved into
      // the lane.
      if (phrase) local = render::RotationY(screen.Spin() * kDegrees) * local;
      DrawModel(family[index], local);
    }
    // CheckNote is called for every note in view, hit or not.
    screen.CheckNote(note);
    // A sustain's tail keeps drawing until chart time passes its end, even after its head is hit
    // and hidden.
    if (note.IsSustain() && now <= note.End()) DrawTail(screen, note, lane, now, renderDelta);
  }
  const float raise = FretRaise(perf.hitGlow[k]);
  const Matrix fret = render::Translation(x, raise, 0.0f);
  if (screen.Lane(lane).fretHeld) {
    // The lit fret picks its texture cell by u: lane 2 uses 0.25, and Star Power uses 0.375 on
    // every lane.
    DrawModel(models_.fretHeld, fret, perf.starPowerActive ? 0.375f : static_cast<float>(lane) * 0.125f, 0.0f);
  } else {
    DrawModel(models_.fretUp, fret);
  }
}

void Highway::DrawTail(const PlayScreen& screen, song::ChartNote& note, int lane, float now, float renderDelta) {
  const Performance& perf = screen.Perf();
  const bool held = note.hit && !note.missed && screen.Lane(lane).fretHeld;
  // The wobble samples advance only for notes that were hit.
  if (note.hit && !note.tailWobble.empty() && note.tailPhase.size() == note.tailWobble.size()) {
    // The timer counts tenths of a second. A renderDelta of 0.016 adds 0.16, giving one step with
    // 0.06 left. A delta of 0.25 adds 2.5, giving 25 steps, of which only the first count write
    // samples.
    note.segmentTimer += renderDelta * 10.0f;
    note.segmentPhase += renderDelta * 8.0f;
    // Missed tails rest at kRestingWobble, and a full whammy on a held tail adds 6 to it.
    const float amplitude = note.missed ? kRestingWobble : kRestingWobble + 6.0f * perf.whammy;
    const int count = static_cast<int>(note.tailWobble.size());
    for (int steps = 0; note.segmentTimer >= 0.1f; ++steps) {
      note.segmentTimer -= 0.1f;
      if (steps >= count) continue; // a long stall rewrites each sample once
      note.segmentIndex = (note.segmentIndex + 1) % count;
      note.tailWobble[static_cast<std::size_t>(note.segmentIndex)] = amplitude;
      note.tailPhase[static_cast<std::size_t>(note.segmentIndex)] = note.segmentPhase;
    }
  }

  const float noteZ = TimeToZ(note.time, now);
  const float start = std::max(noteZ, 0.0f);
  // The tail is kBoardLength long per two seconds of duration, so a 1 s note ends half a board
  // length past its head. The start is clamped to 0, so nothing is drawn before the strike line.
  const float end = noteZ + kBoardLength * note.duration / 2.0f;
  const bool whammied = perf.whammy > 0.05f && PhraseIntact(note);
  const int row = TailRowFor(note, lane, screen.Lane(lane).fretHeld, perf);
  const float x = LaneX(lane);
  strip_.Begin(TailRowSpan(row));
  // If BuildTail makes no strip, there is no glow and no effect either.
  if (!strip_.BuildTail(note, x, 0.05f, start, end, kBoardLength)) return;
  DrawStrip(strip_, trails_, false);
  // The glow and strike effects need the note hit, not missed, and its fret held.
  if (!held) return;
  strip_.Begin({0.0f, 1.0f});
  if (strip_.BuildTail(note, x, 0.1f, start, end, kBoardLength, 2.5f)) DrawStrip(strip_, trailGlow_, true);

  // Sparks along a whammied phrase tail, and the strike point's effects.
  const float visible = std::min(end, kBoardLength) - start;
  if (whammied) {
    for (float along = 0.0f; along < visible; along += 50.0f)
      effects_.Spawn(FX_SPARK1, {x, 0.5f, start + base::RandomFloat(0.0f, visible)});
  }
  if (PhraseIntact(note) || perf.starPowerActive) {
    effects_.Spawn(FX_BLUE_STARS, {x, 2.0f, 0.0f});
    effects_.Spawn(FX_FUSE_BLUE1, {x, 4.0f, 0.0f});
    effects_.Spawn(FX_FUSE_BLUE2, {x, 0.0f, 0.0f});
    effects_.Spawn(FX_BLUE_FLAME_GLOW, {x, 0.0f, 0.0f});
  } else {
    effects_.Spawn(FX_ORANGE_STARS, {x, 2.0f, 0.0f});
    effects_.Spawn(FX_FUSE1, {x, 4.0f, 0.0f});
    effects_.Spawn(FX_FUSE2, {x, 0.0f, 0.0f});
    effects_.Spawn(FX_FLAME_GLOW, {x, 0.0f, 0.0f});
  }
}

void Highway::DrawStrip(const StripBuilder& strip, CMaterial* material, bool additive) {
  // An empty strip changes no device state.
  if (strip.Triangles() == 0) return;
  render::Device& d = *device_;
  using render::RenderState;
  using render::TextureStageState;
  // Strip vertices are in board space, so world is the identity and boardView_ stands in as the
  // view. The previous view is saved and put back at the end.
  d.SetTransform(render::TransformType::World, Matrix());
  const Matrix savedView = d.GetTransform(render::TransformType::View);
  d.SetTransform(render::TransformType::View, boardView_);
  d.SetTexture(0, material ? material->BaseDeviceTexture() : nullptr);
  d.SetRenderState(RenderState::Lighting, 0);
  d.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(render::CullMode::None));
  // Depth writes are off while blending, and additive strips add their light with One as the
  // destination factor instead of covering what is behind them.
  d.SetRenderState(RenderState::ZWriteEnable, 0);
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(render::Blend::SrcAlpha));
  d.SetRenderState(RenderState::DestBlend,
                   static_cast<std::uint32_t>(additive ? render::Blend::One : render::Blend::InvSrcAlpha));
  d.SetTextureStageState(0, TextureStageState::AlphaOp, static_cast<std::uint32_t>(render::TextureOp::Modulate));
  d.SetVertexFormat(overlay::kQuadVertexFormat);
  d.DrawPrimitiveUP(render::PrimitiveType::TriangleStrip, static_cast<std::uint32_t>(strip.Triangles()),
                    strip.Vertices().data(), sizeof(overlay::QuadVertex));
  // Puts blending, depth writes, culling and lighting back to off, on, counter-clockwise and on.
  // The alpha op is left at modulate.
  d.SetRenderState(RenderState::AlphaBlendEnable, 0);
  d.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(render::Blend::One));
  d.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(render::Blend::Zero));
  d.SetRenderState(RenderState::ZWriteEnable, 1);
  d.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(render::CullMode::CounterClockwise));
  d.SetRenderState(RenderState::Lighting, 1);
  d.SetTransform(render::TransformType::View, savedView);
}

} // namespace gameplay
