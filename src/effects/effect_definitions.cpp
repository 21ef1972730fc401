/*
 * Turns the [PARTICLE] and [GLOW] sections of a CDataFile into tables of definitions. ReadTable
 * walks the file's sections in order and passes each matching one to ReadParticle or ReadGlow.
 * Each of those starts from the struct defaults, overwrites only the keys present through
 * KeyReader, then clamps the counts that size buffers or frame grids. Names are upper-cased on
 * reading, so EffectTable::Find, which upper-cases its argument, matches regardless of case.
 */
#include "effects/effect_definitions.h"

#include <algorithm>

#include "base/text.h"
#include "settings/data_file.h"

namespace {

// A key's values, read only when the key is present; missing values keep the
// default as well.
// Text values lose the spaces around them ("<NAME>: spark1" names SPARK1);
// only ':' and tabs separate values in the file.
std::string Trimmed(const std::string& text) {
  // Only spaces are stripped, not tabs; empty or all-space text gives "".
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // find_last_not_of cannot return npos here, because a non-space was already found at `first`.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Holds a reference to its section, so it must not outlive it. Each reader leaves `value`
// untouched when the key is absent, and passes the current value as the default argument of the
// Entry* call.
struct KeyReader {
  const DataNode& section;

  void Float(std::string_view key, float& value) const {
    if (auto* entry = CDataFile::FindEntry(section, key)) value = EntryFloat(entry, 0, value);
  }
  void Int(std::string_view key, int& value) const {
    if (auto* entry = CDataFile::FindEntry(section, key)) value = EntryInt(entry, 0, value);
  }
  void Flag(std::string_view key, bool& value) const {
    if (auto* entry = CDataFile::FindEntry(section, key)) value = EntryFlag(entry, 0, value);
  }
  // Components are read one by one, so a key with only two values changes x and y and leaves z as
  // it was.
  void Vector(std::string_view key, render::Vec3& value) const {
    if (auto* entry = CDataFile::FindEntry(section, key)) {
      value.x = EntryFloat(entry, 0, value.x);
      value.y = EntryFloat(entry, 1, value.y);
      value.z = EntryFloat(entry, 2, value.z);
    }
  }
  void Name(std::string& value) const {
    // Trimmed and upper-cased, the same form that Find compares against.
    if (auto* text = EntryText(CDataFile::FindEntry(section, "NAME"), 0)) value = base::ToUpper(Trimmed(*text));
  }
};

std::string TextureName(const std::string& value) {
  std::string name = Trimmed(value);
  // Only the comparison is upper-cased; a real texture name is returned trimmed but in its
  // original case, and " none " gives "".
  return base::ToUpper(name) == "NONE" ? std::string() : name;
}

// TEXTURE: colour, alpha, layer; particles may add a fourth value that
// replaces the layer and, unless "NONE", makes them multiplicative.
void ReadTextures(const DataNode& section, EffectTextures& textures, bool* multiplicative) {
  const DataNode* entry = CDataFile::FindEntry(section, "TEXTURE");
  if (!entry) return;
  // Positions without a value keep the earlier name, so a TEXTURE with one value changes only the
  // colour texture.
  for (std::size_t i = 0; i < textures.names.size(); ++i)
    if (auto* text = EntryText(entry, i)) textures.names[i] = TextureName(*text);
  // Glows pass nullptr, so their fourth value is never read.
  if (!multiplicative) return;
  if (auto* fourth = EntryText(entry, 3)) {
    // "a: b: c: d" gives names a, b, d and multiplicative drawing; "a: b: c: NONE" gives a, b, ""
    // and not multiplicative, which also removes the layer that HasMaterial checks.
    textures.names[2] = TextureName(*fourth);
    *multiplicative = !textures.names[2].empty();
  }
}

ParticleDefinition ReadParticle(const DataNode& section) {
  ParticleDefinition d;
  KeyReader keys{section};
  // Keys may appear in any order in the section. The only order that matters here is that the
  // clamps run after every read.
  keys.Name(d.name);
  keys.Float("FREQUENCY", d.frequency);
  // The TEXTURE key also sets multiplicative from its fourth value; no separate key is read for
  // it.
  ReadTextures(section, d.textures, &d.multiplicative);
  keys.Flag("BLUR", d.blur);
  keys.Flag("DOUBLESIDED", d.doubleSided);
  keys.Flag("DIRECTED", d.directed);
  keys.Float("SIZEX", d.sizeX);
  keys.Float("SIZEY", d.sizeY);
  keys.Int("MAXIMUM_PARTICLES", d.maximumParticles);
  keys.Float("FADE_SPEED", d.fadeSpeed);
  keys.Int("FRAMESX", d.framesX);
  keys.Int("FRAMESY", d.framesY);
  keys.Float("FRAME_SPEED", d.frameSpeed);
  keys.Vector("GRAVITY", d.gravity);
  keys.Float("SCALE_SPEEDX", d.scaleSpeedX);
  keys.Float("SCALE_SPEEDY", d.scaleSpeedY);
  keys.Float("MIN_ROTATION_SPEED", d.minRotationSpeed);
  keys.Float("MAX_ROTATION_SPEED", d.maxRotationSpeed);
  keys.Vector("MIN_STARTING_OFFSET", d.minStartingOffset);
  keys.Vector("MAX_STARTING_OFFSET", d.maxStartingOffset);
  keys.Vector("MIN_STARTING_VELOCITY", d.minStartingVelocity);
  keys.Vector("MAX_STARTING_VELOCITY", d.maxStartingVelocity);
  keys.Float("MIN_STARTING_SCALEX", d.minStartingScaleX);
  keys.Float("MAX_STARTING_SCALEX", d.maxStartingScaleX);
  keys.Float("MIN_STARTING_SCALEY", d.minStartingScaleY);
  keys.Float("MAX_STARTING_SCALEY", d.maxStartingScaleY);
  keys.Float("MIN_STARTING_ZORIENTATION", d.minStartingZOrientation);
  keys.Float("MAX_STARTING_ZORIENTATION", d.maxStartingZOrientation);
  keys.Float("MIN_STARTING_OPACITY", d.minStartingOpacity);
  keys.Float("MAX_STARTING_OPACITY", d.maxStartingOpacity);
  keys.Float("MIN_LIFETIME", d.minLifetime);
  keys.Float("MAX_LIFETIME", d.maxLifetime);
  keys.Int("MIN_ANIMATION_LIFETIME", d.minAnimationLifetime);
  keys.Int("MAX_ANIMATION_LIFETIME", d.maxAnimationLifetime);
  keys.Int("MIN_STARTING_FRAME", d.minStartingFrame);
  keys.Int("MAX_STARTING_FRAME", d.maxStartingFrame);
  // Negative counts become 0 and oversized ones stop at the limits in the header; for example,
  // MAXIMUM_PARTICLES 50000 gives 20000.
  d.maximumParticles = std::clamp(d.maximumParticles, 0, kMaxParticlesPerEmitter);
  d.framesX = std::clamp(d.framesX, 0, kMaxFrameGrid);
  d.framesY = std::clamp(d.framesY, 0, kMaxFrameGrid);
  return d;
}

GlowDefinition ReadGlow(const DataNode& section) {
  GlowDefinition d;
  KeyReader keys{section};
  keys.Name(d.name);
  // nullptr makes ReadTextures ignore a glow's fourth TEXTURE value.
  ReadTextures(section, d.textures, nullptr);
  keys.Flag("BLUR", d.blur);
  keys.Float("SIZE", d.size);
  keys.Float("FADE_SPEED", d.fadeSpeed);
  keys.Int("FRAMES", d.frames);
  keys.Float("FRAME_SPEED", d.frameSpeed);
  keys.Float("SCALE_SPEED", d.scaleSpeed);
  keys.Float("MIN_ROTATION_SPEED", d.minRotationSpeed);
  keys.Float("MAX_ROTATION_SPEED", d.maxRotationSpeed);
  keys.Float("MIN_SCALE_MAGNITUDE", d.minScaleMagnitude);
  keys.Float("MAX_SCALE_MAGNITUDE", d.maxScaleMagnitude);
  keys.Float("MIN_FADE_MAGNITUDE", d.minFadeMagnitude);
  keys.Float("MAX_FADE_MAGNITUDE", d.maxFadeMagnitude);
  keys.Float("MIN_STARTING_SCALE", d.minStartingScale);
  keys.Float("MAX_STARTING_SCALE", d.maxStartingScale);
  keys.Float("MIN_STARTING_ZORIENTATION", d.minStartingZOrientation);
  keys.Float("MAX_STARTING_ZORIENTATION", d.maxStartingZOrientation);
  keys.Float("MIN_STARTING_OPACITY", d.minStartingOpacity);
  keys.Float("MAX_STARTING_OPACITY", d.maxStartingOpacity);
  keys.Int("MIN_STARTING_FRAME", d.minStartingFrame);
  keys.Int("MAX_STARTING_FRAME", d.maxStartingFrame);
  keys.Float("LIFETIME", d.lifetime);
  // A glow has a single square frame count, clamped like the particle grid; FRAMES -3 gives 0.
  d.frames = std::clamp(d.frames, 0, kMaxFrameGrid);
  return d;
}

// Section names are compared exactly as stored. Every matching section yields one definition, even
// one with no keys, which keeps each index equal to the section's position among its kind.
template <typename Definition, typename Reader>
EffectTable<Definition> ReadTable(const CDataFile& file, std::string_view sectionName, Reader read) {
  EffectTable<Definition> table;
  for (const DataNode& section : file.Sections())
    if (section.name == sectionName) table.definitions.push_back(read(section));
  return table;
}

} // namespace

// A linear search that returns the first match. When two sections share a name, the later one can
// only be reached by index.
template <typename Definition>
int EffectTable<Definition>::Find(std::string_view name) const {
  const std::string wanted = base::ToUpper(name);
  for (std::size_t i = 0; i < definitions.size(); ++i)
    if (definitions[i].name == wanted) return static_cast<int>(i);
  return -1;
}
// Find is defined in this file, so these explicit instantiations are the only EffectTable types
// whose Find links.
template struct EffectTable<ParticleDefinition>;
template struct EffectTable<GlowDefinition>;

ParticleTable ReadParticleTable(const CDataFile& file) {
  return ReadTable<ParticleDefinition>(file, "PARTICLE", ReadParticle);
}
GlowTable ReadGlowTable(const CDataFile& file) { return ReadTable<GlowDefinition>(file, "GLOW", ReadGlow); }
// The CDataFile is a temporary that lasts only until the table is read; the definitions hold their
// own std::string copies.
ParticleTable LoadParticleTable(const std::string& path) { return ReadParticleTable(CDataFile(path)); }
GlowTable LoadGlowTable(const std::string& path) { return ReadGlowTable(CDataFile(path)); }
