#pragma once
// ExportTSA: the skinned animation exporter. Samples the character's tags
// and bones over the chosen frame ranges (or the scene's animation range)
// and writes one .tsa file. Node selection and skin reading are the skinned
// mesh exporter's; meshes only say which bones there are.

#include "exporters/SMSExporter/export_tsm.h"
#include "exporters/common/character_nodes.h"
#include "exporters/common/export_frame.h"
#include "formats/tsa.h"

#include <cstdint>
#include <vector>

namespace exporters {

// At most this many samples per export: a longer animation is refused
// rather than filling memory.
inline constexpr std::size_t kMaxAnimationSamples = 1'000'000;
// At most this many transform records (tags and bones over all samples,
// 30 bytes each in the file).
inline constexpr std::size_t kMaxAnimationRecords = 20'000'000;

struct AnimationSample {
  std::int64_t tick = 0;
  std::uint32_t frame = 0; // tick / ticks per frame, truncated
};

// The sample times of the ranges, in range order: every 1/keep frames
// (keep = 1 − compression/100 held to 0.1 … 1), rounded to whole ticks and
// held to the range. Ranges must run forwards and ticksPerFrame must be
// positive (the caller checks).
std::vector<AnimationSample> SampleTimes(const std::vector<FrameRange>& ranges, int ticksPerFrame, int compression);

BuildResult BuildTsaFile(const ExportContext& context, formats::TsaFile& out, ErrorReport& errors,
                         ExportProgress& progress);

int ExportTsaBody(const ExportContext& context);

ExporterPlugin& ExportTSAPlugin();

} // namespace exporters
