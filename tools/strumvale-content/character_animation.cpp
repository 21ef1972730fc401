// The guitarist's animations, computed pose by pose: every bone turns about
// its joint (bind rotations are the identity, so the axes are the model's
// as carried along by the parents). Both animations are whole cycles: frame
// N would equal frame 0, so a looping track blends the last frame into the
// first without a jump.
//
//   idle     3 s at 30 frames per second: breathing, a slow sway of the hips
//            against the shoulders, the head looking about.
//   perform  one bar at 120 beats per minute (2 s): eighth-note strumming,
//            a head nod and a lean on every beat, the right foot tapping,
//            the fretting hand shifting on the second half of the bar.

#include "character.h"
#include "generators.h"
#include "model_build.h"

#include "formats/tsa.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace content::character {
namespace {

using exporters::Matrix3;

constexpr float kDegrees = kPi / 180.0f;

// Rotation by `degrees` about `axis` for row vectors (p' = p x M): a
// positive angle about +x lifts -z towards +y.
Matrix3 Turn(Vec3 axis, float degrees) {
  const Vec3 k = exporters::Normalize(axis);
  const float a = degrees * kDegrees, c = std::cos(a), s = std::sin(a);
  auto rotate = [&](Vec3 v) { return v * c + exporters::Cross(k, v) * s + k * (exporters::Dot(k, v) * (1 - c)); };
  return Matrix3(rotate({1, 0, 0}), rotate({0, 1, 0}), rotate({0, 0, 1}), {});
}

// One pose: a rotation per bone and a shift of the hips.
struct Pose {
  std::array<Matrix3, kBoneCount> turn{};
  Vec3 hipShift{};
  void Add(Bone bone, const Matrix3& rotation) { turn[bone] = turn[bone] * rotation; }
};

std::array<Matrix3, kBoneCount> Locals(const Pose& pose) {
  std::array<Matrix3, kBoneCount> locals{};
  for (std::uint32_t b = 0; b < kBoneCount; ++b) {
    const BoneSpec& spec = Bones()[b];
    const Vec3 parent = spec.parent < 0 ? Vec3{} : Bones()[static_cast<std::size_t>(spec.parent)].joint;
    Vec3 offset = spec.joint - parent;
    if (b == kHips) offset = offset + pose.hipShift;
    locals[b] = pose.turn[b] * Matrix3::Translation(offset);
  }
  return locals;
}

formats::TransformRecord Record(const Matrix3& m) {
  formats::TransformRecord record;
  const Vec3 t = m.GetTrans();
  record.translation = {t.x, t.y, t.z};
  auto row = [&](int i) {
    const Vec3 r = m.GetRow(i);
    return formats::Vec3f{r.x, r.y, r.z};
  };
  formats::EncodeRotationRows({row(0), row(1), row(2)}, record);
  return record;
}

formats::TsaFile Sample(std::uint32_t frames, const std::function<Pose(float)>& pose) {
  formats::TsaFile tsa;
  tsa.frameTotal = static_cast<std::int32_t>(frames);
  tsa.compression = 0;
  tsa.tagNames = {"tag_guitar", "tag_head"};
  for (const BoneSpec& spec : Bones()) tsa.boneNames.push_back(spec.name);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::array<Matrix3, kBoneCount> locals = Locals(pose(static_cast<float>(f) / static_cast<float>(frames)));
    std::array<Matrix3, kBoneCount> worlds{};
    for (std::uint32_t b = 0; b < kBoneCount; ++b) {
      const std::int32_t parent = Bones()[b].parent;
      worlds[b] = parent < 0 ? locals[b] : locals[b] * worlds[static_cast<std::size_t>(parent)];
      tsa.boneSamples.push_back(Record(locals[b]));
    }
    tsa.tagSamples.push_back(Record(worlds[kGuitar]));
    tsa.tagSamples.push_back(Record(worlds[kHead]));
    tsa.sampleFrames.push_back(f);
  }
  return tsa;
}

float Wave(float cycles, float phase, float offset = 0) { return std::sin(2 * kPi * (cycles * phase + offset)); }

// The strumming forearm swings across the strings: about the axis normal
// to the forearm and the strings' crossing direction.
Vec3 StrumAxis() {
  const Vec3 forearm = Bones()[kHandR].joint - Bones()[kForearmR].joint;
  return exporters::Normalize(exporters::Cross(forearm, Guitar().y));
}

Pose Idle(float phase) {
  Pose pose;
  const float breath = Wave(1, phase);
  const float sway = Wave(1, phase, 0.15f);
  pose.hipShift = {0, 0.35f * breath, 0};
  pose.Add(kHips, Turn({0, 0, 1}, 1.6f * sway));
  pose.Add(kThighL, Turn({0, 0, 1}, -1.6f * sway));
  pose.Add(kThighR, Turn({0, 0, 1}, -1.6f * sway));
  pose.Add(kSpine, Turn({0, 0, 1}, -1.1f * sway) * Turn({1, 0, 0}, 0.8f * breath));
  pose.Add(kChest, Turn({1, 0, 0}, 1.3f * breath) * Turn({0, 1, 0}, 2.0f * Wave(1, phase, 0.4f)));
  pose.Add(kShoulderL, Turn({0, 0, 1}, 1.2f * breath));
  pose.Add(kShoulderR, Turn({0, 0, 1}, -1.2f * breath));
  pose.Add(kNeck, Turn({1, 0, 0}, -1.5f * breath));
  pose.Add(kHead, Turn({0, 1, 0}, 9.0f * Wave(1, phase, 0.1f)) * Turn({0, 0, 1}, 3.0f * Wave(2, phase)));
  // The picking hand rests on the strings, the fretting fingers shift.
  pose.Add(kForearmR, Turn(StrumAxis(), 2.5f * Wave(1, phase, 0.3f)));
  pose.Add(kHandR, Turn(StrumAxis(), 4.0f * Wave(2, phase)));
  pose.Add(kForearmL, Turn({0, 0, 1}, 1.5f * Wave(1, phase, 0.6f)));
  pose.Add(kGuitar, Turn({1, 0, 0}, 0.8f * breath));
  return pose;
}

Pose Perform(float phase) {
  Pose pose;
  // 1 right on a beat, easing out before the next.
  const float beat = std::pow(0.5f + 0.5f * std::cos(2 * kPi * 4 * phase), 3.0f);
  const float strum = std::cos(2 * kPi * 8 * phase); // down on every eighth
  const float toeUp = 0.5f - 0.5f * std::cos(2 * kPi * 4 * phase);
  const float groove = Wave(1, phase);
  pose.hipShift = {0, -0.8f * beat, 0};
  pose.Add(kHips, Turn({0, 0, 1}, 2.0f * groove));
  pose.Add(kThighL, Turn({0, 0, 1}, -2.0f * groove) * Turn({1, 0, 0}, -2.5f * beat));
  pose.Add(kThighR, Turn({0, 0, 1}, -2.0f * groove) * Turn({1, 0, 0}, -2.5f * beat));
  pose.Add(kShinL, Turn({1, 0, 0}, 5.0f * beat));
  pose.Add(kShinR, Turn({1, 0, 0}, 5.0f * beat));
  pose.Add(kFootL, Turn({1, 0, 0}, -2.5f * beat));
  pose.Add(kFootR, Turn({1, 0, 0}, -2.5f * beat + 18.0f * toeUp));
  pose.Add(kSpine, Turn({1, 0, 0}, -4.0f * beat) * Turn({0, 0, 1}, -1.5f * groove));
  pose.Add(kChest, Turn({0, 1, 0}, 4.0f * Wave(2, phase)) * Turn({1, 0, 0}, -2.0f * beat));
  pose.Add(kNeck, Turn({1, 0, 0}, -6.0f * beat));
  pose.Add(kHead, Turn({1, 0, 0}, -13.0f * beat) * Turn({0, 0, 1}, 4.0f * groove));
  // Strumming: the forearm swings, the wrist snaps a little further.
  const Vec3 axis = StrumAxis();
  pose.Add(kUpperArmR, Turn(axis, 3.5f * strum));
  pose.Add(kForearmR, Turn(axis, 13.0f * strum));
  pose.Add(kHandR, Turn(axis, 9.0f * strum));
  // The fretting hand moves up the neck for the second half of the bar.
  const float shift = 0.5f - 0.5f * std::cos(2 * kPi * phase);
  pose.Add(kUpperArmL, Turn({0, 0, 1}, -3.0f * shift));
  pose.Add(kForearmL, Turn({0, 0, 1}, 5.0f * shift) * Turn({1, 0, 0}, 1.5f * beat));
  pose.Add(kHandL, Turn({0, 0, 1}, -3.0f * shift));
  pose.Add(kGuitar, Turn({0, 0, 1}, 1.5f * strum * 0.3f) * Turn({1, 0, 0}, -1.0f * beat));
  return pose;
}

} // namespace

void WriteCharacterAnimations(Output& out) {
  const std::string folder = kFolder;
  out.Write(folder + "idle.tsa", formats::WriteTsa(Sample(90, Idle)));
  out.Write(folder + "perform.tsa", formats::WriteTsa(Sample(60, Perform)));
  out.WriteText(folder + "animation.dat",
                "# The guitarist's animations: name, file, frames per second.\n"
                "idle:idle.tsa:30\n"
                "perform:perform.tsa:30\n"
                "# Keys reported while performing: the beats and the foot tap.\n"
                "<KEY>:perform:0:beat\n"
                "<KEY>:perform:15:beat\n"
                "<KEY>:perform:30:beat\n"
                "<KEY>:perform:45:beat\n"
                "<KEY>:perform:7.5:tap\n"
                "<KEY>:perform:22.5:tap\n"
                "<KEY>:perform:37.5:tap\n"
                "<KEY>:perform:52.5:tap\n");
}

} // namespace content::character
