// The highway on the recording device: where notes, tails, beat lines and
// HUD models are drawn, which texture cells the HUD shows, and the order of
// the pass. Every model is a one-triangle .tmd written in code, told apart
// by its vertex buffer.

#include "gameplay/highway.h"
#include "gameplay/highway_layout.h"
#include "gameplay/tail_strips.h"
#include "model/model_fixtures.h"
#include "play_harness.h"

#include <cmath>
#include <map>

namespace {

using gameplay::Highway;
using render::Matrix;
using render::NullDevice;
using render::Record;

constexpr float kPi = 3.14159265358979f;

// One material and one mesh in a .tmd, with helper records only where the background's needle
// pivot is tested.
formats::TmdFile Triangle(std::vector<formats::HelperRecord> helpers = {}) {
  formats::TmdFile file;
  file.materials.push_back(test::MaterialWith("m"));
  file.meshes.push_back(test::TriangleAt(0.0f, 0));
  file.helpers = std::move(helpers);
  return file;
}

class HighwayTest : public ::testing::Test {
protected:
  // dir is declared before settings and resources, so its path exists when both are built;
  // pointing both at it makes the highway load the models Load writes there.
  HighwayTest() : settings(nullptr, dir.Path(), dir.Path()), resources(&settings, dir.Path()) {}

  // Writes a triangle for every model file of the highway (the background
  // with `backgroundHelpers`) and loads the highway.
  void Load(std::vector<formats::HelperRecord> backgroundHelpers = {}) {
    std::vector<std::string> files = {"fretboard", "fretboardframe", "sideglow", "scoredigits",  "multiplierdigits",
                                      "starbar",   "needle",         "rocktext", "rocktextglow", "majorbar",
                                      "minorbar",  "minorminorbar",  "tab",      "tablit"};
    for (int i = 1; i <= 6; ++i) files.push_back("sdigit" + std::to_string(i));
    for (int i = 1; i <= 2; ++i) files.push_back("multidigit" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) files.push_back("rockglow" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) files.push_back("streaknode" + std::to_string(i));
    for (int i = 1; i <= 5; ++i) files.push_back("lightning" + std::to_string(i));
    for (const std::string& name : files) dir.Write("MODELS/" + name + ".tmd", formats::WriteTmd(Triangle()));
    // Four families of six note models each; index 5 of note and hopoNote is the one drawn under
    // Star Power in the tests below.
    for (int family = 0; family < 4; ++family)
      for (int i = 0; i < 6; ++i) dir.Write(gameplay::NoteModelFile(family, i), formats::WriteTmd(Triangle()));
    dir.Write("MODELS/scenebackground.tmd", formats::WriteTmd(Triangle(std::move(backgroundHelpers))));
    highway.Load(device, resources);
  }

  // Draws one pass with an identity board and view.
  void Draw() {
    // Clearing first leaves only this pass in Draws, so the counts and order checked belong to one
    // frame.
    device.ClearRecords();
    highway.Draw(device, *play.screen, Matrix(), Matrix());
  }

  // Each model loads its own vertex buffer, so the buffer pointer identifies which model a record
  // drew.
  const render::VertexBuffer* Buffer(const CModel* model) const { return model->Geometry().vertexBuffer.get(); }
  std::vector<const Record*> DrawsOf(const CModel* model) const {
    std::vector<const Record*> out;
    for (const Record* r : device.Draws())
      if (r->vertexBuffer == Buffer(model)) out.push_back(r);
    return out;
  }
  static Matrix ViewOf(const Record* r) { return r->state->GetTransform(render::TransformType::View); }
  // Reads the texture offset of stage 0 from the third row of its texture transform, returning 0
  // when transforms are off so an untransformed draw reads as cell 0.
  static float TextureU(const Record* r) {
    if (r->state->Get(0, render::TextureStageState::TextureTransformFlags) == render::ttff::kDisable) return 0.0f;
    return r->state->GetTransform(render::TextureTransform(0)).m[2][0];
  }
  static float TextureV(const Record* r) {
    if (r->state->Get(0, render::TextureStageState::TextureTransformFlags) == render::ttff::kDisable) return 0.0f;
    return r->state->GetTransform(render::TextureTransform(0)).m[2][1];
  }

  test::TempDir dir;
  NullDevice device;
  CSettings settings;
  CRefManager resources;
  Highway highway;
  test::PlayHarness play;
};

// Notes at 10 s, 10.995 s and 12 s. At 9.5 s only the first two are under two seconds ahead; the
// first, 0.5 s ahead, sits at z = 0.5 / 2 × 300 = 75 on lane 2, which is x = 0, with the board's y
// offset of -1.
TEST_F(HighwayTest, NotesWithinTwoSecondsAreDrawnAtTheirDistance) {
  Load();
  test::ChartBuilder chart;
  // At 120 bpm and 480 ticks a beat, 960 ticks are one second.
  chart.Note(9600, 2).Note(9600 + 955, 2).Note(9600 + 960 * 2, 2);
  play.Start(chart);
  play.At(10.0f - 0.5f);
  Draw();
  auto notes = DrawsOf(highway.Models().note[2]);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(ViewOf(notes[0]).m[3][2], 0.5f / 2.0f * 300.0f, 1e-3f);
  EXPECT_NEAR(ViewOf(notes[0]).m[3][0], 0.0f, 1e-5f);
  EXPECT_NEAR(ViewOf(notes[0]).m[3][1], -1.0f, 1e-5f);

  // 1.99 s ahead is drawn, 2.0 s ahead is not.
  play.At(12.0f - 1.99f);
  Draw();
  notes = DrawsOf(highway.Models().note[2]);
  ASSERT_FALSE(notes.empty());
  EXPECT_NEAR(ViewOf(notes.back()).m[3][2], 1.99f / 2.0f * 300.0f, 0.01f);
  play.At(12.0f - 2.0f);
  Draw();
  for (const Record* r : DrawsOf(highway.Models().note[2])) EXPECT_LT(ViewOf(r).m[3][2], 299.0f);

  // Lanes sit 10 apart from x = -20.
  EXPECT_FLOAT_EQ(gameplay::LaneX(0), -20.0f);
  EXPECT_FLOAT_EQ(gameplay::LaneX(4), 20.0f);
}

// Lane 1 follows lane 0 by 120 ticks, an eighth of a second, and is drawn as a hammer-on; the
// lane-3 note lies inside a 0.02 s phrase around it. Under Star Power the two plain notes both use
// note[5] and the hammer-on hopoNote[5].
TEST_F(HighwayTest, NoteFamilies) {
  Load();
  test::ChartBuilder chart;
  chart.Note(960, 0).Note(960 + 120, 1); // a hammer-on after a single note
  chart.Note(1920, 3);
  chart.Phrase(chart.Seconds(1920) - 0.01f, 0.02f);
  play.Start(chart);
  play.At(0.5f);
  Draw();
  const auto& m = highway.Models();
  EXPECT_EQ(DrawsOf(m.note[0]).size(), 1u);
  EXPECT_EQ(DrawsOf(m.hopoNote[1]).size(), 1u);
  ASSERT_EQ(DrawsOf(m.phraseNote[3]).size(), 1u);
  // Under Star Power every note is the Star Power variant.
  play.screen->MutablePerf().starPowerActive = true;
  Draw();
  EXPECT_EQ(DrawsOf(m.note[5]).size(), 2u);
  EXPECT_EQ(DrawsOf(m.hopoNote[5]).size(), 1u);
  EXPECT_TRUE(DrawsOf(m.phraseNote[3]).empty());
  // A hit note is not drawn.
  play.screen->MutablePerf().starPowerActive = false;
  play.NoteAt(0).hit = true;
  Draw();
  EXPECT_TRUE(DrawsOf(m.note[0]).empty());
}

// Six score digits each pick a 48-pixel cell of a 1024-wide texture: 1234567 shows as 999999, and
// 4321.9 as 004321 with the fraction dropped. The multiplier plate steps 109 pixels per cell, with
// digit cell 10 for the x; rock text and glow use cells of 80 and 128 in 512, and streak nodes 32
// in 256.
TEST_F(HighwayTest, ScoreDigitsAndMultiplier) {
  Load();
  play.Start(test::ChartBuilder().Note(960, 0));
  gameplay::Performance& perf = play.screen->MutablePerf();
  const auto& m = highway.Models();
  struct Case {
    float score;
    std::array<int, 6> digits;
  };
  const Case cases[] = {{1234567.0f, {9, 9, 9, 9, 9, 9}}, {4321.9f, {0, 0, 4, 3, 2, 1}}, {0.0f, {0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    perf.score = c.score;
    Draw();
    for (std::size_t i = 0; i < 6; ++i) {
      auto draws = DrawsOf(m.scoreDigit[i]);
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_FLOAT_EQ(TextureU(draws[0]), c.digits[i] * 48.0f / 1024.0f) << c.score << " digit " << i;
    }
  }

  // Multiplier 1: plate cell 0, no digits.
  perf.multiplier = 1;
  Draw();
  EXPECT_FLOAT_EQ(TextureV(DrawsOf(m.multiplierPlate)[0]), 0.0f);
  EXPECT_TRUE(DrawsOf(m.multiplierDigit[0]).empty());
  // Multiplier 3: cell 2, "x" and 3.
  perf.multiplier = 3;
  Draw();
  EXPECT_FLOAT_EQ(TextureV(DrawsOf(m.multiplierPlate)[0]), 2 * 109.0f / 1024.0f);
  EXPECT_FLOAT_EQ(TextureU(DrawsOf(m.multiplierDigit[0])[0]), 10 * 48.0f / 1024.0f);
  EXPECT_FLOAT_EQ(TextureU(DrawsOf(m.multiplierDigit[1])[0]), 3 * 48.0f / 1024.0f);
  // Under Star Power: the fifth plate and twice the multiplier.
  perf.multiplier = 4;
  perf.starPowerActive = true;
  Draw();
  EXPECT_FLOAT_EQ(TextureV(DrawsOf(m.multiplierPlate)[0]), 4 * 109.0f / 1024.0f);
  EXPECT_FLOAT_EQ(TextureU(DrawsOf(m.multiplierDigit[1])[0]), 8 * 48.0f / 1024.0f);
  // Rock text shows level 3 under Star Power.
  EXPECT_FLOAT_EQ(TextureV(DrawsOf(m.rockText)[0]), 3 * 80.0f / 512.0f);
  EXPECT_FLOAT_EQ(TextureV(DrawsOf(m.rockTextGlow)[0]), 3 * 128.0f / 512.0f);
  // Streak lights up to the step, in the Star Power colour.
  perf.multiplierStep = 4;
  Draw();
  for (int i = 1; i <= 10; ++i) {
    EXPECT_FLOAT_EQ(TextureV(DrawsOf(m.streakNode[static_cast<std::size_t>(i - 1)])[0]),
                    i <= 4 ? 4 * 32.0f / 256.0f : 0.0f)
        << i;
  }
}

// With the helper's identity axes, rock 0, 100 and 200 turn the needle to 40, 0 and -40 degrees;
// mapping the pivot through the drawn view must give the pivot back, moved only by the board's y
// offset of -1, which shows the turn is about the pivot.
TEST_F(HighwayTest, NeedleTurnsAboutItsPivot) {
  // The background's NEEDLE helper at (5, 2, 0).
  formats::HelperRecord needle;
  needle.name = "needle";
  needle.position = {5.0f, 2.0f, 0.0f};
  needle.axisX = {1, 0, 0};
  needle.axisY = {0, 1, 0};
  needle.axisZ = {0, 0, 1};
  Load({needle});
  play.Start(test::ChartBuilder().Note(960, 0));
  const Matrix frame = highway.NeedleFrame();
  const render::Vec3 pivot{frame.m[3][0], frame.m[3][1], frame.m[3][2]};
  // A pivot at the origin would pass the check below with any rotation, so the frame must sit
  // clearly away from it.
  ASSERT_GT(std::fabs(pivot.x) + std::fabs(pivot.y) + std::fabs(pivot.z), 1.0f);
  const struct {
    float rock;
    float degrees;
  } cases[] = {{0.0f, 40.0f}, {100.0f, 0.0f}, {200.0f, -40.0f}};
  for (const auto& c : cases) {
    play.screen->MutablePerf().rockShown = c.rock;
    Draw();
    auto draws = DrawsOf(highway.Models().needle);
    ASSERT_EQ(draws.size(), 1u);
    const Matrix view = ViewOf(draws[0]);
    const float angle = c.degrees * kPi / 180.0f;
    EXPECT_NEAR(view.m[0][0], std::cos(angle), 1e-5f) << c.rock;
    EXPECT_NEAR(view.m[0][1], std::sin(angle), 1e-5f) << c.rock;
    // The pivot stays where it is (board offset y -1).
    const float px = pivot.x * view.m[0][0] + pivot.y * view.m[1][0] + pivot.z * view.m[2][0] + view.m[3][0];
    const float py = pivot.x * view.m[0][1] + pivot.y * view.m[1][1] + pivot.z * view.m[2][1] + view.m[3][1];
    EXPECT_NEAR(px, pivot.x, 1e-4f);
    EXPECT_NEAR(py, pivot.y - 1.0f, 1e-4f);
  }
}

// With no helpers both frames are identity, so at rock 200 the needle turns about the origin and
// its only translation is the board's y offset.
TEST_F(HighwayTest, BackgroundWithoutHelpersUsesIdentityFrames) {
  Load();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(highway.NeedleFrame().m[r][c], r == c ? 1.0f : 0.0f);
      EXPECT_FLOAT_EQ(highway.GlowBarFrame().m[r][c], r == c ? 1.0f : 0.0f);
    }
  play.Start(test::ChartBuilder().Note(960, 0));
  play.screen->MutablePerf().rockShown = 200.0f;
  Draw();
  const Matrix view = ViewOf(DrawsOf(highway.Models().needle)[0]);
  EXPECT_NEAR(view.m[3][0], 0.0f, 1e-5f);
  EXPECT_NEAR(view.m[3][1], -1.0f, 1e-5f);
}

// Star Power and a lane-2 flame timer bring in the Star Power notes and lightning. Records are
// named by vertex buffer, DrawUser records all count as strip, and runs of one name collapse,
// giving the pass order checked below; once the chart ends, the frame, fretboard, notes and beat
// lines stop while the background stays.
TEST_F(HighwayTest, DrawOrder) {
  Load();
  test::ChartBuilder chart;
  chart.Note(960, 1);
  play.Start(chart);
  play.At(0.5f);
  play.screen->MutablePerf().starPowerActive = true;
  play.screen->MutablePerf().flameTimer[2] = 0.5f;
  Draw();
  const auto& m = highway.Models();
  std::map<const render::VertexBuffer*, std::string> names = {
      {Buffer(m.sideGlow), "sideglow"},      {Buffer(m.frame), "frame"},       {Buffer(m.background), "background"},
      {Buffer(m.fretboard), "fretboard"},    {Buffer(m.scoreDigit[0]), "hud"}, {Buffer(m.needle), "needle"},
      {Buffer(m.beatLine[0]), "beat"},       {Buffer(m.note[5]), "note"},      {Buffer(m.fretUp), "fret"},
      {Buffer(m.lightning[2]), "lightning"},
  };
  std::vector<std::string> order;
  for (const Record* r : device.Draws()) {
    auto it = names.find(r->vertexBuffer);
    // User-pointer draws carry no model buffer; the tails and the Star Power bar glow come through
    // here.
    if (r->kind == render::RecordKind::DrawUser) {
      if (order.empty() || order.back() != "strip") order.push_back("strip");
    } else if (it != names.end() && (order.empty() || order.back() != it->second)) {
      order.push_back(it->second);
    }
  }
  // The fret buttons follow each lane's notes; repeated buttons count once.
  std::vector<std::string> compact;
  for (const std::string& s : order)
    if (compact.empty() || compact.back() != s || s != "fret") compact.push_back(s);
  std::vector<std::string> expectedCompact = {"sideglow", "frame", "background", "fretboard", "hud",  "strip",
                                              "needle",   "beat",  "fret",       "note",      "fret", "lightning"};
  EXPECT_EQ(compact, expectedCompact);

  // After the end: no board, fretboard, beat lines or notes.
  play.screen->Chart()->SetEndedForTest(true);
  Draw();
  EXPECT_TRUE(DrawsOf(m.frame).empty());
  EXPECT_TRUE(DrawsOf(m.fretboard).empty());
  EXPECT_TRUE(DrawsOf(m.note[5]).empty());
  EXPECT_TRUE(DrawsOf(m.beatLine[0]).empty());
  EXPECT_EQ(DrawsOf(m.background).size(), 1u);
}

// Hit glow 0.25 on lane 1 lifts its button from -1 to -1 + 4 × 0.25 = 0; holding lane 3 swaps that
// button for one held draw at x 10 using the fourth eighth-wide cell, leaving four up draws.
// FretRaise(0.75) gives 1.0 rather than 4 × 0.75.
TEST_F(HighwayTest, FretButtonsRiseWithTheHitGlowAndShowTheHeldCell) {
  Load();
  play.Start(test::ChartBuilder().Note(960, 0));
  const auto& m = highway.Models();
  play.screen->MutablePerf().hitGlow[1] = 0.25f;
  play.Hold({3});
  Draw();
  auto up = DrawsOf(m.fretUp);
  ASSERT_EQ(up.size(), 4u);
  EXPECT_NEAR(ViewOf(up[1]).m[3][1], -1.0f + 4.0f * 0.25f, 1e-5f);
  auto held = DrawsOf(m.fretHeld);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_FLOAT_EQ(TextureU(held[0]), 3 * 0.125f);
  EXPECT_FLOAT_EQ(ViewOf(held[0]).m[3][0], 10.0f);
  EXPECT_FLOAT_EQ(gameplay::FretRaise(0.75f), 1.0f);
}

// A one-second sustain yields two user-pointer triangle strips of 24 bytes per vertex: the tail
// and the Star Power bar glow.
TEST_F(HighwayTest, SustainTailsAreStripsWithTheTrailTexture) {
  Load();
  test::ChartBuilder chart;
  chart.Note(960, 2, 960); // a one-second sustain
  play.Start(chart);
  play.At(0.5f);
  Draw();
  int strips = 0;
  for (const Record* r : device.Draws()) {
    if (r->kind != render::RecordKind::DrawUser) continue;
    ++strips;
    EXPECT_EQ(r->primitive, render::PrimitiveType::TriangleStrip);
    EXPECT_EQ(r->stride, 24u);
  }
  // The tail and the Star Power bar glow.
  EXPECT_EQ(strips, 2);
}

// TailRowFor, for lane 3, gives row 2 + 3 while the note is live or held, row 1 once missed or let
// go even under Star Power, row 7 under Star Power or for a whammied unbroken phrase, and the lane
// row for a phrase without whammy or a broken one.
TEST(TailRows, LiveDeadPhraseAndStarPower) {
  song::StarPowerPhrase phrase;
  song::StarPowerPhrase broken;
  broken.broken = true;
  struct Case {
    const char* name;
    bool hit, missed, held;
    song::StarPowerPhrase* phrase;
    float whammy;
    bool starPower;
    int row;
  };
  const Case cases[] = {
      {"live before the hit", false, false, false, nullptr, 0, false, 2 + 3},
      {"held", true, false, true, nullptr, 0, false, 2 + 3},
      {"missed", false, true, false, nullptr, 0, false, 1},
      {"let go", true, false, false, nullptr, 0, false, 1},
      {"whammied phrase", true, false, true, &phrase, 0.5f, false, 7},
      {"phrase without whammy", true, false, true, &phrase, 0.0f, false, 5},
      {"whammied broken phrase", true, false, true, &broken, 0.5f, false, 5},
      {"star power", false, false, false, nullptr, 0, true, 7},
      {"dead under star power", false, true, false, nullptr, 0, true, 1},
  };
  for (const Case& c : cases) {
    song::ChartNote note;
    note.hit = c.hit;
    note.missed = c.missed;
    note.phrase = c.phrase;
    gameplay::Performance perf;
    perf.whammy = c.whammy;
    perf.starPowerActive = c.starPower;
    EXPECT_EQ(gameplay::TailRowFor(note, 3, c.held, perf), c.row) << c.name;
  }
  // A row span keeps an inset of 0.001 at each side of the eighth-wide cell.
  const gameplay::RowSpan span = gameplay::TailRowSpan(7);
  EXPECT_FLOAT_EQ(span.left, 7 / 8.0f + 0.001f);
  EXPECT_FLOAT_EQ(span.right, 7 / 8.0f + 0.124f);
}

TEST(TailStrips, SectionsWidthsAndTaperedEnd) {
  song::ChartNote note;
  gameplay::StripBuilder strip;
  strip.Begin(gameplay::TailRowSpan(2));
  // No wobble samples: the base width everywhere but the tapered end.
  ASSERT_TRUE(strip.BuildTail(note, 10.0f, 0.0f, 0.0f, 40.0f, 300.0f));
  const int n = gameplay::TailSectionCount(40.0f); // floor(38 / 6) + 2 = 8
  EXPECT_EQ(n, 8);
  ASSERT_EQ(strip.Sections(), n + 1);
  auto v = strip.Vertices();
  EXPECT_FLOAT_EQ(v[0].x, 10.0f - gameplay::kTailBaseWidth / 2);
  EXPECT_FLOAT_EQ(v[1].x, 10.0f + gameplay::kTailBaseWidth / 2);
  EXPECT_FLOAT_EQ(v[0].u, 2 / 8.0f + 0.001f);
  EXPECT_FLOAT_EQ(v[1].u, 2 / 8.0f + 0.124f);
  EXPECT_FLOAT_EQ(v[2 * 6].z, 36.0f);
  EXPECT_FLOAT_EQ(v[2 * 7].z, 40.0f); // the next-to-last section at the end
  EXPECT_FLOAT_EQ(v[2 * 8].z, 40.0f + 0.4f * 6.0f);
  EXPECT_FLOAT_EQ(v[2 * 8 + 1].x - v[2 * 8].x, gameplay::kTailBaseWidth / 2);
  EXPECT_FLOAT_EQ(v[2 * 8].v, 1.0f);
  EXPECT_FLOAT_EQ(v[2 * 4].v, 0.5f);
  EXPECT_EQ(strip.Triangles(), 2 * n);

  // Clipped at the end of the board: nothing beyond it.
  ASSERT_TRUE(strip.BuildTail(note, 0.0f, 0.0f, 250.0f, 400.0f, 300.0f));
  for (const auto& vertex : strip.Vertices()) EXPECT_LE(vertex.z, 300.0f);

  // Shorter than two sections: not drawn (no division by zero).
  EXPECT_FALSE(strip.BuildTail(note, 0.0f, 0.0f, 10.0f, 11.0f, 300.0f));
  EXPECT_EQ(strip.Triangles(), 0);
  EXPECT_FALSE(strip.BuildTail(note, 0.0f, 0.0f, 10.0f, 5.0f, 300.0f));

  // Wobble samples: section i reads the sample i back from the write index.
  note.tailWobble = {2.0f, 8.0f, 2.0f, 2.0f};
  note.tailPhase = {0.0f, kPi / 2, 0.0f, 0.0f};
  note.segmentIndex = 1;
  EXPECT_FLOAT_EQ(gameplay::TailSectionWidth(note, 0), gameplay::TailWidth(8.0f, kPi / 2));
  EXPECT_FLOAT_EQ(gameplay::TailSectionWidth(note, 1), gameplay::TailWidth(2.0f, 0.0f));
  EXPECT_FLOAT_EQ(gameplay::TailSectionWidth(note, 4), gameplay::TailWidth(8.0f, kPi / 2));
  note.segmentTimer = 0.05f; // halfway to the next sample
  EXPECT_FLOAT_EQ(gameplay::TailSectionWidth(note, 0),
                  0.5f * (gameplay::TailWidth(8.0f, kPi / 2) + gameplay::TailWidth(2.0f, 0.0f)));
  EXPECT_FLOAT_EQ(gameplay::TailWidth(2.0f, 1.0f), gameplay::kTailBaseWidth);
}

// TimeToZ maps one second ahead to 150, half of the 300-long board, and WithinHighway holds only
// strictly under two seconds ahead; NeedleDegrees goes from 40 at rock 0 through 0 at 100 to -40
// at 200.
TEST(HighwayLayout, PlacementRules) {
  EXPECT_FLOAT_EQ(gameplay::TimeToZ(11.0f, 10.0f), 150.0f);
  EXPECT_TRUE(gameplay::WithinHighway(11.99f, 10.0f));
  EXPECT_FALSE(gameplay::WithinHighway(12.0f, 10.0f));
  EXPECT_FLOAT_EQ(gameplay::NeedleDegrees(0.0f), 40.0f);
  EXPECT_FLOAT_EQ(gameplay::NeedleDegrees(100.0f), 0.0f);
  EXPECT_FLOAT_EQ(gameplay::NeedleDegrees(200.0f), -40.0f);
  gameplay::Performance perf;
  perf.starPower = 0.25f;
  EXPECT_FLOAT_EQ(gameplay::BarGlowWidth(perf, 1.0f), 4.0f);
  perf.starPower = 0.5f;
  EXPECT_FLOAT_EQ(gameplay::BarGlowWidth(perf, 0.0f), 6.0f);
  EXPECT_FLOAT_EQ(gameplay::BarGlowLength(0.5f), 10.0f);
  EXPECT_FLOAT_EQ(gameplay::StarBarU(0.5f), -0.25f);
}

} // namespace
