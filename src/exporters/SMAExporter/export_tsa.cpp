/*
 * Builds and writes a skinned animation file. It turns the chosen frame ranges into sample ticks,
 * records each tag's transform at every tick, then records the transforms of the bones that the
 * character meshes' skins use. ExportRanges checks and totals the ranges, SampleTimes spaces the
 * ticks by the compression setting, and BuildTsaFile fills a formats::TsaFile that ExportTsaBody
 * writes atomically. Records go sample by sample, one per tag (and one per bone) in table order.
 * The limits on samples and records are checked before any large list is filled.
 */
#include "exporters/SMAExporter/export_tsa.h"

#include "exporters/common/text.h"
#include "formats/binary_io.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace exporters {

namespace {

// Share of frames kept. Compression 50 gives 0.5 (every second frame), 90 or more gives 0.1, and 0
// or less gives 1. The step between samples is ticksPerFrame divided by this share.
double KeepShare(int compression) {
  double c = std::min(static_cast<double>(compression) / 100.0, 1.0);
  return std::clamp(1.0 - c, 0.1, 1.0);
}

// The ranges to sample: the options' list, or the scene's animation range.
// False (with the error recorded) for a range that runs backwards or lies
// outside the host's time.
bool ExportRanges(const ExportContext& context, std::vector<FrameRange>& ranges, std::int64_t& frameTotal,
                  ErrorReport& errors) {
  const ExportOptions& options = *context.options;
  const int ticksPerFrame = context.ticksPerFrame;
  // Checked first, since every tick below is a frame number times this value and SampleTimes
  // divides by it.
  if (ticksPerFrame <= 0) {
    errors.Record("The scene has " + std::to_string(ticksPerFrame) + " ticks per frame; nothing can be sampled.\n");
    return false;
  }
  ranges = options.frameRanges;
  frameTotal = 0;
  // With no ranges in the options, the scene's animation range is used, its ticks divided down to
  // whole frames (integer division, truncating toward zero).
  if (ranges.empty()) {
    ranges.push_back(
        {context.scene->GetAnimRangeStart() / ticksPerFrame, context.scene->GetAnimRangeEnd() / ticksPerFrame});
  }
  for (const FrameRange& range : ranges) {
    if (range.first > range.last) {
      errors.Record(
          Format("The frame range %d-%d runs backwards; give the first frame first.\n", range.first, range.last));
      return false;
    }
    // Both products are formed in 64 bits, so a large frame number cannot overflow before the
    // check that both ends fit in an int tick.
    const std::int64_t lastTick = std::int64_t{range.last} * ticksPerFrame;
    const std::int64_t firstTick = std::int64_t{range.first} * ticksPerFrame;
    if (firstTick < INT_MIN || lastTick > INT_MAX) {
      errors.Record(Format("The frame range %d-%d lies outside the scene's time.\n", range.first, range.last));
      return false;
    }
    // Ranges are inclusive, so 0-9 counts 10 frames; overlapping ranges are counted twice.
    frameTotal += std::int64_t{range.last} - range.first + 1;
  }
  // The total is stored in the file as a signed 32-bit count.
  if (frameTotal > INT32_MAX) {
    errors.Record("The frame ranges hold more frames than the file can count.\n");
    return false;
  }
  return true;
}

// Gives the unscaled world transform of the bone's parent with hasParent true, or a default
// Matrix3 with hasParent false when the bone or its parent is the scene root.
Matrix3 SceneParentWorld(const INode& bone, TimeValue t, bool& hasParent) {
  INode* parent = bone.IsRootNode() ? nullptr : bone.GetParentNode();
  hasParent = parent && !parent->IsRootNode();
  return hasParent ? WithoutScale(parent->GetNodeTM(t)) : Matrix3{};
}

} // namespace

std::vector<AnimationSample> SampleTimes(const std::vector<FrameRange>& ranges, int ticksPerFrame, int compression) {
  std::vector<AnimationSample> samples;
  if (ticksPerFrame <= 0) return samples;
  // Example: 160 ticks per frame at compression 50 gives a step of 320 ticks.
  const double step = static_cast<double>(ticksPerFrame) / KeepShare(compression);
  for (const FrameRange& range : ranges) {
    const std::int64_t first = std::int64_t{range.first} * ticksPerFrame;
    const std::int64_t last = std::int64_t{range.last} * ticksPerFrame;
    // Counting steps (not adding them up) keeps the times exact over long
    // ranges.
    for (std::int64_t i = 0;; ++i) {
      const double t = static_cast<double>(first) + static_cast<double>(i) * step;
      if (t > static_cast<double>(last)) break;
      // Each time is rounded to the nearest tick and held inside the range, and the last frame is
      // sampled only when a step lands on it. Range 0-2 at 160 ticks per frame with step 320 gives
      // ticks 0 and 320 (frames 0 and 2); with step 400 it gives only tick 0.
      std::int64_t tick = std::clamp(static_cast<std::int64_t>(std::floor(t + 0.5)), first, last);
      AnimationSample sample;
      sample.tick = tick;
      sample.frame = static_cast<std::uint32_t>(tick / ticksPerFrame);
      samples.push_back(sample);
      // Stops once the list holds one sample past the limit, so the caller sees the size exceed
      // kMaxAnimationSamples and can refuse the export without the list growing further.
      if (samples.size() > kMaxAnimationSamples) return samples;
    }
  }
  return samples;
}

BuildResult BuildTsaFile(const ExportContext& context, formats::TsaFile& out, ErrorReport& errors,
                         ExportProgress& progress) {
  CharacterNodes nodes = SelectCharacterNodes(context);
  // No listed nodes gives NoData, which the body reports as a message, not as an error.
  if (nodes.listed == 0) return BuildResult::NoData;

  std::vector<FrameRange> ranges;
  std::int64_t frameTotal = 0;
  if (!ExportRanges(context, ranges, frameTotal, errors)) return BuildResult::Refused;
  // Held to 0..90 so the kept share never drops below 0.1; this clamped value is also the one the
  // file records.
  const int compression = std::clamp(context.options->compression, 0, 90);
  const std::vector<AnimationSample> samples = SampleTimes(ranges, context.ticksPerFrame, compression);
  if (samples.size() > kMaxAnimationSamples) {
    errors.Record(
        Format("The frame ranges give more than %zu samples; export shorter ranges.\n", kMaxAnimationSamples));
    return BuildResult::Refused;
  }

  // Checked before tagSamples is reserved, so the reserve stays bounded; the check runs again once
  // the bone count is known.
  if (samples.size() * nodes.tags.size() > kMaxAnimationRecords) {
    errors.Record(Format("%zu samples of %zu tags are more than %zu records; export shorter ranges.\n", samples.size(),
                         nodes.tags.size(), kMaxAnimationRecords));
    return BuildResult::Refused;
  }

  out = formats::TsaFile{};
  out.scale = context.options->scale;
  out.frameTotal = static_cast<std::int32_t>(frameTotal);
  out.compression = static_cast<std::uint32_t>(compression);
  for (INode* tag : nodes.tags) out.tagNames.push_back(tag->GetName());

  // The tag list is built once; every sample reads the same nodes.
  const double step = static_cast<double>(context.ticksPerFrame) / KeepShare(compression);
  // The step's whole part, at least 1, is used only for the progress number.
  const std::int64_t wholeStep = std::max<std::int64_t>(1, static_cast<std::int64_t>(step));
  out.tagSamples.reserve(samples.size() * nodes.tags.size());
  // Tag records go sample by sample, each sample holding one record per tag in list order.
  for (const AnimationSample& sample : samples) {
    std::string message =
        Format("Writing Tags in Frame %d of %d\n", static_cast<int>(sample.tick / wholeStep), out.frameTotal);
    progress.Show(message);
    context.ui->DebugPrint(message);
    const TimeValue t = static_cast<TimeValue>(sample.tick);
    for (INode* tag : nodes.tags) out.tagSamples.push_back(EncodeTransform(tag->GetObjTMAfterWSM(t)));
  }
  // One frame number per sample, in the same order as the records.
  for (const AnimationSample& sample : samples) out.sampleFrames.push_back(sample.frame);

  BoneTable bones;
  for (INode* mesh : nodes.meshes) DiscoverSkinBones(*mesh, bones);
  if (bones.Empty()) return BuildResult::Built; // no skin: no bones and no bone samples
  bones.AddTopOfFirstBone();
  // The names are sorted before ResolveParents, so the parent indices refer to the sorted order,
  // which is also the order of boneNames and of each sample's bone records.
  bones.SortByName();
  const std::vector<int> parents = bones.ResolveParents();
  std::vector<std::string> duplicates = bones.DuplicateNames();
  if (!duplicates.empty()) {
    errors.Record(DuplicateBoneNamesError(duplicates));
    return BuildResult::Refused;
  }
  // The record limit counts tags and bones together.
  if (samples.size() * (nodes.tags.size() + bones.Size()) > kMaxAnimationRecords) {
    errors.Record(Format("%zu samples of %zu tags and %zu bones are more than %zu records; export shorter ranges.\n",
                         samples.size(), nodes.tags.size(), bones.Size(), kMaxAnimationRecords));
    return BuildResult::Refused;
  }
  for (INode* bone : bones.Nodes()) out.boneNames.push_back(bone->GetName());

  MirroredBoneWarnings mirrored(*context.ui, context.options->showWarnings);
  std::vector<Matrix3> worlds;
  out.boneSamples.reserve(samples.size() * bones.Size());
  for (const AnimationSample& sample : samples) {
    progress.Show(
        Format("Writing Bones in Frame %d of %d\n", static_cast<int>(sample.tick / wholeStep), out.frameTotal));
    const TimeValue t = static_cast<TimeValue>(sample.tick);
    // Each bone's world transform is taken apart once per sample and reused
    // by its children; a root bone is relative to its scene parent.
    PoseWorlds(
        bones, mirrored, [t](const INode& bone) { return bone.GetNodeTM(t); }, worlds);
    AppendBoneRecords(
        worlds, parents,
        [&](std::size_t i) {
          bool hasParent = false;
          // Called once per bone index; the bone's scene parent is read at the same sample time t.
          Matrix3 parentWorld = SceneParentWorld(*bones.Nodes()[i], t, hasParent);
          return hasParent ? std::optional<Matrix3>(parentWorld) : std::nullopt;
        },
        out.boneSamples);
  }
  return BuildResult::Built;
}

// NoData closes the progress window and shows a message but counts as success. A refused build
// writes nothing and fails. In both the Built and Refused cases the recorded errors are shown
// before the progress window closes.
int ExportTsaBody(const ExportContext& context) {
  HostUI& ui = *context.ui;
  const ExporterDescriptor& desc = Descriptor(ExporterKind::TSA);
  ui.ProgressCreate("Exporting...", "Starting Export");
  ExportProgress progress(ui);
  ErrorReport errors;
  formats::TsaFile file;
  BuildResult result = BuildTsaFile(context, file, errors, progress);
  if (result == BuildResult::NoData) {
    ui.ProgressDestroy();
    ui.MessageBox(kNoDataText, kNoDataTitle);
    return kExportSucceeded;
  }
  // Only a Built result is written, and a failed atomic write also makes the export fail.
  bool written = result == BuildResult::Built && formats::WriteFileAtomic(context.fileName, formats::WriteTsa(file));
  errors.Show(desc, ui);
  ui.ProgressDestroy();
  return written ? kExportSucceeded : kExportFailed;
}

ExporterPlugin& ExportTSAPlugin() {
  // Created on the first call; later calls return the same object.
  static ExporterPlugin plugin(Descriptor(ExporterKind::TSA), ExportTsaBody);
  return plugin;
}

} // namespace exporters
