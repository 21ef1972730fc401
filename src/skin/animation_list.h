#pragma once
// The animation list of a skinned object ("animation.dat" beside the mesh
// unless another file is named). Tokens are cut at ':', newline, tab and
// carriage return, '#' starts a comment; only lines of at least three
// tokens count:
//   NAME FILE RATE                 an animation, numbered from 0; FILE is a
//                                  .tsa file relative to the list's folder,
//                                  RATE frames per second (atof)
//   <KEY> ANIMATION FRAME KEYNAME  a key of an animation defined earlier,
//                                  at list-file frame atof(FRAME)
// A key for an unknown animation, or without its fourth token, is ignored.

#include <string>
#include <vector>

namespace skin {

struct AnimationKeyDefinition {
  std::string name;
  float frame = 0.0f; // list-file frame (not yet scaled by the frame factor)
};

struct AnimationDefinition {
  std::string name;
  std::string file; // the list's folder + the name as written
  float rate = 0.0f;
  std::vector<AnimationKeyDefinition> keys;
};

// Reads `listFile`. False when it cannot be opened (no animations).
bool ReadAnimationList(const std::string& listFile, std::vector<AnimationDefinition>& out);

} // namespace skin
