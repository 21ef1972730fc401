/*
 * Renders one playing sound into the mixer's interleaved stereo block, resampling it to the
 * playback step with a Kaiser-windowed sinc kernel. Start and Seek only record where to begin; the
 * next Render calls Restart, which restarts the source cursor and any pitch shifter and primes the
 * window with silent history. Each block then either reads an in-memory sound directly
 * (RenderDirect) or fills the window from the cursor or shifter, resamples it into scratch_ and
 * adds it with a volume ramp (AddToMix). A direct block leaves the window out of date, so the next
 * resampled block rebuilds it first. played_ counts window frames consumed, which is also the
 * source index of the frame being heard.
 */
#include "audio/engine/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace audio::engine {
namespace {

constexpr std::size_t kTaps = kSincHistory + 1 + kSincAhead;
// Most frames one block can need: kMaxBlockFrames output frames at the largest step, plus the
// kernel span, plus two for rounding of the fraction.
constexpr std::size_t kWindowFrames = static_cast<std::size_t>(kMaxBlockFrames * kMaxStep) + kTaps + 2;
// Fractions of a frame are rounded to 1/kPhases. The table has kPhases + 1 rows, so a fraction
// that rounds up to 1.0 still has a row.
constexpr int kPhases = 2048;
constexpr double kCutoff = 0.9;
constexpr double kKaiserBeta = 7.0;

// Power series for I0: each term is the previous one times (x/2k)^2, so term k is ((x/2)^k /
// k!)^2. I0(0) is 1.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// kernel[phase][tap]: weight of frame (current - kSincHistory + tap) for an
// output kPhases-ths of a frame after the current one; each phase sums to 1.
// stereo[phase] holds each weight twice, in the window's left/right order,
// so that a stereo frame is one straight run of multiply-adds.
struct SincTable {
  std::vector<float> kernel;
  std::vector<float> stereo;
  SincTable() : kernel((kPhases + 1) * kTaps), stereo((kPhases + 1) * kTaps * 2) {
    const double half = static_cast<double>(kTaps) / 2.0;
    for (int phase = 0; phase <= kPhases; ++phase) {
      double t = static_cast<double>(phase) / kPhases;
      double weights[kTaps];
      double sum = 0;
      for (std::size_t tap = 0; tap < kTaps; ++tap) {
        // Distance of the tap from the output point; at t = 0, tap kSincHistory sits at x = 0.
        double x = static_cast<double>(tap) - static_cast<double>(kSincHistory) - t;
        double arg = kCutoff * x * std::numbers::pi;
        // At x = 0, sin(kCutoff·π·x)/(π·x) tends to kCutoff, so the division is skipped there.
        double sinc = x == 0.0 ? kCutoff : std::sin(arg) / (std::numbers::pi * x);
        // The Kaiser window spans half-width kTaps/2 and is zero at or beyond it.
        double r = x / half;
        double window =
            std::fabs(r) >= 1.0 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / BesselI0(kKaiserBeta);
        weights[tap] = sinc * window;
        // Each row is divided by its own sum so the weights add to 1, keeping a constant signal at
        // the same level for every phase.
        sum += weights[tap];
      }
      for (std::size_t tap = 0; tap < kTaps; ++tap) {
        const float weight = static_cast<float>(weights[tap] / sum);
        const std::size_t at = static_cast<std::size_t>(phase) * kTaps + tap;
        kernel[at] = weight;
        stereo[2 * at] = stereo[2 * at + 1] = weight;
      }
    }
  }
};

// Built on first call; a function-local static is initialised once, even with several threads.
const SincTable& Table() {
  static const SincTable table;
  return table;
}

// The kernel row for a fraction t (0..1) of a frame; `width` floats a row.
inline const float* Kernel(const float* table, double t, std::size_t width) {
  // Rounds to the nearest phase; for example, t = 0.25 gives row 512.
  return table + static_cast<std::size_t>(t * kPhases + 0.5) * width;
}

// The interpolation loops. The position moves by `step` per frame; the taps
// are summed in interleaved partial sums (4 for mono, 8 for stereo: left and
// right alternate in them as in the window), which map onto vector
// registers. The same loops are also built for AVX2 and picked when the
// processor has it; the order of every sum is the same, so is the output.
#if defined(__x86_64__) && defined(__GNUC__)
#define STRUMVALE_RESAMPLER_AVX2 1
#define STRUMVALE_INLINE inline __attribute__((always_inline))
#else
#define STRUMVALE_INLINE inline
#endif

// Output i is read at window position frac + i·step. Window frame k is tap 0, so the frame being
// heard for it is k + kSincHistory.
STRUMVALE_INLINE void InterpolateMonoLoop(float* out, const float* w, std::size_t frames, double frac, double step) {
  const float* table = Table().kernel.data();
  double p = frac;
  for (std::size_t i = 0; i < frames; ++i, p += step) {
    const auto k = static_cast<std::size_t>(p);
    const float* kernel = Kernel(table, p - static_cast<double>(k), kTaps);
    const float* x = w + k;
    float acc[4] = {};
    // Walks the row four taps at a time, so kTaps must be a multiple of 4 (and 2·kTaps a multiple
    // of 8 in the stereo loop).
    for (std::size_t tap = 0; tap < kTaps; tap += 4) {
      for (std::size_t j = 0; j < 4; ++j) acc[j] += x[tap + j] * kernel[tap + j];
    }
    out[i] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  }
}

STRUMVALE_INLINE void InterpolateStereoLoop(float* out, const float* w, std::size_t frames, double frac, double step) {
  const float* table = Table().stereo.data();
  double p = frac;
  for (std::size_t i = 0; i < frames; ++i, p += step) {
    const auto k = static_cast<std::size_t>(p);
    const float* kernel = Kernel(table, p - static_cast<double>(k), 2 * kTaps);
    const float* x = w + 2 * k;
    float acc[8] = {};
    for (std::size_t m = 0; m < 2 * kTaps; m += 8) {
      for (std::size_t j = 0; j < 8; ++j) acc[j] += x[m + j] * kernel[m + j];
    }
    // The window alternates left and right, and 8 is even, so the even partial sums are left and
    // the odd ones are right.
    out[2 * i] = (acc[0] + acc[2]) + (acc[4] + acc[6]);
    out[2 * i + 1] = (acc[1] + acc[3]) + (acc[5] + acc[7]);
  }
}

using InterpolateFn = void (*)(float*, const float*, std::size_t, double, double);

void InterpolateMonoBase(float* out, const float* w, std::size_t frames, double frac, double step) {
  InterpolateMonoLoop(out, w, frames, frac, step);
}
void InterpolateStereoBase(float* out, const float* w, std::size_t frames, double frac, double step) {
  InterpolateStereoLoop(out, w, frames, frac, step);
}

#ifdef STRUMVALE_RESAMPLER_AVX2
// The same loop body, inlined and compiled with AVX2 enabled; it is only called when the check
// below succeeds.
__attribute__((target("avx2"))) void InterpolateMonoAvx2(float* out, const float* w, std::size_t frames, double frac,
                                                         double step) {
  InterpolateMonoLoop(out, w, frames, frac, step);
}
__attribute__((target("avx2"))) void InterpolateStereoAvx2(float* out, const float* w, std::size_t frames, double frac,
                                                           double step) {
  InterpolateStereoLoop(out, w, frames, frac, step);
}
#endif

struct Interpolators {
  InterpolateFn mono = InterpolateMonoBase;
  InterpolateFn stereo = InterpolateStereoBase;
  Interpolators() {
#ifdef STRUMVALE_RESAMPLER_AVX2
    // The processor is checked once, on the first Interpolate() call.
    if (__builtin_cpu_supports("avx2")) {
      mono = InterpolateMonoAvx2;
      stereo = InterpolateStereoAvx2;
    }
#endif
  }
};

const Interpolators& Interpolate() {
  static const Interpolators interpolators;
  return interpolators;
}

} // namespace

// Builds the kernel table and picks the interpolators ahead of time, so the first resampled block
// does not pay for it.
void PrepareResampler() {
  Table();
  Interpolate();
}

// The window holds up to kWindowFrames interleaved frames of at most two channels; scratch_ holds
// one stereo block.
Voice::Voice() {
  window_.resize(kWindowFrames * 2);
  scratch_.resize(kMaxBlockFrames * 2);
}

// Only records the request. The cursor and shifter restart on the next Render, on the mixer's
// side.
void Voice::Start(Sound* sound, bool loop, std::uint64_t frame, PitchShifter* shifter, std::uint32_t streamRequest) {
  sound_ = sound;
  streamRequest_ = streamRequest;
  shifter_ = shifter;
  loop_ = loop;
  channels_ = sound->Format().channels;
  length_ = sound->Format().lengthFrames;
  origin_ = frame;
  played_ = 0;
  finished_ = false;
  restartPending_ = true;
  shifterChanged_ = false;
  gainSet_ = false;
}

// Keeps the sound, loop flag and shifter; the restart is deferred to the next Render, as in Start.
void Voice::Seek(std::uint64_t frame, std::uint32_t streamRequest) {
  streamRequest_ = streamRequest;
  origin_ = frame;
  played_ = 0;
  finished_ = false;
  restartPending_ = true;
}

// A changed effect makes the next Render restart from the frame being heard.
void Voice::SetShifter(PitchShifter* shifter) {
  if (shifter == shifter_) return;
  shifter_ = shifter;
  shifterChanged_ = true;
}

// With sound_ null, Render returns at once.
void Voice::Stop() {
  sound_ = nullptr;
  shifter_ = nullptr;
  restartPending_ = false;
}

// For example, with length 1000, origin 900 and played 250, this is 150 when looping and 1000
// otherwise.
std::uint64_t Voice::Position() const {
  std::uint64_t position = origin_ + played_;
  if (loop_ && length_ > 0) return position % length_;
  return std::min(position, length_);
}

void Voice::Restart() {
  if (shifterChanged_ && !restartPending_) {
    // The old effect held frames that were read but not yet heard: continue
    // from the frame being heard.
    origin_ = Position();
    played_ = 0;
    streamRequest_ = 0;
  }
  std::uint64_t start = origin_;
  // A start past the end wraps when looping (2500 of 1000 becomes 500). Otherwise it is held at
  // the end, so the voice plays nothing and finishes.
  if (length_ > 0 && start >= length_) start = loop_ ? start % length_ : length_;
  origin_ = start;
  played_ = 0;
  pulled_ = 0;
  // UINT64_MAX means the source has not yet run short.
  endAt_ = UINT64_MAX;
  frac_ = 0.0;
  cursor_.Start(sound_, loop_, start, streamRequest_);
  streamRequest_ = 0;
  // Clears the frames the effect holds from before, so they are not heard after the jump.
  if (shifter_) shifter_->Reset(channels_, sound_->Format().sampleRate);
  // Silence before the first frame.
  std::fill(window_.begin(),
            window_.begin() + static_cast<std::ptrdiff_t>(kSincHistory * static_cast<std::size_t>(channels_)), 0.0f);
  // Only the silent history is in the window, so the first output frame's earlier taps read zeros.
  windowFrames_ = kSincHistory;
  restartPending_ = false;
  shifterChanged_ = false;
  windowStale_ = false;
}

std::size_t Voice::PullSource(float* out, std::size_t frames, const VoiceParams& params) {
  if (shifter_) return shifter_->Pull(cursor_, params.pitch, out, frames);
  return cursor_.Read(out, frames);
}

// pulled_ counts frames appended after the initial history, including padding. Once the source
// returns fewer than asked, endAt_ marks where its data ended, and later calls pad with silence
// without reading again.
void Voice::FillWindow(std::size_t needed, const VoiceParams& params) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  needed = std::min(needed, kWindowFrames);
  while (windowFrames_ < needed) {
    std::size_t want = needed - windowFrames_;
    float* dst = window_.data() + windowFrames_ * channels;
    std::size_t got = 0;
    if (endAt_ == UINT64_MAX) {
      got = PullSource(dst, want, params);
      if (got < want) endAt_ = pulled_ + got;
    }
    std::fill(dst + got * channels, dst + want * channels, 0.0f);
    pulled_ += want;
    windowFrames_ += want;
  }
}

void Voice::Resample(float* out, std::size_t frames, double step) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  const float* w = window_.data();
  // At rate 1 on a whole frame, the frames being heard are copied straight from the window.
  if (step == 1.0 && frac_ == 0.0) {
    std::memcpy(out, w + kSincHistory * channels, frames * channels * sizeof(float));
  } else if (channels == 1) {
    Interpolate().mono(out, w, frames, frac_, step);
  } else {
    Interpolate().stereo(out, w, frames, frac_, step);
  }
  // frac_ carries the part-frame position into the next block. For example, frac 0.5, 441 frames
  // and step 1.5 advance 662.0, so 662 frames are dropped and frac_ becomes 0.
  double advance = frac_ + static_cast<double>(frames) * step;
  std::size_t consumed = static_cast<std::size_t>(advance);
  frac_ = advance - static_cast<double>(consumed);
  // Never drops more frames than the window holds.
  consumed = std::min(consumed, windowFrames_);
  std::memmove(window_.data(), window_.data() + consumed * channels,
               (windowFrames_ - consumed) * channels * sizeof(float));
  windowFrames_ -= consumed;
  played_ += consumed;
}

void Voice::AddToMix(float* mix, const float* voice, std::size_t frames, float volume) {
  // A voice's first block starts at the requested volume, with no ramp up from zero.
  if (!gainSet_) {
    gain_ = volume;
    gainSet_ = true;
  }
  std::size_t i = 0;
  if (gain_ != volume) {
    // A change moves linearly towards the new volume over kVolumeRampFrames. If the block is
    // shorter, the next block starts from the gain reached and ramps over the full length again.
    std::size_t ramp = std::min(frames, kVolumeRampFrames);
    float start = gain_;
    float delta = (volume - start) / static_cast<float>(kVolumeRampFrames);
    for (; i < ramp; ++i) {
      float g = start + delta * static_cast<float>(i + 1);
      // Mono is written to both sides.
      if (channels_ == 1) {
        mix[2 * i] += voice[i] * g;
        mix[2 * i + 1] += voice[i] * g;
      } else {
        mix[2 * i] += voice[2 * i] * g;
        mix[2 * i + 1] += voice[2 * i + 1] * g;
      }
    }
    gain_ = ramp == kVolumeRampFrames ? volume : start + delta * static_cast<float>(ramp);
  }
  const float g = gain_;
  // Steady at zero gain, the rest of the block would add nothing.
  if (g == 0.0f && gain_ == volume) return;
  if (channels_ == 1) {
    for (; i < frames; ++i) {
      float s = voice[i] * g;
      mix[2 * i] += s;
      mix[2 * i + 1] += s;
    }
  } else {
    for (; i < frames; ++i) {
      mix[2 * i] += voice[2 * i] * g;
      mix[2 * i + 1] += voice[2 * i + 1] * g;
    }
  }
}

bool Voice::CanRenderDirect(double step, float volume) const {
  // The direct path needs every sample in memory, no effect, rate 1, a whole-frame position and a
  // steady gain.
  return !shifter_ && !sound_->IsStream() && step == 1.0 && frac_ == 0.0 && (!gainSet_ || gain_ == volume) &&
         length_ > 0 && sound_->Samples().size() >= length_ * static_cast<std::uint64_t>(channels_);
}

void Voice::RenderDirect(float* mix, std::size_t frames, float volume) {
  // What the window would hold: the sound's frames from the one being heard,
  // wrapping when it loops, silence past the end when it does not.
  const std::size_t channels = static_cast<std::size_t>(channels_);
  const float* data = sound_->Samples().data();
  std::uint64_t heard = origin_ + played_;
  std::size_t done = 0;
  while (done < frames) {
    // Wraps when looping. Without looping, frames at or past the end come from a zeroed scratch_
    // as silence.
    if (loop_) heard %= length_;
    std::size_t n = frames - done;
    const float* source = scratch_.data();
    if (heard < length_) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - heard));
      source = data + heard * channels;
    } else {
      std::fill(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(n * channels), 0.0f);
    }
    AddToMix(mix + 2 * done, source, n, volume);
    done += n;
    heard += n;
  }
  played_ += frames;
  // The window was not advanced, so the next resampled block must rebuild it.
  windowStale_ = true;
  if (!loop_ && origin_ + played_ >= length_) finished_ = true;
}

// Reads samples straight from memory, so it only holds for in-memory sounds such as those that
// passed CanRenderDirect.
void Voice::RebuildWindow() {
  // The history the resampler would have kept: the frames heard last, with
  // silence before the start of play and past the end of the sound.
  const std::size_t channels = static_cast<std::size_t>(channels_);
  const float* data = sound_->Samples().data();
  for (std::size_t j = 0; j < kSincHistory; ++j) {
    float* frame = window_.data() + j * channels;
    std::fill(frame, frame + channels, 0.0f);
    // History taps before the start of play stay silent.
    if (played_ + j < kSincHistory) continue;
    std::uint64_t index = origin_ + played_ + j - kSincHistory;
    if (loop_) index %= length_;
    if (index < length_) std::copy(data + index * channels, data + (index + 1) * channels, frame);
  }
  windowFrames_ = kSincHistory;
  std::uint64_t next = origin_ + played_;
  if (loop_) next %= length_;
  cursor_.Start(sound_, loop_, std::min(next, length_));
  // Matches pulled_ to played_, so the window restarts as if it had just been consumed up to here
  // and endAt_ compares on the same count.
  pulled_ = played_;
  endAt_ = UINT64_MAX;
  windowStale_ = false;
}

void Voice::Render(float* mix, std::size_t frames, const VoiceParams& params) {
  if (!sound_ || finished_) return;
  // Restarts even while paused, so a play or seek takes effect before the pause check.
  if (restartPending_ || shifterChanged_) Restart();
  if (params.paused || frames == 0) return;
  frames = std::min(frames, kMaxBlockFrames);
  // Clamping keeps each block within the window's capacity.
  const double step = std::clamp(params.step, 1e-6, kMaxStep);
  if (CanRenderDirect(step, params.volume)) {
    RenderDirect(mix, frames, params.volume);
    return;
  }
  if (windowStale_) RebuildWindow();
  // Covers the farthest position read in the block, plus the kernel span and one frame of
  // rounding. For example, frac 0, 441 frames and step 1 need 442 + kTaps.
  std::size_t needed = static_cast<std::size_t>(frac_ + static_cast<double>(frames) * step) + kTaps + 1;
  FillWindow(needed, params);
  Resample(scratch_.data(), frames, step);
  AddToMix(mix, scratch_.data(), frames, params.volume);
  // played_ is the source index of the frame being heard, so the voice ends once that passes the
  // last real frame.
  if (played_ >= endAt_) finished_ = true;
}

} // namespace audio::engine
