// The game's sound effects and crowd loops, synthesised: menu plucks, the
// miss buzzes, Star Power cues, the end-of-song explosion (16-bit WAV) and
// four crowd ambience loops, one per performance level (Ogg Vorbis, stereo,
// looping seamlessly). Every random choice comes from fixed seeds.

#include "generators.h"
#include "songs/ogg_vorbis.h"

#include "audio/engine/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace content {
namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2 * M_PI;

// Xorshift generator over 32 bits; the constructor spreads small seeds such as 1, 2 and 3 apart.
// Each sound takes all its randomness from one of these in a fixed call order, so adding, removing
// or reordering any draw changes every later sample of that sound.
class Rng {
public:
  explicit Rng(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  std::uint32_t Next() {
    // Three shift-xor steps; a state of zero would stay zero forever.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // The top 24 bits over 2^24 give a value in [0, 1): the largest, 16777215, yields about
  // 0.99999994, so Range(a, b) never quite reaches b.
  double Unit() { return (Next() >> 8) / double(1 << 24); }
  double Range(double a, double b) { return a + (b - a) * Unit(); }
  // Uniform in [-1, 1).
  double Noise() { return Unit() * 2 - 1; }

private:
  std::uint32_t state_;
};

// An RBJ biquad filter.
class Biquad {
public:
  void LowPass(double freq, double q) { Set(freq, q, 0); }
  void BandPass(double freq, double q) { Set(freq, q, 1); }
  void HighPass(double freq, double q) { Set(freq, q, 2); }
  // Direct form I: the last two inputs and outputs persist across calls and across re-tuning, so a
  // filter swept by calling a setter mid-stream carries on without a jump. Before any setter runs,
  // b0 is 1 and the rest 0, so Run passes input through unchanged.
  double Run(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

private:
  // `kind` 0 is low-pass, 1 band-pass, 2 high-pass; every coefficient is divided by a0 = 1 + alpha
  // so Run needs no a0 term.
  void Set(double freq, double q, int kind) {
    // Holds the centre between 10 Hz and 19845 Hz (45% of the rate), so w stays inside (0, π).
    freq = std::clamp(freq, 10.0, kRate * 0.45);
    const double w = kTwoPi * freq / kRate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    double b0;
    double b1;
    double b2;
    if (kind == 0) {
      b0 = (1 - c) / 2;
      b1 = 1 - c;
      b2 = (1 - c) / 2;
    } else if (kind == 1) {
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
    } else {
      b0 = (1 + c) / 2;
      b1 = -(1 + c);
      b2 = (1 + c) / 2;
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

using Buffer = std::vector<float>;

// Fractional sample counts are truncated; 0.5 s gives 22050 samples.
Buffer Silence(double seconds) { return Buffer(std::size_t(seconds * kRate), 0.0f); }

// Adds `sound` scaled by `gain` from second `at`; a negative `at` starts it at sample 0 with its
// head intact, and samples running past the end of `into` are dropped. An `at` of 0.5 starts at
// sample 22050.
void MixAt(Buffer& into, const Buffer& sound, double at, double gain) {
  const auto start = std::size_t(std::max(0.0, at) * kRate);
  for (std::size_t i = 0; i < sound.size() && start + i < into.size(); ++i) into[start + i] += float(sound[i] * gain);
}

void Normalise(Buffer& b, double peak) {
  float max = 0;
  for (float s : b) max = std::max(max, std::fabs(s));
  // A silent buffer is left as it is, which avoids dividing by zero.
  if (max <= 0) return;
  // Scales so the largest absolute sample becomes exactly `peak`.
  const float g = float(peak / max);
  for (float& s : b) s *= g;
}

// Short fades at both ends so no sound starts or stops with a click.
void Fade(Buffer& b, double in, double out) {
  const auto nIn = std::size_t(in * kRate);
  const auto nOut = std::size_t(out * kRate);
  // Linear ramps: 0.002 s gives 88 samples rising from 0 to 87/88, and the very last sample is
  // multiplied by 0; a zero length skips its loop.
  for (std::size_t i = 0; i < nIn && i < b.size(); ++i) b[i] *= float(i) / float(nIn);
  for (std::size_t i = 0; i < nOut && i < b.size(); ++i) b[b.size() - 1 - i] *= float(i) / float(nOut);
}

// A plucked string (Karplus-Strong): `decay` per period, `brightness` 0..1
// of the pick noise's high end, `drive` > 0 for an amplified, overdriven tone.
Buffer Pluck(double freq, double seconds, double decay, double brightness, double drive, Rng& rng) {
  Buffer out(std::size_t(seconds * kRate));
  // Period in samples: 440 Hz gives about 100.227, so n = 100 and frac is about 0.227.
  const double period = kRate / freq;
  const auto n = std::size_t(period);
  const double frac = period - double(n);
  std::vector<double> line(n + 2);
  double lp = 0;
  // One-pole smoothing of the pick noise: brightness 1 gives coefficient 1, raw noise; brightness
  // 0 gives 0.2, a duller attack.
  for (double& v : line) {
    lp += (rng.Noise() - lp) * (0.2 + 0.8 * brightness);
    v = lp;
  }
  std::size_t pos = 0;
  Biquad body;
  // A broad band-pass at twice the pitch, mixed in at 0.3 below, colours the string's tone.
  body.BandPass(freq * 2, 0.8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t next = (pos + 1) % line.size();
    const double s = line[pos];
    // Averaging filter with a fractional blend keeps the pitch in tune.
    line[pos] = decay * ((1 - frac * 0.5) * 0.5 * (s + line[next]) + frac * 0.25 * (line[next] - s));
    // pos walks the line circularly; each sample is read, then rewritten as a decayed blend with
    // its neighbour, and that value is read again one trip later.
    pos = next;
    double y = s + 0.3 * body.Run(s);
    // Soft clip divided by tanh(drive) so an input of 1 still maps to 1; with drive 1.5, 0.5
    // becomes tanh(0.75)/tanh(1.5) ≈ 0.70.
    if (drive > 0) y = std::tanh(y * drive) / std::tanh(drive);
    out[i] = float(y);
  }
  return out;
}

// Linear rise to 1 over `attack` seconds, then exponential fall with time constant `decay`:
// Env(0.031, 0.001, 0.03) = e^-1 ≈ 0.37.
double Env(double t, double attack, double decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

// Normalises before fading, so the fades only lower the ends, then writes mono 16-bit WAV; it
// works on its own copy of the buffer.
void Save(Output& out, const char* path, Buffer b, double peak) {
  Normalise(b, peak);
  Fade(b, 0.002, 0.02);
  out.Write(path, audio::engine::EncodeWav(b, 1, kRate, audio::engine::WavSampleFormat::Pcm16));
}

void MenuForward(Output& out) {
  Rng rng(1);
  Buffer b = Silence(0.5);
  // Three overdriven plucks; the later two enter together 60 ms after the first. Each Pluck call
  // draws from rng, so call order fixes each one's noise.
  MixAt(b, Pluck(329.63, 0.45, 0.996, 0.8, 1.5, rng), 0, 0.8);
  MixAt(b, Pluck(493.88, 0.42, 0.996, 0.9, 1.5, rng), 0.06, 0.9);
  MixAt(b, Pluck(659.25, 0.38, 0.995, 0.9, 1.5, rng), 0.06, 0.5);
  Save(out, "SOUNDS/menuforward.wav", b, 0.8);
}

void MenuBack(Output& out) {
  Rng rng(2);
  Buffer b = Silence(0.5);
  MixAt(b, Pluck(246.94, 0.45, 0.995, 0.6, 1.2, rng), 0, 0.9);
  MixAt(b, Pluck(164.81, 0.44, 0.995, 0.5, 1.2, rng), 0.07, 1.0);
  Save(out, "SOUNDS/menuback.wav", b, 0.75);
}

void MoveDown(Output& out) {
  Rng rng(3);
  Buffer b = Pluck(440.0, 0.12, 0.97, 0.7, 2.0, rng);
  // Reshapes the short pluck into a 1 ms rise and a 30 ms decay, leaving a tick.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] *= float(Env(double(i) / kRate, 0.001, 0.03));
  Save(out, "SOUNDS/movedown.wav", b, 0.6);
}

// A flubbed note: a dead, buzzing low string against a wrong one, with the
// clunk of the pick hitting muted strings.
void Miss(Output& out, int index) {
  // A separate fixed seed per index; index must be 1 to 6, since index - 1 picks from the
  // six-entry tables below.
  Rng rng(100 + std::uint32_t(index));
  static constexpr double kRoots[6] = {82.41, 87.31, 98.0, 110.0, 73.42, 92.5};
  static constexpr double kWrong[6] = {1.4142, 1.0595, 1.4983, 1.1225, 1.0595, 1.3348};
  const double root = kRoots[index - 1];
  Buffer b = Silence(0.55);
  Buffer low = Pluck(root, 0.55, 0.985, 0.5, 6.0, rng);
  // The wrong string sounds at the root times a ratio from the table, doubled.
  Buffer wrong = Pluck(root * kWrong[index - 1] * 2, 0.4, 0.98, 0.6, 6.0, rng);
  for (std::size_t i = 0; i < low.size(); ++i) {
    // Fret buzz: the string slapping the fret once a period.
    const double t = double(i) / kRate;
    // Noise gated by the positive half of a sine at the root, so it bursts once per period and
    // dies away within about a quarter second.
    const double buzz = rng.Noise() * std::max(0.0, std::sin(kTwoPi * root * t)) * Env(t, 0.002, 0.08);
    low[i] = float(low[i] * Env(t, 0.001, 0.18) + 0.35 * buzz);
  }
  MixAt(b, low, 0, 1.0);
  // The wrong string enters 8 ms late for indices 1 and 4, 16 ms for 2 and 5, and together with
  // the low string for 3 and 6.
  MixAt(b, wrong, 0.008 * (index % 3), 0.45);
  Biquad thump;
  thump.LowPass(180, 0.9);
  // The first 0.08 s (3528 samples, well inside the 0.55 s buffer) gets a thud: a sine whose
  // frequency term 90 - 300t falls to 66 by the end, plus low-passed noise.
  for (std::size_t i = 0; i < std::size_t(0.08 * kRate); ++i) {
    const double t = double(i) / kRate;
    b[i] += float(0.6 * std::sin(kTwoPi * (90 - 300 * t) * t) * Env(t, 0.001, 0.02) +
                  0.4 * thump.Run(rng.Noise()) * Env(t, 0.0005, 0.015));
  }
  Save(out, ("SOUNDS/miss" + std::to_string(index) + ".wav").c_str(), b, 0.7);
}

void Explosion(Output& out) {
  Rng rng(7);
  Buffer b = Silence(2.6);
  Biquad low;
  Biquad low2;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = double(i) / kRate;
    // Cutoffs are re-set every 64 samples instead of every sample; the filters keep their history
    // across each change.
    if (i % 64 == 0) {
      // Starts at 5200 Hz and closes towards 200 Hz; after one second it is about 449 Hz.
      const double cutoff = 200 + 5000 * std::exp(-t * 3);
      low.LowPass(cutoff, 0.7);
      low2.LowPass(cutoff, 0.7);
    }
    // Two identical low-passes in series cut the highs more steeply than one would.
    const double noise = low2.Run(low.Run(rng.Noise()));
    // A low sine whose frequency term falls from 98 Hz towards 38 Hz.
    const double boom = std::sin(kTwoPi * (38 + 60 * std::exp(-t * 8)) * t) * Env(t, 0.004, 0.5);
    // A crackle fires with chance 0.0015 per sample at first, about 66 a second, thinning over
    // time; Noise is drawn only when one fires, which shifts all later draws.
    const double crackle = rng.Unit() < 0.0015 * std::exp(-t * 1.5) ? rng.Noise() * 0.8 : 0.0;
    b[i] = float(1.4 * noise * Env(t, 0.003, 0.7) + 0.9 * boom + crackle);
  }
  Save(out, "SOUNDS/explosion.wav", b, 0.9);
}

// Star Power is ready: a rising, shimmering chord.
void FillBar(Output& out) {
  Rng rng(8);
  Buffer b = Silence(1.4);
  static constexpr double kChord[4] = {329.63, 415.30, 493.88, 659.25};
  Biquad sweep;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = double(i) / kRate;
    // A resonant low-pass opening from 300 Hz to 5300 Hz over the first 0.8 s, then held open.
    if (i % 64 == 0) sweep.LowPass(300 + 5000 * std::min(1.0, t / 0.8), 4.0);
    double saw = 0;
    for (double f : kChord) {
      // Each chord note as two naive sawtooth waves 0.3% apart, so the eight saws beat against
      // each other.
      for (double detune : {0.997, 1.003}) {
        const double phase = std::fmod(f * detune * t, 1.0);
        saw += 2 * phase - 1;
      }
    }
    const double tremolo = 0.75 + 0.25 * std::sin(kTwoPi * 9 * t);
    // The pad swells over 0.5 s before it decays.
    b[i] = float(sweep.Run(saw * 0.15) * tremolo * Env(t, 0.5, 0.45));
  }
  for (int k = 0; k < 8; ++k) {
    Buffer bell(std::size_t(0.5 * kRate));
    // Bells 0 to 3 play the chord doubled, 4 to 7 doubled twice, entering every 80 ms from 0.25 s;
    // the last ends at 1.31 s, inside the 1.4 s buffer.
    const double f = kChord[k % 4] * (k < 4 ? 2 : 4);
    for (std::size_t i = 0; i < bell.size(); ++i) {
      const double t = double(i) / kRate;
      bell[i] = float((std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * f * 2.01 * t)) * Env(t, 0.003, 0.15));
    }
    MixAt(b, bell, 0.25 + 0.08 * k, 0.25);
  }
  Save(out, "SOUNDS/fillbar.wav", b, 0.8);
}

// A Star Power phrase completed: a quick bright arpeggio with a short echo.
void CompleteSequence(Output& out) {
  Buffer b = Silence(1.0);
  static constexpr double kNotes[5] = {659.25, 830.61, 987.77, 1318.51, 1661.22};
  for (int k = 0; k < 5; ++k) {
    Buffer bell(std::size_t(0.6 * kRate));
    for (std::size_t i = 0; i < bell.size(); ++i) {
      const double t = double(i) / kRate;
      const double f = kNotes[k];
      // The third-harmonic partial dies within tens of milliseconds (e^-20t), leaving a plain tone
      // under the attack.
      bell[i] = float((std::sin(kTwoPi * f * t) + 0.4 * std::sin(kTwoPi * f * 3 * t) * std::exp(-t * 20)) *
                      Env(t, 0.002, 0.18));
    }
    // Notes 50 ms apart, each 0.6 s long.
    MixAt(b, bell, 0.05 * k, 0.5);
  }
  const auto delay = std::size_t(0.11 * kRate);
  // Each b[i - delay] is read after it has already received its own echo, so repeats recur every
  // 0.11 s (4851 samples), each 0.35 of the one before, until the buffer ends.
  for (std::size_t i = delay; i < b.size(); ++i) b[i] += float(0.35 * b[i - delay]);
  Save(out, "SOUNDS/completesequence.wav", b, 0.8);
}

// --- Crowd loops -------------------------------------------------------------

constexpr double kLoopSeconds = 12;
constexpr double kTail = 1.5; // extra sound cross-faded into the loop's start

struct Stereo {
  Buffer left;
  Buffer right;
  explicit Stereo(double seconds) : left(Silence(seconds)), right(Silence(seconds)) {}
  // Equal-power pan: 0 is hard left, 1 hard right, and 0.5 gives each side √0.5 ≈ 0.71; pan must
  // lie in 0..1 for the square roots.
  void Mix(const Buffer& mono, double at, double gain, double pan) {
    MixAt(left, mono, at, gain * std::sqrt(1 - pan));
    MixAt(right, mono, at, gain * std::sqrt(pan));
  }
};

struct Vowel {
  double f1;
  double f2;
};
constexpr Vowel kVowels[5] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}}; // a e i o u

// One voice: a buzzing source through two formant filters, gliding from
// `f0a` to `f0b` over its length, on vowel changes every syllable when
// `syllable` > 0, else on `vowel` throughout.
Buffer Voice(double seconds, double f0a, double f0b, int vowel, double syllable, double attack, Rng& rng) {
  Buffer out(std::size_t(seconds * kRate));
  Biquad formant1;
  Biquad formant2;
  double phase = 0;
  double nextSyllable = 0;
  double syllableStart = 0;
  Vowel current = kVowels[vowel];
  // One draw per voice; it moves only the first formant, by at most ±10% (0.2 × (jitter − 1)).
  const double jitter = rng.Range(0.5, 1.5);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    // nextSyllable starts at 0, so with syllables the first vowel is drawn at t = 0 and `vowel` is
    // replaced at once.
    if (syllable > 0 && t >= nextSyllable) {
      current = kVowels[rng.Next() % 5];
      syllableStart = t;
      nextSyllable = t + syllable * rng.Range(0.6, 1.4);
    }
    if (i % 64 == 0) {
      // Formant centres are refreshed every 64 samples, so a vowel change takes effect within
      // about 1.5 ms.
      formant1.BandPass(current.f1 * jitter * 0.2 + current.f1 * 0.8, 6);
      formant2.BandPass(current.f2, 8);
    }
    const double u = t / seconds;
    // A linear glide from f0a to f0b plus a 5.5 Hz vibrato of ±3 Hz.
    const double f0 = f0a + (f0b - f0a) * u + 3 * std::sin(kTwoPi * 5.5 * t);
    phase += f0 / kRate;
    // Wraps the phase into [0, 1), so 2·phase − 1 below is a sawtooth.
    phase -= std::floor(phase);
    const double source = (2 * phase - 1) + 0.1 * rng.Noise();
    // Linear rise over `attack` and a 0.12 s fade to zero at the end.
    double env = std::min(1.0, t / attack) * std::min(1.0, (seconds - t) / 0.12);
    if (syllable > 0)
      env *= std::sin(M_PI * std::clamp((t - syllableStart) / (nextSyllable - syllableStart), 0.0, 1.0));
    out[i] = float((formant1.Run(source) + 0.6 * formant2.Run(source)) * env);
  }
  return out;
}

Buffer Clap(Rng& rng) {
  Buffer out(std::size_t(0.06 * kRate));
  Biquad band;
  // A 60 ms noise burst through a band-pass centred somewhere from 900 to 1800 Hz, decaying with
  // an 11 ms time constant.
  band.BandPass(rng.Range(900, 1800), 1.2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    out[i] = float(band.Run(rng.Noise()) * Env(t, 0.0008, 0.011));
  }
  return out;
}

Buffer Whistle(Rng& rng) {
  const double seconds = rng.Range(0.5, 0.9);
  Buffer out(std::size_t(seconds * kRate));
  const double f = rng.Range(1800, 2600);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    const double u = t / seconds;
    // Pitch bows up to 25% higher mid-whistle (sin(π·u) peaks at u = 0.5) with a 7 Hz wobble of
    // ±40 Hz; accumulating the phase keeps these changes free of jumps.
    phase += (f * (1 + 0.25 * std::sin(M_PI * u)) + 40 * std::sin(kTwoPi * 7 * t)) / kRate;
    out[i] = float((std::sin(kTwoPi * phase) + 0.05 * rng.Noise()) * std::min(1.0, t / 0.05) *
                   std::min(1.0, (seconds - t) / 0.1));
  }
  return out;
}

struct Mood {
  const char* path;
  std::uint32_t seed;
  double roar;  // level of the noise bed
  int babblers; // talking voices
  int cheers;   // rising "woo"s
  int boos;     // falling "boo"s
  int whistles;
  int beatClappers; // clapping on the beat
  int loneClaps;    // scattered claps
  double peak;
};

void CrowdLoop(Output& out, const Mood& mood) {
  // Each mood's seed alone fixes its loop, so the moods do not depend on the order they are
  // rendered in.
  Rng rng(mood.seed);
  // Renders 13.5 s; the last 1.5 s is folded over the start below and then cut away.
  const double total = kLoopSeconds + kTail;
  Stereo mix(total);
  // The roar of the room: band-limited noise swelling slowly.
  {
    Biquad bandL;
    Biquad bandR;
    Biquad lowL;
    Biquad lowR;
    bandL.BandPass(700, 0.5);
    // Slightly different centres and separate noise draws per side give the room its width.
    bandR.BandPass(750, 0.5);
    lowL.LowPass(2500, 0.7);
    lowR.LowPass(2500, 0.7);
    const double rate1 = rng.Range(0.1, 0.2);
    const double rate2 = rng.Range(0.25, 0.4);
    for (std::size_t i = 0; i < mix.left.size(); ++i) {
      const double t = double(i) / kRate;
      // The swell stays between 0.5 and 1.0.
      const double swell = 0.75 + 0.15 * std::sin(kTwoPi * rate1 * t) + 0.1 * std::sin(kTwoPi * rate2 * t + 1);
      mix.left[i] += float(mood.roar * swell * lowL.Run(bandL.Run(rng.Noise())));
      mix.right[i] += float(mood.roar * swell * lowR.Run(bandR.Run(rng.Noise())));
    }
  }
  for (int v = 0; v < mood.babblers; ++v) {
    const double f0 = rng.Range(95, 230);
    const double length = rng.Range(1.5, 4.0);
    Buffer voice = Voice(length, f0, f0 * rng.Range(0.9, 1.1), 0, rng.Range(0.12, 0.25), 0.1, rng);
    // Starts range from −0.5 s; MixAt treats a negative start as 0, so a babbler can already be
    // talking when the loop begins.
    mix.Mix(voice, rng.Range(-0.5, total - 0.5), 0.05, rng.Range(0.1, 0.9));
  }
  for (int c = 0; c < mood.cheers; ++c) {
    const double f0 = rng.Range(220, 380);
    const double length = rng.Range(0.8, 1.6);
    Buffer voice = Voice(length, f0, f0 * rng.Range(1.3, 1.7), rng.Next() % 2 ? 4 : 0, 0, 0.15, rng);
    mix.Mix(voice, rng.Range(0, total - length), 0.11, rng.Range(0.15, 0.85));
  }
  for (int b = 0; b < mood.boos; ++b) {
    const double f0 = rng.Range(110, 170);
    const double length = rng.Range(1.0, 2.0);
    Buffer voice = Voice(length, f0, f0 * rng.Range(0.7, 0.85), 4, 0, 0.2, rng);
    mix.Mix(voice, rng.Range(0, total - length), 0.12, rng.Range(0.15, 0.85));
  }
  for (int w = 0; w < mood.whistles; ++w) {
    Buffer whistle = Whistle(rng);
    mix.Mix(whistle, rng.Range(0, total - 1), 0.05, rng.Range(0.1, 0.9));
  }
  // Clapping along at 120 beats a minute, each clapper a little off.
  for (int c = 0; c < mood.beatClappers; ++c) {
    const double offset = rng.Range(-0.02, 0.02);
    const double pan = rng.Range(0.1, 0.9);
    // Beats every 0.5 s from 0 to 13.0 s give 27 claps per clapper at one fixed pan, each nudged
    // by up to 12 ms.
    for (double beat = 0; beat < total; beat += 0.5) {
      Buffer clap = Clap(rng);
      mix.Mix(clap, beat + offset + rng.Range(-0.012, 0.012), 0.12, pan);
    }
  }
  for (int c = 0; c < mood.loneClaps; ++c) {
    const double at = rng.Range(0, total);
    const double pan = rng.Range(0.1, 0.9);
    for (int k = 0; k < 4; ++k) {
      Buffer clap = Clap(rng);
      // Four claps 0.3 to 0.4 s apart; any landing past the buffer's end are dropped by MixAt.
      mix.Mix(clap, at + k * rng.Range(0.3, 0.4), 0.1, pan);
    }
  }
  // Fold the tail over the start with an equal-power cross-fade, so the end
  // of the loop runs straight into its beginning.
  const auto loop = std::size_t(kLoopSeconds * kRate);
  const auto tail = std::size_t(kTail * kRate);
  for (Buffer* channel : {&mix.left, &mix.right}) {
    Buffer& b = *channel;
    for (std::size_t i = 0; i < tail; ++i) {
      const double x = double(i) / double(tail);
      // At i = 0 the sample is wholly b[loop], the one rendered right after the last kept sample,
      // so playback wraps without a jump; by i = tail the original start has full weight, and the
      // sine and cosine weights keep power even.
      b[i] = float(b[i] * std::sin(0.5 * M_PI * x) + b[loop + i] * std::cos(0.5 * M_PI * x));
    }
    // Drops the tail now that it lives in the loop's start.
    b.resize(loop);
  }
  Buffer interleaved(loop * 2);
  float max = 0;
  // One gain taken from the peak of both channels keeps the left–right balance; silence gets gain
  // 1.
  for (std::size_t i = 0; i < loop; ++i) max = std::max({max, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
  const float gain = max > 0 ? float(mood.peak / max) : 1.0f;
  for (std::size_t i = 0; i < loop; ++i) {
    interleaved[2 * i] = mix.left[i] * gain;
    interleaved[2 * i + 1] = mix.right[i] * gain;
  }
  std::vector<std::uint8_t> ogg =
      songs::EncodeOggVorbis(interleaved, 2, kRate, 0.3f, std::uint32_t(0x43520000 + mood.seed));
  if (ogg.empty()) {
    out.Fail(std::string(mood.path) + ": cannot encode");
    return;
  }
  out.Write(mood.path, ogg);
}

} // namespace

void WriteSounds(Output& out) {
  MenuForward(out);
  MenuBack(out);
  MoveDown(out);
  // Writes miss1.wav to miss6.wav, the only indices Miss accepts.
  for (int i = 1; i <= 6; ++i) Miss(out, i);
  Explosion(out);
  FillBar(out);
  CompleteSequence(out);
  // Performance levels 0 to 3: from a restless, booing room to a cheering one.
  static constexpr Mood kMoods[4] = {
      {"SOUNDS/songdanger.ogg", 40, 0.35, 30, 0, 10, 0, 0, 2, 0.5},
      {"SOUNDS/songpoor.ogg", 41, 0.4, 36, 1, 3, 0, 0, 6, 0.55},
      {"SOUNDS/songnormal.ogg", 42, 0.5, 40, 5, 0, 2, 8, 0, 0.6},
      {"SOUNDS/songgood.ogg", 43, 0.7, 40, 16, 0, 6, 18, 0, 0.75},
  };
  for (const Mood& mood : kMoods) CrowdLoop(out, mood);
}

} // namespace content
