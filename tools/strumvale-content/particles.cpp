// The particle and glow effects: "PARTICLES/particles.dat",
// "PARTICLES/glows.dat" and their pictures. Sizes are in highway units:
// lanes are 10 apart, so an effect at the strike line is a few units big.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "generators.h"
#include "particle_art.h"

namespace content {
namespace {

namespace art = particle_art;

// One [PARTICLE] or [GLOW] section, values separated by tabs.
class Section {
public:
  // Opens the section with its bracketed kind and writes the NAME line first, so every section
  // starts the same way.
  Section(const char* kind, const char* name) : kind_(kind) {
    text_ = std::string("[") + kind + "]\n";
    Key("NAME", name);
  }
  Section& Key(const char* key, std::initializer_list<double> values) {
    // Writes one line of a tab, the key in angle brackets and each value after its own tab:
    // Key("GRAVITY", {0, 4, 0}) writes tab, <GRAVITY>, then 0, 4 and 0 each after a tab.
    text_ += std::string("\t<") + key + ">";
    for (double value : values) text_ += "\t" + Number(value);
    text_ += "\n";
    return *this;
  }
  Section& Key(const char* key, const std::string& value) {
    text_ += std::string("\t<") + key + ">\t" + value + "\n";
    return *this;
  }
  // Writes the pair of lines MIN_key and MAX_key, each with one value; Range3 does the same with
  // several values per line.
  Section& Range(const char* key, double low, double high) {
    Key((std::string("MIN_") + key).c_str(), {low});
    return Key((std::string("MAX_") + key).c_str(), {high});
  }
  Section& Range3(const char* key, std::initializer_list<double> low, std::initializer_list<double> high) {
    Key((std::string("MIN_") + key).c_str(), low);
    return Key((std::string("MAX_") + key).c_str(), high);
  }
  // The closing tag is added here rather than stored, so Text is const and gives the same closed
  // section each time.
  std::string Text() const { return text_ + "[/" + kind_ + "]\n\n"; }

private:
  static std::string Number(double value) {
    char buffer[32];
    // %g keeps up to six significant digits and drops trailing zeros: 80 gives "80", 0.035 gives
    // "0.035" and 7.5 gives "7.5".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
  }
  std::string kind_;
  std::string text_;
};

Section Particle(const char* name) { return Section("PARTICLE", name); }

std::string Texture(const std::string& picture, bool alpha = true) {
  const std::string base = "PARTICLES\\" + picture;
  // Names use backslashes. With alpha the two names are separated by a tab and match what
  // WritePicture writes: "flames" gives PARTICLES\flames.png and PARTICLES\flamesa.png.
  return alpha ? base + ".png\tPARTICLES\\" + picture + "a.png" : base + ".png";
}

// Flames: a flip-book that plays once while the flame rises.
Section Flames(const char* name, const char* picture) {
  // FRAMESX and FRAMESY of 4 match the 4 x 4 flip-book that art::Flames draws.
  return Particle(name)
      .Key("TEXTURE", Texture(picture))
      .Key("FREQUENCY", {1})
      .Key("SIZEX", {6})
      .Key("SIZEY", {7.5})
      .Key("MAXIMUM_PARTICLES", {80})
      .Key("FADE_SPEED", {-220})
      .Key("FRAMESX", {4})
      .Key("FRAMESY", {4})
      .Key("FRAME_SPEED", {0.035})
      .Key("GRAVITY", {0, 4, 0})
      .Key("SCALE_SPEEDX", {0.3})
      .Key("SCALE_SPEEDY", {0.3})
      .Range3("STARTING_OFFSET", {-0.8, 0.5, -0.5}, {0.8, 1.5, 0.5})
      .Range3("STARTING_VELOCITY", {-1, 2, -0.5}, {1, 5, 0.5})
      .Range("STARTING_SCALEX", 0.8, 1.2)
      .Range("STARTING_SCALEY", -1, 1)
      .Range("STARTING_ZORIENTATION", -8, 8)
      .Range("STARTING_OPACITY", 230, 255)
      .Range("LIFETIME", 1, 1)
      .Range("ANIMATION_LIFETIME", 1, 1)
      .Range("STARTING_FRAME", 0, 3);
}

// Stars and sparks thrown up and falling back.
Section Thrown(const char* name, const std::string& texture, double frequency, double size, int maximum,
               std::initializer_list<double> minVelocity, std::initializer_list<double> maxVelocity, double gravity,
               double minLife, double maxLife, double fade, double spin) {
  // Each parameter maps to one key or range; maximum is cast because Key takes doubles, and %g
  // still prints it without decimals. A spin of 0 writes a rotation range of 0 to 0.
  return Particle(name)
      .Key("TEXTURE", texture)
      .Key("FREQUENCY", {frequency})
      .Key("SIZEX", {size})
      .Key("SIZEY", {size})
      .Key("MAXIMUM_PARTICLES", {double(maximum)})
      .Key("FADE_SPEED", {fade})
      .Key("GRAVITY", {0, gravity, 0})
      .Key("SCALE_SPEEDX", {-0.3})
      .Key("SCALE_SPEEDY", {-0.3})
      .Range("ROTATION_SPEED", -spin, spin)
      .Range3("STARTING_OFFSET", {-0.5, 0, -0.5}, {0.5, 0.5, 0.5})
      .Range3("STARTING_VELOCITY", minVelocity, maxVelocity)
      .Range("STARTING_SCALEX", 0.6, 1.2)
      .Range("STARTING_SCALEY", -1, 1)
      .Range("STARTING_ZORIENTATION", 0, 90)
      .Range("STARTING_OPACITY", 220, 255)
      .Range("LIFETIME", minLife, maxLife);
}

Section Lightning(const char* name, const char* picture, double frequency, double width, double height,
                  std::initializer_list<double> velocity, double minLife, double maxLife) {
  // Four by two frames match the layout of art::Lightning.
  return Particle(name)
      .Key("TEXTURE", Texture(picture))
      .Key("FREQUENCY", {frequency})
      .Key("SIZEX", {width})
      .Key("SIZEY", {height})
      .Key("MAXIMUM_PARTICLES", {60})
      .Key("FADE_SPEED", {-500})
      .Key("FRAMESX", {4})
      .Key("FRAMESY", {2})
      .Key("FRAME_SPEED", {0.04})
      .Key("GRAVITY", {0, 0, 0})
      .Range3("STARTING_VELOCITY", velocity, velocity)
      .Range("STARTING_SCALEX", 0.8, 1.1)
      .Range("STARTING_SCALEY", -1, 1)
      .Range("STARTING_ZORIENTATION", -12, 12)
      .Range("STARTING_OPACITY", 210, 255)
      .Range("LIFETIME", minLife, maxLife)
      .Range("STARTING_FRAME", 0, 8);
}

// A sparkler burst that flickers in place.
Section Fuse(const char* name, const char* picture) {
  // A very short lifetime with a steep fade makes each burst appear only briefly.
  return Particle(name)
      .Key("TEXTURE", Texture(picture))
      .Key("FREQUENCY", {1})
      .Key("SIZEX", {5})
      .Key("SIZEY", {5})
      .Key("MAXIMUM_PARTICLES", {60})
      .Key("FADE_SPEED", {-900})
      .Key("GRAVITY", {0, 0, 0})
      .Range("ROTATION_SPEED", -600, 600)
      .Range3("STARTING_VELOCITY", {-1, -1, -1}, {1, 1, 1})
      .Range("STARTING_SCALEX", 0.7, 1.2)
      .Range("STARTING_SCALEY", -1, 1)
      .Range("STARTING_ZORIENTATION", 0, 360)
      .Range("STARTING_OPACITY", 200, 255)
      .Range("LIFETIME", 0.08, 0.14);
}

std::string ParticlesFile() {
  std::string text = "# Particle effects of the play screen.\n\n";
  text += Flames("flames", "flames").Text();
  text += Flames("flamesblue", "flamesblue").Text();
  // The 2 x 2 frame grid matches art::Smoke.
  text += Particle("woodsmoke")
              .Key("TEXTURE", Texture("smoke"))
              .Key("FREQUENCY", {-1})
              .Key("SIZEX", {9})
              .Key("SIZEY", {9})
              .Key("MAXIMUM_PARTICLES", {200})
              .Key("FADE_SPEED", {-45})
              .Key("FRAMESX", {2})
              .Key("FRAMESY", {2})
              .Key("FRAME_SPEED", {0})
              .Key("GRAVITY", {0, 1.5, 0})
              .Key("SCALE_SPEEDX", {0.6})
              .Key("SCALE_SPEEDY", {0.6})
              .Range("ROTATION_SPEED", -25, 25)
              .Range3("STARTING_OFFSET", {-4, 0, -4}, {4, 2, 4})
              .Range3("STARTING_VELOCITY", {-3, 2, -3}, {3, 6, 3})
              .Range("STARTING_SCALEX", 0.7, 1.3)
              .Range("STARTING_SCALEY", -1, 1)
              .Range("STARTING_ZORIENTATION", 0, 360)
              .Range("STARTING_OPACITY", 110, 160)
              .Range("LIFETIME", 2.5, 3.5)
              .Range("STARTING_FRAME", 0, 4)
              .Text();
  // The first tuple fixes the element types for both entries, so the numbers are written as
  // doubles to match.
  for (auto [name, picture, sizeX, sizeY, vLow, vHigh] :
       {std::tuple{"woodchip", "woodchip", 1.6, 0.6, -14.0, 14.0}, {"woodchip2", "woodchip2", 1.0, 0.7, -18.0, 18.0}}) {
    text += Particle(name)
                .Key("TEXTURE", Texture(picture, false))
                .Key("FREQUENCY", {-1})
                .Key("DOUBLESIDED", {1})
                .Key("SIZEX", {sizeX})
                .Key("SIZEY", {sizeY})
                .Key("MAXIMUM_PARTICLES", {200})
                .Key("GRAVITY", {0, -50, 0})
                .Range("ROTATION_SPEED", -600, 600)
                .Range3("STARTING_VELOCITY", {vLow, 15, vLow}, {vHigh, 38, vHigh})
                .Range("STARTING_SCALEX", 0.7, 1.3)
                .Range("STARTING_SCALEY", -1, 1)
                .Range("STARTING_ZORIENTATION", 0, 360)
                .Range("LIFETIME", 1.6, 2.4)
                .Text();
  }
  // Thrown's arguments in order: texture, frequency, size, maximum, minimum and maximum velocity,
  // gravity, lifetime range, fade speed and spin.
  text +=
      Thrown("star1", Texture("stargold"), 1, 3.2, 150, {-10, 12, -5}, {10, 24, 5}, -35, 0.55, 0.8, -380, 300).Text();
  text +=
      Thrown("star2", Texture("sparkorange"), 1, 1.8, 150, {-14, 8, -6}, {14, 28, 6}, -45, 0.4, 0.7, -420, 0).Text();
  text += Thrown("bluestar1", Texture("starblue"), -1, 3.4, 400, {-22, 10, -12}, {22, 42, 12}, -38, 0.8, 1.3, -230, 360)
              .Text();
  text +=
      Thrown("bluestar2", Texture("sparkblue"), -1, 3.6, 200, {-10, 5, -8}, {10, 20, 8}, -12, 1.0, 1.6, -170, 0).Text();
  text +=
      Thrown("bluestar3", Texture("starblue"), -1, 3.0, 400, {-3, 6, -3}, {3, 16, 3}, -8, 0.6, 1.0, -280, 180).Text();
  text += Thrown("orangestars", Texture("stargold"), 0.6, 2.0, 150, {-5, 8, -3}, {5, 16, 3}, -30, 0.35, 0.6, -450, 400)
              .Text();
  text += Thrown("bluestars", Texture("starblue"), 0.6, 2.0, 150, {-5, 8, -3}, {5, 16, 3}, -30, 0.35, 0.6, -450, 400)
              .Text();
  // The plain and right variants use the two lightning pictures drawn from seeds 21 and 22, so
  // their bolts differ.
  text += Lightning("bluelightning1", "lightning", 0.7, 5, 20, {0, 0, 0}, 0.12, 0.2).Text();
  text += Lightning("bluelightning1right", "lightningright", 0.7, 5, 20, {0, 0, 0}, 0.12, 0.2).Text();
  // The up and down variants share width, height and lifetime but move in opposite directions at a
  // fixed 25 units.
  text += Lightning("bluelightningup", "lightning", -1, 2, 8, {0, 25, 0}, 0.25, 0.35).Text();
  text += Lightning("bluelightningdown", "lightningright", -1, 2, 8, {0, -25, 0}, 0.25, 0.35).Text();
  text += Thrown("spark1", Texture("sparkwhite"), 1, 1.4, 200, {-6, 6, -6}, {6, 18, 6}, -50, 0.3, 0.6, -400, 0).Text();
  text += Fuse("fuse1", "burstorange").Text();
  text +=
      Thrown("fuse2", Texture("sparkorange"), 0.8, 1.5, 120, {-9, 4, -9}, {9, 16, 9}, -40, 0.3, 0.5, -500, 0).Text();
  text += Fuse("fuseblue1", "burstblue").Text();
  text +=
      Thrown("fuseblue2", Texture("sparkblue"), 0.8, 1.5, 120, {-9, 4, -9}, {9, 16, 9}, -40, 0.3, 0.5, -500, 0).Text();
  // The 4 x 2 frames match art::HitFlash; this section sets an animation lifetime but no LIFETIME
  // range.
  text += Particle("hitflashorange")
              .Key("TEXTURE", Texture("hitflash"))
              .Key("FREQUENCY", {-1})
              .Key("SIZEX", {9})
              .Key("SIZEY", {9})
              .Key("MAXIMUM_PARTICLES", {30})
              .Key("FADE_SPEED", {-300})
              .Key("FRAMESX", {4})
              .Key("FRAMESY", {2})
              .Key("FRAME_SPEED", {0.03})
              .Key("GRAVITY", {0, 0, 0})
              .Range("STARTING_ZORIENTATION", 0, 360)
              .Range("STARTING_OPACITY", 170, 200)
              .Range("ANIMATION_LIFETIME", 1, 1)
              .Text();
  return text;
}

std::string GlowsFile() {
  std::string text = "# Glows of the play screen: shown while they are spawned.\n\n";
  // Both glows share every value except the name and the picture.
  for (auto [name, picture] : {std::pair{"flameglow", "gloworange"}, {"blueflameglow", "glowblue"}}) {
    text += Section("GLOW", name)
                .Key("TEXTURE", Texture(picture))
                .Key("SIZE", {10})
                .Key("FRAMES", {1})
                .Key("LIFETIME", {0})
                .Range("STARTING_SCALE", 0.85, 1.1)
                .Range("STARTING_ZORIENTATION", 0, 360)
                .Range("STARTING_OPACITY", 255, 255)
                .Text();
  }
  return text;
}

void WritePicture(Output& out, const std::string& name, const art::Picture& picture) {
  // The colour and alpha names match the pairs written by Texture, with the alpha file carrying an
  // extra "a".
  out.Write("PARTICLES/" + name + ".png", picture.colour);
  out.Write("PARTICLES/" + name + "a.png", picture.alpha);
}

} // namespace

void WriteParticles(Output& out) {
  const art::Rgb orange{1, 0.55, 0.15}, blue{0.3, 0.58, 1}, gold{1, 0.78, 0.35};
  // Both flame sets use seed 1, so they have the same shapes and differ only in colour.
  WritePicture(out, "flames", art::Flames({1, 0.95, 0.7}, {1, 0.5, 0.08}, {0.7, 0.12, 0.02}, 1));
  WritePicture(out, "flamesblue", art::Flames({0.85, 0.95, 1}, {0.2, 0.5, 1}, {0.25, 0.08, 0.8}, 1));
  WritePicture(out, "smoke", art::Smoke({0.34, 0.3, 0.26}, 7));
  // Wood chips are written straight out because WoodChip gives one PNG, not a Picture.
  out.Write("PARTICLES/woodchip.png", art::WoodChip({0.78, 0.56, 0.32}, {0.45, 0.28, 0.14}, 3));
  out.Write("PARTICLES/woodchip2.png", art::WoodChip({0.55, 0.36, 0.2}, {0.3, 0.18, 0.08}, 5));
  WritePicture(out, "stargold", art::Star(gold, 30, 2.2));
  WritePicture(out, "starblue", art::Star(blue, 30, 2.2));
  WritePicture(out, "sparkorange", art::Spark(orange));
  WritePicture(out, "sparkblue", art::Spark(blue));
  WritePicture(out, "sparkwhite", art::Spark({1, 0.9, 0.6}));
  // Both bursts use seed 11, so their trails lie in the same places.
  WritePicture(out, "burstorange", art::SparkBurst({1, 0.6, 0.2}, 11));
  WritePicture(out, "burstblue", art::SparkBurst({0.35, 0.6, 1}, 11));
  WritePicture(out, "gloworange", art::Glow({1, 0.5, 0.12}, 3.0));
  WritePicture(out, "glowblue", art::Glow({0.25, 0.5, 1}, 3.0));
  WritePicture(out, "lightning", art::Lightning({0.35, 0.6, 1}, 21));
  WritePicture(out, "lightningright", art::Lightning({0.35, 0.6, 1}, 22));
  WritePicture(out, "hitflash", art::HitFlash({1, 0.7, 0.25}, {1, 0.5, 0.1}));
  // The data files refer to the pictures by the names written above.
  out.WriteText("PARTICLES/particles.dat", ParticlesFile());
  out.WriteText("PARTICLES/glows.dat", GlowsFile());
}

} // namespace content
