/*
 * Synthesizes a score into backing and lead stems, sample by sample. RenderStems sums drums, bass,
 * two rhythm-guitar takes and pads into left, right and a reverb send. It renders the lead as
 * plucked strings through an amp model with its own plate reverb. It then levels the lead against
 * the backing, scales the mix to a target RMS, and applies one limiter gain from the summed peaks
 * to both stems. Noise sources are seeded from fixed values, so a score renders identically every
 * run.
 */
#include "synth.h"

#include "dsp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace content::songs {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);

// Equal temperament with MIDI 69 at 440 Hz: pitch 57 gives 220 Hz, pitch 81 gives 880 Hz.
double MidiFrequency(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }

// Rounds to the nearest frame, and non-positive times give 0: 0.006 s is 264.6 frames, so 265.
std::size_t Frames(double seconds) {
  return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * kRate));
}

// ---------------------------------------------------------------------
// Guitars.

struct Pluck {
  double frequency = 110.0;
  float amplitude = 1.0f;
  float brightness = 0.6f;
  float decaySeconds = 2.0f;
  std::size_t start = 0;
  std::size_t stop = 0; // the string is damped from here
  bool bend = false;
};

// Whammy-like dip for held notes: after a moment the pitch sags and
// wobbles a little below the note, as a player working the bar would.
double BendRatio(double t) {
  // Flat for 0.25 s, then the dip deepens to full over 0.4 s. The 3.2 Hz raised cosine keeps the
  // ratio between 0.978 and 1, at most about 0.39 semitone flat.
  if (t < 0.25) return 1.0;
  const double depth = std::min(1.0, (t - 0.25) / 0.4);
  return 1.0 - 0.022 * depth * (0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * 3.2 * (t - 0.25)));
}

// Adds one plucked string to `bus`.
void RenderPluck(const Pluck& pluck, Noise& noise, std::vector<float>& bus) {
  if (pluck.start >= bus.size()) return;
  PluckedString string;
  string.Pluck(pluck.frequency, pluck.amplitude, pluck.brightness, pluck.decaySeconds, noise);
  const std::size_t release = Frames(0.006);
  const std::size_t end = std::min(bus.size(), pluck.stop + release);
  for (std::size_t n = pluck.start; n < end; ++n) {
    const double ratio = pluck.bend ? BendRatio(static_cast<double>(n - pluck.start) / kRate) : 1.0;
    float value = string.Tick(ratio);
    // After stop the string fades linearly over the 265-frame release, so halfway through it is at
    // about half level.
    if (n >= pluck.stop) value *= 1.0f - static_cast<float>(n - pluck.stop) / static_cast<float>(release);
    bus[n] += value;
  }
}

// Overdrive and a 4x12-style cabinet.
void AmpAndCabinet(std::vector<float>& bus, float drive, float presence) {
  OnePoleHighPass tighten(140.0f);
  Biquad low = Biquad::HighPass(85.0f, 0.7f);
  Biquad body = Biquad::Peak(120.0f, 0.9f, 3.0f);
  Biquad mids = Biquad::Peak(1800.0f, 1.0f, presence);
  Biquad cabinetA = Biquad::LowPass(4200.0f, 0.9f);
  Biquad cabinetB = Biquad::LowPass(6000.0f, 0.6f);
  // The bias makes the tanh clipper asymmetric; subtracting tanh(bias) maps silence back to zero.
  const float bias = 0.18f;
  const float offset = std::tanh(bias);
  for (float& sample : bus) {
    float x = tighten.Process(sample) * drive;
    x = std::tanh(x + bias) - offset;
    x = low.Process(x);
    x = body.Process(x);
    x = mids.Process(x);
    x = cabinetA.Process(x);
    sample = cabinetB.Process(x);
  }
}

std::vector<float> RenderLeadBus(const SongScore& score, std::size_t frames) {
  std::vector<float> bus(frames, 0.0f);
  // Seeded from a fixed value plus the note count, so the same score always gets the same pick
  // noise.
  Noise noise(0x5eed1u + static_cast<std::uint32_t>(score.lead.size()));
  for (const GuitarNote& note : score.lead) {
    const std::size_t start = FrameOfTick(score, note.tick);
    const std::size_t stop = FrameOfTick(score, note.tick + note.ringTicks);
    // Each string of a chord plays at 0.55, so three strings feed up to about 1.65 into the amp
    // instead of 3.
    const float perString = note.pitches.size() > 1 ? 0.55f : 1.0f;
    for (std::size_t k = 0; k < note.pitches.size(); ++k) {
      Pluck pluck;
      pluck.frequency = MidiFrequency(note.pitches[k]);
      // Hammer-ons are quieter (0.6) and darker (0.55 of the brightness).
      pluck.amplitude = perString * (note.hammerOn ? 0.6f : 1.0f);
      pluck.brightness = note.hammerOn ? score.brightness * 0.55f : score.brightness;
      // Sustains decay 2.5 times slower: with sustainSeconds 2.5 a held note decays over 6.25 s.
      pluck.decaySeconds = note.lengthTicks > 0 ? 2.5f * score.sustainSeconds : score.sustainSeconds;
      // Strings of a chord start 88 frames (2 ms) apart in pitches order; stop is kept past start
      // so every string sounds for at least one frame.
      pluck.start = start + k * Frames(0.002);
      pluck.stop = std::max(stop, pluck.start + 1);
      pluck.bend = note.bend;
      RenderPluck(pluck, noise, bus);
    }
  }
  // The lead gets 2.5 on the 1800 Hz peak, where the rhythm takes use 0.
  AmpAndCabinet(bus, score.drive, 2.5f);
  return bus;
}

// One take of the rhythm guitar; two takes, a little apart in time and
// tuning, are panned left and right.
std::vector<float> RenderRhythmTake(const SongScore& score, std::size_t frames, std::uint32_t seed, double detune,
                                    double delaySeconds) {
  std::vector<float> bus(frames, 0.0f);
  if (score.rhythm.empty()) return bus;
  Noise noise(seed);
  const std::size_t delay = Frames(delaySeconds);
  for (const ChordNote& strike : score.rhythm) {
    const std::size_t start = FrameOfTick(score, strike.tick) + delay;
    const std::size_t stop = FrameOfTick(score, strike.tick + strike.lengthTicks) + delay;
    for (std::size_t k = 0; k < strike.pitches.size(); ++k) {
      Pluck pluck;
      pluck.frequency = MidiFrequency(strike.pitches[k]) * detune;
      pluck.amplitude = 0.5f * strike.velocity;
      // Palm-muted chugs are darker, die in 0.12 s and strum in 44-frame steps; open chords strum
      // 265 frames apart.
      pluck.brightness = strike.muted ? 0.25f : 0.55f;
      pluck.decaySeconds = strike.muted ? 0.12f : 2.0f;
      pluck.start = start + k * Frames(strike.muted ? 0.001 : 0.006);
      pluck.stop = std::max(stop, pluck.start + 1);
      RenderPluck(pluck, noise, bus);
    }
  }
  AmpAndCabinet(bus, 5.0f, 0.0f);
  return bus;
}

// ---------------------------------------------------------------------
// Bass: saw and sub sine through a resonant low-pass that closes after the
// attack.

void RenderBass(const SongScore& score, std::vector<float>& bus) {
  // Each note gets a fresh oscillator, sub phase and filter, so overlapping notes add instead of
  // cutting each other off.
  for (const BassNote& note : score.bass) {
    const std::size_t start = FrameOfTick(score, note.tick);
    const std::size_t stop = FrameOfTick(score, note.tick + note.lengthTicks);
    const std::size_t release = Frames(0.03);
    const std::size_t end = std::min(bus.size(), stop + release);
    const double frequency = MidiFrequency(note.pitch);
    BlepSaw saw(frequency);
    double subPhase = 0.0;
    StateVariableFilter filter;
    for (std::size_t n = start; n < end; ++n) {
      const float t = static_cast<float>(n - start) / kRate;
      // The cutoff starts at 220 + 1100 × velocity Hz and closes with a 90 ms time constant: at
      // velocity 1 it is 1320 Hz, then about 625 Hz after 90 ms.
      const float cutoff = 220.0f + 1100.0f * note.velocity * std::exp(-t / 0.09f);
      filter.SetCutoff(cutoff, 0.35f);
      const float raw = 0.55f * saw.Next() + 0.6f * static_cast<float>(std::sin(subPhase));
      subPhase += 2.0 * 3.14159265358979 * frequency / kRate;
      // A 3 ms attack, then the level sinks from 1 toward 0.72 with a 150 ms time constant; after
      // stop comes a 30 ms linear release.
      float envelope = std::min(1.0f, t / 0.003f) * (0.72f + 0.28f * std::exp(-t / 0.15f));
      if (n >= stop) envelope *= 1.0f - static_cast<float>(n - stop) / static_cast<float>(release);
      bus[n] += note.velocity * envelope * filter.LowPass(raw);
    }
  }
}

// ---------------------------------------------------------------------
// Pads: detuned saws, slow attack, gentle low-pass; one saw per side.

void RenderPads(const SongScore& score, std::vector<float>& left, std::vector<float>& right) {
  // Chords sum into private buffers, then one low-pass per side runs over the whole track, so
  // filter state carries from chord to chord.
  std::vector<float> padLeft(left.size(), 0.0f), padRight(right.size(), 0.0f);
  for (const ChordNote& chord : score.pads) {
    const std::size_t start = FrameOfTick(score, chord.tick);
    const std::size_t stop = FrameOfTick(score, chord.tick + chord.lengthTicks);
    const std::size_t release = Frames(0.35);
    const std::size_t end = std::min(left.size(), stop + release);
    // Dividing by the pitch count keeps big chords no louder than single notes: four pitches at
    // velocity 1 give 0.04 per saw.
    const float level = 0.16f * chord.velocity / static_cast<float>(std::max<std::size_t>(1, chord.pitches.size()));
    for (int pitch : chord.pitches) {
      // The two sides are detuned 0.35% down and up, about 6 cents each.
      BlepSaw sawLeft(MidiFrequency(pitch) * 0.9965), sawRight(MidiFrequency(pitch) * 1.0035);
      for (std::size_t n = start; n < end; ++n) {
        const float t = static_cast<float>(n - start) / kRate;
        float envelope = std::min(1.0f, t / 0.25f);
        if (n >= stop) envelope *= 1.0f - static_cast<float>(n - stop) / static_cast<float>(release);
        padLeft[n] += level * envelope * sawLeft.Next();
        padRight[n] += level * envelope * sawRight.Next();
      }
    }
  }
  Biquad lowLeft = Biquad::LowPass(1400.0f, 0.7f), lowRight = Biquad::LowPass(1400.0f, 0.7f);
  for (std::size_t n = 0; n < left.size(); ++n) {
    left[n] += lowLeft.Process(padLeft[n]);
    right[n] += lowRight.Process(padRight[n]);
  }
}

// ---------------------------------------------------------------------
// Drums: every piece pre-rendered in three variants, then placed.

struct DrumKit {
  // samples[drum][variant] holds three slightly detuned takes of each piece; pan and gain are
  // indexed by Drum.
  std::array<std::array<std::vector<float>, 3>, static_cast<std::size_t>(Drum::Count)> samples;
  std::array<float, static_cast<std::size_t>(Drum::Count)> pan{}; // -1 left .. 1 right
  std::array<float, static_cast<std::size_t>(Drum::Count)> gain{};
};

std::vector<float> MakeDrum(Drum drum, int variant) {
  // Seeded from drum and variant, so each take repeats across runs and the three variants differ;
  // variants 0, 1, 2 are tuned 0.992, 1.0, 1.008.
  Noise noise(0xd0d0u + static_cast<std::uint32_t>(drum) * 97u + static_cast<std::uint32_t>(variant) * 13u);
  const float detune = 1.0f + 0.008f * static_cast<float>(variant - 1);
  auto seconds = [](Drum d) {
    switch (d) {
      case Drum::Kick:
        return 0.45;
      case Drum::Snare:
        return 0.4;
      case Drum::ClosedHat:
        return 0.1;
      case Drum::OpenHat:
        return 0.6;
      case Drum::Ride:
        return 1.4;
      case Drum::Crash:
        return 2.4;
      default:
        return 0.6;
    }
  };
  std::vector<float> out(Frames(seconds(drum)));
  double phase = 0.0;
  // Both filters are built for every drum; hiss is read by snare, hats and cymbals, ring only by
  // ride and crash.
  Biquad hiss = Biquad::HighPass(drum == Drum::Snare ? 1500.0f : drum == Drum::Crash ? 3500.0f : 7000.0f, 0.7f);
  Biquad ring = Biquad::BandPass(drum == Drum::Ride ? 5200.0f : 4300.0f, 3.0f);
  for (std::size_t n = 0; n < out.size(); ++n) {
    const float t = static_cast<float>(n) / kRate;
    float value = 0.0f;
    switch (drum) {
      case Drum::Kick: {
        // Pitch sweeps from 168 Hz toward 48 Hz with a 30 ms time constant; tanh rounds the body
        // and a 2 ms noise burst adds the click.
        const double f = (48.0 + 120.0 * std::exp(-t / 0.03)) * detune;
        phase += 2.0 * 3.14159265358979 * f / kRate;
        value = std::tanh(1.6f * static_cast<float>(std::sin(phase)) * std::exp(-t / 0.2f)) +
                0.35f * noise.Next() * std::exp(-t / 0.002f);
        break;
      }
      case Drum::Snare: {
        phase += 2.0 * 3.14159265358979 * 190.0 * detune / kRate;
        value = 0.55f * static_cast<float>(std::sin(phase)) * std::exp(-t / 0.05f) +
                0.9f * hiss.Process(noise.Next()) * std::exp(-t / 0.12f);
        break;
      }
      case Drum::ClosedHat:
        value = 0.7f * hiss.Process(noise.Next()) * std::exp(-t / 0.02f);
        break;
      case Drum::OpenHat:
        value = 0.55f * hiss.Process(noise.Next()) * std::exp(-t / 0.17f);
        break;
      case Drum::Ride: {
        const float hissy = hiss.Process(noise.Next());
        value = 0.1f * hissy * std::exp(-t / 0.12f) + 0.6f * ring.Process(hissy) * std::exp(-t / 0.5f);
        break;
      }
      case Drum::Crash: {
        const float hissy = hiss.Process(noise.Next());
        value = 0.5f * hissy * std::exp(-t / 0.45f) * std::min(1.0f, t / 0.002f) +
                0.3f * ring.Process(hissy) * std::exp(-t / 0.8f);
        break;
      }
      case Drum::TomHigh:
      case Drum::TomLow: {
        const double base = (drum == Drum::TomHigh ? 165.0 : 105.0) * detune;
        // Toms start at 1.5 times their base and fall to it with a 40 ms time constant: the high
        // tom goes from 247.5 to 165 Hz.
        phase += 2.0 * 3.14159265358979 * base * (1.0 + 0.5 * std::exp(-t / 0.04)) / kRate;
        value = 0.9f * static_cast<float>(std::sin(phase)) * std::exp(-t / 0.22f) +
                0.15f * noise.Next() * std::exp(-t / 0.01f);
        break;
      }
      case Drum::Count:
        break;
    }
    out[n] = value;
  }
  return out;
}

// Renders all eight pieces in three variants each, then sets pan and gain; a pan of -0.4 puts the
// crash left of centre.
DrumKit MakeKit() {
  DrumKit kit;
  for (std::size_t d = 0; d < static_cast<std::size_t>(Drum::Count); ++d) {
    for (int v = 0; v < 3; ++v) kit.samples[d][static_cast<std::size_t>(v)] = MakeDrum(static_cast<Drum>(d), v);
  }
  auto set = [&](Drum drum, float pan, float gain) {
    kit.pan[static_cast<std::size_t>(drum)] = pan;
    kit.gain[static_cast<std::size_t>(drum)] = gain;
  };
  set(Drum::Kick, 0.0f, 1.0f);
  set(Drum::Snare, 0.05f, 0.8f);
  set(Drum::ClosedHat, 0.35f, 0.35f);
  set(Drum::OpenHat, 0.35f, 0.3f);
  set(Drum::Ride, 0.45f, 0.35f);
  set(Drum::Crash, -0.4f, 0.45f);
  set(Drum::TomHigh, -0.25f, 0.7f);
  set(Drum::TomLow, 0.3f, 0.75f);
  return kit;
}

void RenderDrums(const SongScore& score, std::vector<float>& left, std::vector<float>& right,
                 std::vector<float>& reverbSend) {
  const DrumKit kit = MakeKit();
  std::size_t count = 0;
  for (const DrumHit& hit : score.drums) {
    const std::size_t d = static_cast<std::size_t>(hit.drum);
    // Variants rotate across all hits in score order, not per drum: kick, snare, kick use variants
    // 0, 1, 2.
    const std::vector<float>& sample = kit.samples[d][count++ % 3];
    const std::size_t start = FrameOfTick(score, hit.tick);
    const float gain = kit.gain[d] * hit.velocity;
    // Equal-power pan: pan 0 gives 0.707 on both sides; the hat's 0.35 gives 0.570 left and 0.822
    // right.
    const float panLeft = std::sqrt(0.5f * (1.0f - kit.pan[d]));
    const float panRight = std::sqrt(0.5f * (1.0f + kit.pan[d]));
    // Snare and toms send 0.35 into the room reverb; every other piece sends 0.1.
    const float send = hit.drum == Drum::Snare || hit.drum == Drum::TomHigh || hit.drum == Drum::TomLow ? 0.35f : 0.1f;
    for (std::size_t n = 0; n < sample.size() && start + n < left.size(); ++n) {
      const float value = gain * sample[n];
      left[start + n] += panLeft * value;
      right[start + n] += panRight * value;
      reverbSend[start + n] += send * value;
    }
  }
}

// Loudness of the mixed stems (about -17 dBFS RMS) and the ceiling the
// limiter holds their sum under, leaving room for the encoder.
constexpr double kTargetRms = 0.14;
constexpr float kCeiling = 0.84f;

// Look-ahead peak limiter gain, per frame: block peaks of 64 frames, a gain
// that is at most ceiling / peak over this block and the next two, released
// over about 80 ms and interpolated linearly inside each block. Within a
// block both ends of the interpolation are at most ceiling / peak, so no
// limited frame passes the ceiling.
std::vector<float> LimiterGain(const std::vector<float>& peak, float ceiling) {
  // With ceiling 0.84, a block peak of 1.2 in block 10 sets target 0.7 for blocks 8, 9 and 10, so
  // the gain is down before the peak arrives. Release closes about 1.8% of the gap to 1 per
  // 64-frame block.
  constexpr std::size_t kBlock = 64;
  const std::size_t blocks = (peak.size() + kBlock - 1) / kBlock;
  std::vector<float> blockPeak(blocks, 0.0f);
  for (std::size_t n = 0; n < peak.size(); ++n) blockPeak[n / kBlock] = std::max(blockPeak[n / kBlock], peak[n]);
  std::vector<float> target(blocks, 1.0f);
  for (std::size_t b = 0; b < blocks; ++b) {
    float worst = 0.0f;
    for (std::size_t k = b; k < std::min(blocks, b + 3); ++k) worst = std::max(worst, blockPeak[k]);
    target[b] = worst > ceiling ? ceiling / worst : 1.0f;
  }
  const float release = 1.0f - std::exp(-static_cast<float>(kBlock) / (0.08f * kRate));
  std::vector<float> blockGain(blocks, 1.0f);
  float g = 1.0f;
  for (std::size_t b = 0; b < blocks; ++b) {
    // The gain drops to a lower target at once and only rises by the release step.
    g = std::min(target[b], g + (1.0f - g) * release);
    blockGain[b] = g;
  }
  std::vector<float> gain(peak.size(), 1.0f);
  for (std::size_t n = 0; n < peak.size(); ++n) {
    const std::size_t b = n / kBlock;
    // Block b ramps from block b-1's gain to its own, reaching it on its last frame; block 0
    // starts at its own gain.
    const float from = b > 0 ? blockGain[b - 1] : blockGain[b];
    const float t = static_cast<float>(n % kBlock + 1) / static_cast<float>(kBlock);
    gain[n] = std::min(from + (blockGain[b] - from) * t, peak[n] > ceiling ? ceiling / peak[n] : 1.0f);
  }
  return gain;
}

float RmsOf(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

} // namespace

std::size_t FrameOfTick(const SongScore& score, int tick) { return Frames(score.tempo.Seconds(tick)); }

Stems RenderStems(const SongScore& score, double maxSeconds) {
  double seconds = score.LengthSeconds();
  if (maxSeconds > 0.0) seconds = std::min(seconds, maxSeconds);
  Stems stems;
  stems.frames = Frames(seconds);
  const std::size_t frames = stems.frames;

  // send feeds the room reverb: the drum sends here, plus 3% of both rhythm takes below.
  std::vector<float> left(frames, 0.0f), right(frames, 0.0f), send(frames, 0.0f);
  RenderDrums(score, left, right, send);
  std::vector<float> bass(frames, 0.0f);
  RenderBass(score, bass);
  // The takes differ in seed, tuning (1.0023, about 4 cents sharp) and a 7 ms delay; each sits at
  // 0.22 on its own side with 0.06 on the other.
  const std::vector<float> rhythmLeft = RenderRhythmTake(score, frames, 0xa11u, 1.0, 0.0);
  const std::vector<float> rhythmRight = RenderRhythmTake(score, frames, 0xb22u, 1.0023, 0.007);
  RenderPads(score, left, right);
  for (std::size_t n = 0; n < frames; ++n) {
    left[n] += 0.55f * bass[n] + 0.22f * rhythmLeft[n] + 0.06f * rhythmRight[n];
    right[n] += 0.55f * bass[n] + 0.06f * rhythmLeft[n] + 0.22f * rhythmRight[n];
    send[n] += 0.03f * (rhythmLeft[n] + rhythmRight[n]);
  }
  Reverb room(0.78f, 0.35f);
  for (std::size_t n = 0; n < frames; ++n) {
    float wetLeft, wetRight;
    room.Process(send[n], wetLeft, wetRight);
    left[n] += 0.25f * wetLeft;
    right[n] += 0.25f * wetRight;
  }

  std::vector<float> lead = RenderLeadBus(score, frames);
  Reverb plate(0.7f, 0.45f);
  for (std::size_t n = 0; n < frames; ++n) {
    float wetLeft, wetRight;
    plate.Process(lead[n], wetLeft, wetRight);
    lead[n] += 0.08f * (wetLeft + wetRight);
  }

  // Level the lead against the backing, bring the mix to a common loudness,
  // then limit both stems with one gain curve taken from their sum, so that
  // the stems together never pass full scale and muting the lead leaves the
  // backing exactly as it was.
  std::vector<float> backingMono(frames);
  for (std::size_t n = 0; n < frames; ++n) backingMono[n] = 0.5f * (left[n] + right[n]);
  const float backingRms = RmsOf(backingMono);
  const float leadRms = RmsOf(lead);
  // Sets the lead's RMS to 1.15 × leadGain × backing RMS: backing 0.1, lead 0.05, leadGain 1 gives
  // 2.3. If either is silent, the lead stays as rendered.
  const float leadLevel = leadRms > 0.0f && backingRms > 0.0f ? 1.15f * score.leadGain * backingRms / leadRms : 1.0f;
  std::vector<float> sumPeak(frames);
  double sumSquares = 0.0;
  for (std::size_t n = 0; n < frames; ++n) {
    lead[n] *= leadLevel;
    const float l = left[n] + lead[n], r = right[n] + lead[n];
    sumSquares += 0.5 * (static_cast<double>(l) * l + static_cast<double>(r) * r);
    // The peak covers both sums and each stem alone, so the backing or lead played solo stays
    // under the ceiling too.
    sumPeak[n] = std::max({std::fabs(l), std::fabs(r), std::fabs(left[n]), std::fabs(right[n]), std::fabs(lead[n])});
  }
  const double mixRms = frames > 0 ? std::sqrt(sumSquares / static_cast<double>(frames)) : 0.0;
  // Scales the mix to kTargetRms, e.g. an RMS of 0.07 gives 2. Peaks are scaled first, so the
  // limiter sees the final levels.
  const float loudness = mixRms > 0.0 ? static_cast<float>(kTargetRms / mixRms) : 1.0f;
  for (float& p : sumPeak) p *= loudness;
  const std::vector<float> gain = LimiterGain(sumPeak, kCeiling);
  stems.backing.resize(2 * frames);
  stems.lead.resize(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    const float g = loudness * gain[n];
    stems.backing[2 * n] = g * left[n];
    stems.backing[2 * n + 1] = g * right[n];
    stems.lead[n] = g * lead[n];
  }
  return stems;
}

// Adds the mono lead to both sides of the backing.
std::vector<float> RenderMix(const SongScore& score) {
  const Stems stems = RenderStems(score);
  std::vector<float> mix(stems.backing);
  for (std::size_t n = 0; n < stems.frames; ++n) {
    mix[2 * n] += stems.lead[n];
    mix[2 * n + 1] += stems.lead[n];
  }
  return mix;
}

std::vector<float> RenderLoop(const SongScore& score) {
  const std::vector<float> mix = RenderMix(score);
  // The loop ends at endTick; later samples fold onto the start modulo twice the loop frames,
  // which keeps left and right in step because that size is even.
  const std::size_t loopFrames = FrameOfTick(score, score.endTick);
  std::vector<float> loop(2 * loopFrames, 0.0f);
  for (std::size_t i = 0; i < mix.size(); ++i) loop[i % loop.size()] += mix[i];
  float peak = 1e-6f;
  for (float s : loop) peak = std::max(peak, std::fabs(s));
  // If folding pushed any sample past 0.84, the whole loop is scaled so its peak is exactly 0.84.
  if (peak > 0.84f) {
    for (float& s : loop) s *= 0.84f / peak;
  }
  return loop;
}

} // namespace content::songs
