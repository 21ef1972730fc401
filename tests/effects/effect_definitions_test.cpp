// The particle and glow definition files: the grammar, every key's default
// and value, texture names and the multiplicative mark, names and indices.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects/effect_definitions.h"
#include "settings/data_file.h"
#include "support/temp_dir.h"

namespace {

// Wraps the body in a single particle section and reads it back. If no entry is found, the EXPECT
// fails and a default definition is returned, so the caller's checks still run.
ParticleDefinition OneParticle(const std::string& body) {
  ParticleTable table = ReadParticleTable(CDataFile::FromText("[PARTICLE]\n" + body + "[/PARTICLE]\n"));
  EXPECT_EQ(table.Count(), 1);
  return table.Count() ? table.definitions[0] : ParticleDefinition{};
}

// Works like OneParticle, but for a glow section.
GlowDefinition OneGlow(const std::string& body) {
  GlowTable table = ReadGlowTable(CDataFile::FromText("[GLOW]\n" + body + "[/GLOW]\n"));
  EXPECT_EQ(table.Count(), 1);
  return table.Count() ? table.definitions[0] : GlowDefinition{};
}

// Exact equality, component by component.
bool Same(render::Vec3 a, render::Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(ParticleDefinitionTest, EmptySectionHasEveryDefault) {
  // An empty section leaves every field at its default, including an empty name.
  const ParticleDefinition d = OneParticle("");
  EXPECT_EQ(d.name, "");
  EXPECT_FLOAT_EQ(d.frequency, 0.25f);
  EXPECT_FALSE(d.textures.HasMaterial());
  EXPECT_FALSE(d.multiplicative || d.blur || d.doubleSided || d.directed);
  EXPECT_FLOAT_EQ(d.sizeX, 1);
  EXPECT_FLOAT_EQ(d.sizeY, 1);
  EXPECT_EQ(d.maximumParticles, 200);
  EXPECT_FLOAT_EQ(d.fadeSpeed, 0);
  EXPECT_EQ(d.framesX, 0);
  EXPECT_EQ(d.framesY, 0);
  EXPECT_FLOAT_EQ(d.frameSpeed, 0.1f);
  // By default, gravity pulls down the y axis at 10.
  EXPECT_TRUE(Same(d.gravity, {0, -10, 0}));
  EXPECT_FLOAT_EQ(d.scaleSpeedX, 0);
  EXPECT_FLOAT_EQ(d.scaleSpeedY, 0);
  EXPECT_FLOAT_EQ(d.minRotationSpeed, 0);
  EXPECT_FLOAT_EQ(d.maxRotationSpeed, 0);
  EXPECT_TRUE(Same(d.minStartingOffset, {}) && Same(d.maxStartingOffset, {}));
  EXPECT_TRUE(Same(d.minStartingVelocity, {}) && Same(d.maxStartingVelocity, {}));
  EXPECT_FLOAT_EQ(d.minStartingScaleX, 1);
  EXPECT_FLOAT_EQ(d.maxStartingScaleX, 1);
  EXPECT_FLOAT_EQ(d.minStartingScaleY, 1);
  EXPECT_FLOAT_EQ(d.maxStartingScaleY, 1);
  EXPECT_FLOAT_EQ(d.minStartingZOrientation, 1);
  EXPECT_FLOAT_EQ(d.maxStartingZOrientation, 1);
  EXPECT_FLOAT_EQ(d.minStartingOpacity, 255);
  EXPECT_FLOAT_EQ(d.maxStartingOpacity, 255);
  EXPECT_FLOAT_EQ(d.minLifetime, 1);
  EXPECT_FLOAT_EQ(d.maxLifetime, 1);
  EXPECT_EQ(d.minAnimationLifetime, 0);
  EXPECT_EQ(d.maxAnimationLifetime, 0);
  EXPECT_EQ(d.minStartingFrame, 0);
  EXPECT_EQ(d.maxStartingFrame, 0);
}

// Each key with a value, and the field it must land in.
TEST(ParticleDefinitionTest, EveryKeyReadsItsValues) {
  // Each case is one key line plus a predicate on the resulting definition. Every case is read in
  // a section of its own, so defaults fill all other fields.
  struct Case {
    const char* line;
    std::function<bool(const ParticleDefinition&)> check;
  };
  // Names are stored upper-cased. A flag is set only by the value 1. 99999999 particles is clamped
  // to kMaxParticlesPerEmitter, -5 to 0, and 100000 frames to kMaxFrameGrid. Integer fields
  // truncate, so 3.9 becomes 3.
  const Case cases[] = {
      {"<NAME>: spark1", [](auto& d) { return d.name == "SPARK1"; }},
      {"<FREQUENCY>: -1", [](auto& d) { return d.frequency == -1; }},
      {"<BLUR>: 1", [](auto& d) { return d.blur; }},
      {"<DOUBLESIDED>: 1", [](auto& d) { return d.doubleSided; }},
      {"<DIRECTED>: 1", [](auto& d) { return d.directed; }},
      {"<DIRECTED>: 2", [](auto& d) { return !d.directed; }}, // flags are exactly 1
      {"<SIZEX>: 2.5", [](auto& d) { return d.sizeX == 2.5f; }},
      {"<SIZEY>: 0.5", [](auto& d) { return d.sizeY == 0.5f; }},
      {"<MAXIMUM_PARTICLES>: 17", [](auto& d) { return d.maximumParticles == 17; }},
      {"<MAXIMUM_PARTICLES>: 99999999", [](auto& d) { return d.maximumParticles == kMaxParticlesPerEmitter; }},
      {"<MAXIMUM_PARTICLES>: -5", [](auto& d) { return d.maximumParticles == 0; }},
      {"<FADE_SPEED>: -100", [](auto& d) { return d.fadeSpeed == -100; }},
      {"<FRAMESX>: 4", [](auto& d) { return d.framesX == 4; }},
      {"<FRAMESY>: 2", [](auto& d) { return d.framesY == 2; }},
      {"<FRAMESX>: 100000", [](auto& d) { return d.framesX == kMaxFrameGrid; }},
      {"<FRAME_SPEED>: 0.05", [](auto& d) { return d.frameSpeed == 0.05f; }},
      {"<GRAVITY>: 1: 2: 3",
       [](auto& d) {
         // Three values after the key fill x, y and z in that order.
         return Same(d.gravity, {1, 2, 3});
       }},
      {"<GRAVITY>: 5",
       [](auto& d) {
         // A single value sets x only, so y and z keep their defaults of -10 and 0.
         return Same(d.gravity, {5, -10, 0});
       }}, // missing values keep defaults
      {"<SCALE_SPEEDX>: 0.5", [](auto& d) { return d.scaleSpeedX == 0.5f; }},
      {"<SCALE_SPEEDY>: -0.5", [](auto& d) { return d.scaleSpeedY == -0.5f; }},
      {"<MIN_ROTATION_SPEED>: -90", [](auto& d) { return d.minRotationSpeed == -90; }},
      {"<MAX_ROTATION_SPEED>: 90", [](auto& d) { return d.maxRotationSpeed == 90; }},
      {"<MIN_STARTING_OFFSET>: -1: -2: -3",
       [](auto& d) {
         // Offsets and velocities take negative components as written.
         return Same(d.minStartingOffset, {-1, -2, -3});
       }},
      {"<MAX_STARTING_OFFSET>: 1: 2: 3",
       [](auto& d) {
         return Same(d.maxStartingOffset, {1, 2, 3});
       }},
      {"<MIN_STARTING_VELOCITY>: -4: 5: -6",
       [](auto& d) {
         return Same(d.minStartingVelocity, {-4, 5, -6});
       }},
      {"<MAX_STARTING_VELOCITY>: 4: 15: 6",
       [](auto& d) {
         return Same(d.maxStartingVelocity, {4, 15, 6});
       }},
      {"<MIN_STARTING_SCALEX>: 0.5", [](auto& d) { return d.minStartingScaleX == 0.5f; }},
      {"<MAX_STARTING_SCALEX>: 1.5", [](auto& d) { return d.maxStartingScaleX == 1.5f; }},
      {"<MIN_STARTING_SCALEY>: -1", [](auto& d) { return d.minStartingScaleY == -1; }},
      {"<MAX_STARTING_SCALEY>: 3", [](auto& d) { return d.maxStartingScaleY == 3; }},
      {"<MIN_STARTING_ZORIENTATION>: 0", [](auto& d) { return d.minStartingZOrientation == 0; }},
      {"<MAX_STARTING_ZORIENTATION>: 360", [](auto& d) { return d.maxStartingZOrientation == 360; }},
      {"<MIN_STARTING_OPACITY>: 100", [](auto& d) { return d.minStartingOpacity == 100; }},
      {"<MAX_STARTING_OPACITY>: 200", [](auto& d) { return d.maxStartingOpacity == 200; }},
      {"<MIN_LIFETIME>: 0.5", [](auto& d) { return d.minLifetime == 0.5f; }},
      {"<MAX_LIFETIME>: 2", [](auto& d) { return d.maxLifetime == 2; }},
      {"<MIN_ANIMATION_LIFETIME>: 2", [](auto& d) { return d.minAnimationLifetime == 2; }},
      {"<MAX_ANIMATION_LIFETIME>: 3.9", [](auto& d) { return d.maxAnimationLifetime == 3; }}, // atoi
      {"<MIN_STARTING_FRAME>: 1", [](auto& d) { return d.minStartingFrame == 1; }},
      {"<MAX_STARTING_FRAME>: 7", [](auto& d) { return d.maxStartingFrame == 7; }},
  };
  // Each case is read on its own, with the newline that ends its line.
  for (const Case& c : cases) EXPECT_TRUE(c.check(OneParticle(std::string(c.line) + "\n"))) << c.line;
}

TEST(ParticleDefinitionTest, TextureNamesAndTheMultiplicativeMark) {
  // Each case holds the expected colour, alpha and layer names and the multiplicative mark.
  struct Case {
    const char* line;
    const char* colour;
    const char* alpha;
    const char* layer;
    bool multiplicative;
  };
  // The fields after the key are the colour, alpha and layer names, then an optional fourth name.
  // NONE, in any case, leaves a slot empty. A fourth name replaces the layer and sets the
  // multiplicative mark, while a fourth NONE empties the layer even when the third field named
  // one.
  const Case cases[] = {
      {"<TEXTURE>: a.png", "a.png", "", "", false},
      {"<TEXTURE>: a.png: aa.png", "a.png", "aa.png", "", false},
      {"<TEXTURE>: NONE: aa.png: c.png", "", "aa.png", "c.png", false},
      {"<TEXTURE>: a.png: NONE: c.png: NONE", "a.png", "", "", false},
      {"<TEXTURE>: a.png: NONE: c.png: none", "a.png", "", "", false},
      {"<TEXTURE>: a.png: NONE: c.png: m.png", "a.png", "", "m.png", true},
      {"<TEXTURE>: a.png: NONE: NONE: m.png", "a.png", "", "m.png", true},
  };
  for (const Case& c : cases) {
    const ParticleDefinition d = OneParticle(std::string(c.line) + "\n");
    // names[0], names[1] and names[2] hold the colour, alpha and layer names.
    EXPECT_EQ(d.textures.names[0], c.colour) << c.line;
    EXPECT_EQ(d.textures.names[1], c.alpha) << c.line;
    EXPECT_EQ(d.textures.names[2], c.layer) << c.line;
    EXPECT_EQ(d.multiplicative, c.multiplicative) << c.line;
  }
  // Only the colour and layer names make a material.
  EXPECT_FALSE(OneParticle("<TEXTURE>: NONE: aa.png\n").textures.HasMaterial());
  // A layer alone is enough for a material, while an alpha texture alone is not.
  EXPECT_TRUE(OneParticle("<TEXTURE>: NONE: NONE: c.png\n").textures.HasMaterial());
}

TEST(ParticleDefinitionTest, SectionsInOrderFirstKeyWinsOtherSectionsIgnored) {
  // Two particle sections surround a glow section and an emitter section. The repeated SIZEX in
  // the first section shows that the first value is kept.
  const ParticleTable table =
      ReadParticleTable(CDataFile::FromText("[PARTICLE]\n<NAME>: first\n<SIZEX>: 2\n<SIZEX>: 9\n"
                                            "[/PARTICLE]\n"
                                            "[GLOW]\n<NAME>: glow\n[/GLOW]\n"
                                            "[EMITTER]\n<NAME>: other\n[/EMITTER]\n"
                                            "[PARTICLE]\n<NAME>: Second\n[/PARTICLE]\n"));
  // Only particle sections count, and they are kept in file order.
  ASSERT_EQ(table.Count(), 2);
  EXPECT_FLOAT_EQ(table.definitions[0].sizeX, 2);
  // Lookup ignores case and returns an index into definitions. Names from other kinds of section,
  // and the empty name, give -1.
  EXPECT_EQ(table.Find("FIRST"), 0);
  EXPECT_EQ(table.Find("second"), 1);
  EXPECT_EQ(table.Find("sEcOnD"), 1);
  EXPECT_EQ(table.Find("glow"), -1);
  EXPECT_EQ(table.Find("other"), -1);
  EXPECT_EQ(table.Find(""), -1);
}

TEST(ParticleDefinitionTest, MissingFileGivesNoDefinitions) {
  // A fresh temporary directory, so the file does not exist.
  test::TempDir dir;
  // Loading a file that is not there yields an empty table of either kind.
  EXPECT_EQ(LoadParticleTable(dir.File("PARTICLES/missing.dat")).Count(), 0);
  EXPECT_EQ(LoadGlowTable(dir.File("PARTICLES/missing.dat")).Count(), 0);
}

TEST(GlowDefinitionTest, DefaultsAndEveryKey) {
  // A glow definition read from an empty section.
  const GlowDefinition d = OneGlow("");
  EXPECT_EQ(d.name, "");
  EXPECT_FALSE(d.textures.HasMaterial());
  EXPECT_FALSE(d.blur);
  EXPECT_FLOAT_EQ(d.size, 1);
  EXPECT_FLOAT_EQ(d.fadeSpeed, 0);
  EXPECT_EQ(d.frames, 0);
  EXPECT_FLOAT_EQ(d.frameSpeed, 0.1f);
  EXPECT_FLOAT_EQ(d.scaleSpeed, 0);
  // Paired ranges are checked through their sum or product.
  EXPECT_FLOAT_EQ(d.minRotationSpeed + d.maxRotationSpeed, 0);
  EXPECT_FLOAT_EQ(d.minScaleMagnitude * d.maxScaleMagnitude, 1);
  EXPECT_FLOAT_EQ(d.minFadeMagnitude * d.maxFadeMagnitude, 1);
  EXPECT_FLOAT_EQ(d.minStartingScale * d.maxStartingScale, 1);
  EXPECT_FLOAT_EQ(d.minStartingZOrientation * d.maxStartingZOrientation, 1);
  EXPECT_FLOAT_EQ(d.minStartingOpacity, 255);
  EXPECT_FLOAT_EQ(d.maxStartingOpacity, 255);
  EXPECT_EQ(d.minStartingFrame + d.maxStartingFrame, 0);
  // A glow's lifetime defaults to 0, where a particle's default is 1.
  EXPECT_FLOAT_EQ(d.lifetime, 0);

  struct Case {
    const char* line;
    std::function<bool(const GlowDefinition&)> check;
  };
  // Glow names are upper-cased as for particles. Glow textures use the same fields, but here a
  // fourth name (m.png) leaves the layer slot empty, unlike on a particle. A negative frame count
  // becomes 0.
  const Case cases[] = {
      {"<NAME>: flameGlow", [](auto& g) { return g.name == "FLAMEGLOW"; }},
      {"<TEXTURE>: g.png: ga.png: NONE: m.png",
       [](auto& g) {
         // The colour and alpha names are read, and the layer slot stays empty after NONE.
         return g.textures.names[0] == "g.png" && g.textures.names[1] == "ga.png" && g.textures.names[2].empty();
       }},
      {"<BLUR>: 1", [](auto& g) { return g.blur; }},
      {"<SIZE>: 6", [](auto& g) { return g.size == 6; }},
      {"<FADE_SPEED>: 3", [](auto& g) { return g.fadeSpeed == 3; }},
      {"<FRAMES>: 4", [](auto& g) { return g.frames == 4; }},
      {"<FRAMES>: -4", [](auto& g) { return g.frames == 0; }},
      {"<FRAME_SPEED>: 0.2", [](auto& g) { return g.frameSpeed == 0.2f; }},
      {"<SCALE_SPEED>: 8", [](auto& g) { return g.scaleSpeed == 8; }},
      {"<MIN_ROTATION_SPEED>: -30", [](auto& g) { return g.minRotationSpeed == -30; }},
      {"<MAX_ROTATION_SPEED>: 30", [](auto& g) { return g.maxRotationSpeed == 30; }},
      {"<MIN_SCALE_MAGNITUDE>: 0.8", [](auto& g) { return g.minScaleMagnitude == 0.8f; }},
      {"<MAX_SCALE_MAGNITUDE>: 1.2", [](auto& g) { return g.maxScaleMagnitude == 1.2f; }},
      {"<MIN_FADE_MAGNITUDE>: 0.5", [](auto& g) { return g.minFadeMagnitude == 0.5f; }},
      {"<MAX_FADE_MAGNITUDE>: 0.9", [](auto& g) { return g.maxFadeMagnitude == 0.9f; }},
      {"<MIN_STARTING_SCALE>: 0.7", [](auto& g) { return g.minStartingScale == 0.7f; }},
      {"<MAX_STARTING_SCALE>: 1.3", [](auto& g) { return g.maxStartingScale == 1.3f; }},
      {"<MIN_STARTING_ZORIENTATION>: 10", [](auto& g) { return g.minStartingZOrientation == 10; }},
      {"<MAX_STARTING_ZORIENTATION>: 20", [](auto& g) { return g.maxStartingZOrientation == 20; }},
      {"<MIN_STARTING_OPACITY>: 50", [](auto& g) { return g.minStartingOpacity == 50; }},
      {"<MAX_STARTING_OPACITY>: 60", [](auto& g) { return g.maxStartingOpacity == 60; }},
      {"<MIN_STARTING_FRAME>: 2", [](auto& g) { return g.minStartingFrame == 2; }},
      {"<MAX_STARTING_FRAME>: 3", [](auto& g) { return g.maxStartingFrame == 3; }},
      {"<LIFETIME>: 0.25", [](auto& g) { return g.lifetime == 0.25f; }},
  };
  // Each key line is read in a glow section of its own.
  for (const Case& c : cases) EXPECT_TRUE(c.check(OneGlow(std::string(c.line) + "\n"))) << c.line;
}

} // namespace
