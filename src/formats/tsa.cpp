/*
 * Reads and writes .tsa skeletal animation files. After the header come tag names, the
 * sample-major tag transforms, the frame number of each sample, then a bone count, bone names and
 * the bone transforms. The tag and bone tables are sized as samples × names. WriteTsa takes the
 * sample count from sampleFrames and pads short transform tables with zero records.
 */
#include "formats/tsa.h"

#include "formats/parse_support.h"

namespace formats {
namespace {

using detail::Parser;

bool ReadNames(Parser& p, std::uint32_t count, std::vector<std::string>& names) {
  names.resize(count);
  for (std::string& name : names) name = p.in.ZString();
  return p.Ok();
}

// The bounds check comes before the resize, so a count larger than the remaining bytes allow fails
// without allocating.
bool ReadSamples(Parser& p, std::uint64_t count, std::vector<TransformRecord>& samples) {
  if (!p.Bounded(count, kTransformRecordBytes, "transform record")) return false;
  samples.resize(static_cast<std::size_t>(count));
  for (TransformRecord& record : samples) detail::ReadTransform(p.in, record);
  return p.Ok();
}

// Writes exactly `count` records, padding with default records.
void WriteSamples(ByteWriter& out, const std::vector<TransformRecord>& samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    detail::WriteTransform(out, i < samples.size() ? samples[i] : TransformRecord{});
  }
}

bool ReadTsaContent(Parser& p, TsaFile& out) {
  out.version = p.in.FixedString(5);
  out.scale = p.in.F32();
  out.frameTotal = p.in.I32();
  out.compression = p.in.U32();
  std::uint32_t tagCount = p.in.U32();
  std::uint32_t sampleCount = p.in.U32();
  if (!p.Ok()) return false;
  // Each tag name takes at least its zero byte; each sample a frame number.
  if (!p.Bounded(tagCount, 1, "tag") || !p.Bounded(sampleCount, 4, "sample")) return false;
  p.At("tag names");
  if (!ReadNames(p, tagCount, out.tagNames)) return false;
  p.At("tag samples");
  // The product is formed in 64 bits.
  if (!ReadSamples(p, std::uint64_t{sampleCount} * tagCount, out.tagSamples)) return false;
  p.At("sample frames");
  if (!p.Array(out.sampleFrames, sampleCount, "sample frame")) return false;
  p.At("bone names");
  std::uint32_t boneCount = 0;
  // The bone count sits after the sample frames, so it can only be read here.
  if (!p.Count(boneCount, 1, "bone") || !ReadNames(p, boneCount, out.boneNames)) return false;
  p.At("bone samples");
  return ReadSamples(p, std::uint64_t{sampleCount} * boneCount, out.boneSamples);
}

} // namespace

bool ReadTsa(std::span<const std::uint8_t> bytes, TsaFile& out, std::string* error) {
  Parser p(bytes, "tsa");
  out = TsaFile{};
  bool ok = ReadTsaContent(p, out);
  return p.Finish(ok, error);
}

std::vector<std::uint8_t> WriteTsa(const TsaFile& file) {
  ByteWriter out;
  const std::size_t sampleCount = file.SampleCount();
  out.FixedString(file.version, 5); // all five bytes: "V2.0V" is not "V2.0"
  out.F32(file.scale);
  out.I32(file.frameTotal);
  out.U32(file.compression);
  out.U32(static_cast<std::uint32_t>(file.tagNames.size()));
  out.U32(static_cast<std::uint32_t>(sampleCount));
  for (const std::string& name : file.tagNames) detail::WriteText(out, name);
  WriteSamples(out, file.tagSamples, sampleCount * file.tagNames.size());
  // Written in full; its length is the sampleCount already written in the header.
  detail::WriteArray(out, file.sampleFrames);
  out.U32(static_cast<std::uint32_t>(file.boneNames.size()));
  for (const std::string& name : file.boneNames) detail::WriteText(out, name);
  WriteSamples(out, file.boneSamples, sampleCount * file.boneNames.size());
  return std::move(out.Data());
}

} // namespace formats
