// A skinned object from arbitrary bytes: the bytes as a skinned mesh with a
// small animation bound to it, and the same bytes as an animation bound to
// a small mesh. Loading must load or refuse; binding, playback at odd
// speeds and rates, and drawing must stay within every table.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "formats/tsa.h"
#include "formats/tsm.h"
#include "render/null/null_device.h"
#include "skin/skeletal_animation.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"

namespace {

formats::TransformRecord Moved(float x) {
  formats::TransformRecord record;
  record.translation = {x, 1, 0};
  formats::EncodeRotationRows({formats::Vec3f{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, record);
  return record;
}

// Three bones, two of them named "hip". The vertices have 1, 2 and 0 influences, so the third has
// none and the second's weights come from two entries.
const std::vector<std::uint8_t>& SmallMesh() {
  static const std::vector<std::uint8_t> bytes = [] {
    formats::TsmFile file;
    file.bones = {{"hip", -1, Moved(0)}, {"arm", 0, Moved(1)}, {"hip", 1, Moved(2)}};
    formats::TsmMesh mesh;
    mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    mesh.influenceCounts = {1, 2, 0};
    mesh.influences = {{0, {1, 0, 0}, {}, 1}, {1, {0, 1, 0}, {}, 0.5f}, {2, {0, 0, 1}, {}, 0.5f}};
    mesh.triangles = {{{0, 1, 2}, -1}};
    file.meshes = {mesh};
    return formats::WriteTsm(file);
  }();
  return bytes;
}

// Names "ghost", a bone the small mesh lacks. Three frames of three bones give 9 samples, and
// frame f, bone b is moved by f + b.
const std::vector<std::uint8_t>& SmallAnimation() {
  static const std::vector<std::uint8_t> bytes = [] {
    formats::TsaFile file;
    file.boneNames = {"arm", "hip", "ghost"};
    file.sampleFrames = {0, 1, 2};
    for (int f = 0; f < 3; ++f)
      for (int b = 0; b < 3; ++b) file.boneSamples.push_back(Moved(static_cast<float>(f + b)));
    return formats::WriteTsa(file);
  }();
  return bytes;
}

void Exercise(render::NullDevice& device, CSkinnedMesh& mesh, CSkeletalAnimation& first, CSkeletalAnimation& second,
              std::uint8_t selector) {
  // The first animation carries keys at 0, at 1e30 and at NaN; the second carries none.
  std::vector<skin::ObjectAnimation> animations(2);
  animations[0].animation = &first;
  animations[0].keys = {{"start", 0}, {"late", 1e30f}, {"odd", std::numeric_limits<float>::quiet_NaN()}};
  animations[1].animation = &second;
  CSkinnedObject object(nullptr, nullptr);
  object.Attach(&mesh, std::move(animations));
  const float speeds[] = {1.0f, 0.0f, -2.0f, 1e30f, std::numeric_limits<float>::infinity(), 0.37f};
  const float steps[] = {0.016f, 5.0f, 1e9f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
  for (int round = 0; round < 4; ++round) {
    // In each of four rounds, (selector + round) % 3 picks an index from 0 to 2 (only two
    // animations exist), bit round of the selector sets the flag, and (selector + round) % 6 picks
    // a speed. For example, selector 5 in round 0 plays index 2 with the flag set at speed 0.37.
    object.Play((selector + round) % 3, ((selector >> round) & 1) != 0, speeds[(selector + round) % 6]);
    // Each round feeds normal, huge, negative, NaN and zero time steps in turn.
    for (float step : steps) object.Update(step);
    object.Draw(device, render::Matrix::Identity(), nullptr, {0, 0, 1});
    // Traps if, after drawing, a loaded mesh uses more bones than the palette holds.
    if (object.Palette().size() < mesh.Weights().BonesUsed() && mesh.IsLoaded()) __builtin_trap();
  }
  device.ClearRecords();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static render::NullDevice device;
  const std::span<const std::uint8_t> bytes(data, size);
  // The last byte drives the choices in Exercise, yet it stays part of the bytes parsed as a mesh
  // or an animation.
  const std::uint8_t selector = size ? data[size - 1] : 0;
  const float rate = 30.0f;
  {
    CSkinnedMesh mesh(nullptr, nullptr);
    mesh.LoadFromBytes(device, bytes, {});
    CSkeletalAnimation first, second;
    // The mesh's scale and tags are passed even when the fuzzed mesh failed to load.
    first.LoadFromBytes(SmallAnimation(), "small", rate, mesh.Scale(), mesh.Tags());
    second.LoadFromBytes(bytes, "fuzz", rate, mesh.Scale(), mesh.Tags());
    Exercise(device, mesh, first, second, selector);
  }
  {
    // Second case: a well-formed mesh, with the input bytes loaded as the first animation instead.
    CSkinnedMesh mesh(nullptr, nullptr);
    mesh.LoadFromBytes(device, SmallMesh(), {});
    CSkeletalAnimation first, second;
    first.LoadFromBytes(bytes, "fuzz", rate, mesh.Scale(), mesh.Tags());
    second.LoadFromBytes(SmallAnimation(), "small", rate, mesh.Scale(), mesh.Tags());
    Exercise(device, mesh, first, second, selector);
  }
  return 0;
}
