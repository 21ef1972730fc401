#pragma once
// Skeletal animation files (.tsa): per sampled frame, the transform of every
// tag and every bone of a skinned character, matched to a .tsm by name.

#include "formats/tsm.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

struct TsaFile {
  std::string version = "V1.0";
  float scale = 1.0f; // the export scale (players use the skinned mesh's)
  // Sum over the exported ranges of (last − first + 1); a range given
  // backwards contributes a negative amount, so the stored u32 is signed.
  std::int32_t frameTotal = 0;
  std::uint32_t compression = 0; // percentage of frames dropped, 0 … 90
  std::vector<std::string> tagNames;
  // The frame number of each sample; sampleCount = sampleFrames.size().
  std::vector<std::uint32_t> sampleFrames;
  // Sample-major: all tags of sample 0, then of sample 1, …
  std::vector<TransformRecord> tagSamples;
  std::vector<std::string> boneNames;
  std::vector<TransformRecord> boneSamples; // sample-major, like tagSamples

  std::size_t SampleCount() const { return sampleFrames.size(); }
  // clamp((100 − compression) / 100, 0.1, 1): the share of frames kept.
  float FrameFactor() const { return FrameFactorFromPercent(compression); }
  const TransformRecord& TagSample(std::size_t sample, std::size_t tag) const {
    return tagSamples[sample * tagNames.size() + tag];
  }
  const TransformRecord& BoneSample(std::size_t sample, std::size_t bone) const {
    return boneSamples[sample * boneNames.size() + bone];
  }
  friend bool operator==(const TsaFile&, const TsaFile&) = default;
};

bool ReadTsa(std::span<const std::uint8_t> bytes, TsaFile& out, std::string* error = nullptr);
// Sample tables shorter than sampleCount × names are padded with zero
// records so the file keeps the layout its counts announce.
std::vector<std::uint8_t> WriteTsa(const TsaFile& file);

} // namespace formats
