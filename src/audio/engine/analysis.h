#pragma once
// Measurements of rendered audio, used by the audio-test command and the
// tests: level and pitch of a stretch of one channel.

#include <cstddef>
#include <span>
#include <vector>

namespace audio::engine {

// Takes one channel out of interleaved frames.
std::vector<float> ExtractChannel(std::span<const float> interleaved, int channels, int channel);

float Rms(std::span<const float> samples);
float Peak(std::span<const float> samples);

// Frequency from rising zero crossings, interpolated between samples; 0 when
// there are fewer than two. Precise for a clean tone.
double ZeroCrossingFrequency(std::span<const float> samples, int sampleRate);

// The strongest frequency (Hann-windowed FFT over the largest power of two
// that fits, peak refined by parabolic interpolation); 0 for silence.
double DominantFrequency(std::span<const float> samples, int sampleRate);

} // namespace audio::engine
