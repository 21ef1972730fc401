#pragma once
// The venue's guitarist (STAGE/CHARACTERS/): a stylised figure in the
// game's frame (centimetres, feet on y = 0, facing -z), its skeleton of 20
// bones whose bind pose already holds the guitar, and its animations. The
// mesh and the animations are written with the .tsm and .tsa writers.

#include "content_output.h"
#include "exporters/common/host_math.h"

#include <array>
#include <cstdint>

namespace content::character {

using Vec3 = exporters::Point3;

enum Bone : std::uint32_t {
  kHips,
  kSpine,
  kChest,
  kNeck,
  kHead,
  kShoulderL,
  kUpperArmL,
  kForearmL,
  kHandL,
  kShoulderR,
  kUpperArmR,
  kForearmR,
  kHandR,
  kThighL,
  kShinL,
  kFootL,
  kThighR,
  kShinR,
  kFootR,
  kGuitar,
  kBoneCount
};

struct BoneSpec {
  const char* name;
  std::int32_t parent;
  Vec3 joint; // bind-pose position in the model; every bind rotation is the identity
};
const std::array<BoneSpec, kBoneCount>& Bones();

// Where the guitar hangs in the model: its origin (the middle of the body)
// and its axes: x along the neck towards the headstock, y across the
// strings, z into the body (the front faces -z).
struct GuitarFrame {
  Vec3 origin, x, y, z;
};
GuitarFrame Guitar();

inline constexpr const char* kFolder = "STAGE/CHARACTERS/";

// guitarist.tsm and its image.
void WriteCharacterMesh(Output& out);
// The .tsa files and animation.dat: idle (breathing and sway) and
// performing (strumming, head nod, foot tap), both seamless loops.
void WriteCharacterAnimations(Output& out);

} // namespace content::character
