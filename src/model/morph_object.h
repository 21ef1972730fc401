#pragma once
// CMorphObject: one playing instance of a morph animation: the shared morph
// data, a list of named animations read from a text file, the playing track
// (at most one) and the key names passed by the last update. Made by
// CreateMorphObject (model_resources.h) and never shared.
//
// Animation list ("animation.dat" beside the .tam file unless another is
// named), tokens cut at ':', newline, tab and carriage return, '#' starting
// a comment; only lines with at least four tokens count:
//   NAME FIRST LAST RATE          an animation (numbered from 0)
//   <KEY> ANIMATION FRAME KEYNAME  a key of an earlier animation
// Frame numbers refer to the unreduced animation and are converted to
// stored frames (CMorphModel::StoredFrame).

#include <cstdint>
#include <string>
#include <vector>

#include "render/math.h"

class CCubeTexture;
class CMorphModel;
class CRefManager;
class CSettings;
namespace render {
class Device;
}

namespace model {

struct MorphKey {
  std::string name;
  float frame = 0; // stored frame, not rounded
};

struct MorphAnimation {
  std::string name;
  int length = 0;                    // last - first in list-file frames
  std::uint32_t first = 0, last = 0; // stored frames
  float rate = 0;                    // stored frames per second
  std::vector<MorphKey> keys;
};

struct MorphTrack {
  int animation = -1;
  std::uint32_t first = 0, last = 0;
  std::uint32_t current = 0, next = 0;
  float time = 0;  // seconds into the current frame
  float phase = 0; // 0..1 between current and next
  float rate = 0;  // frames per second, speed included
  float frameDuration = 0;
  bool loop = false;
  bool playing = false;
  bool finished = false;
  bool looped = false;
  bool fresh = true; // not advanced since it started

  // Advances by `seconds` while playing. A rate that is not a positive
  // finite number does not advance.
  void Advance(float seconds);
};

} // namespace model

class CMorphObject {
public:
  CMorphObject(CRefManager* resources, CSettings* settings);
  ~CMorphObject();
  CMorphObject(const CMorphObject&) = delete;
  CMorphObject& operator=(const CMorphObject&) = delete;

  // Gets the morph data of `file`, reads the animation list (`listFile`, or
  // "animation.dat" in the folder of `file` when empty), then PoseAt(0, 0).
  // Returns whether the morph data loaded.
  bool Load(render::Device& device, const std::string& file, const std::string& listFile);
  // Replaces the animations by those of a list file; false when it cannot
  // be opened (the object then has no animations).
  bool ReadAnimationList(const std::string& listFile);

  // Starts animation `index` from its first frame; ignored for an index
  // outside the list.
  void Play(int index, bool loop, float speed);
  // Shows animation `index` still at `frame` (list-file frames from its
  // first); ignored for an index outside the list.
  void PoseAt(int index, float frame);
  // Advances the track and collects the keys it passed.
  void Update(float seconds);

  void Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube, render::Vec3 lightDirection,
            bool refresh);
  void DrawGeometryOnly(render::Device& device, const render::Matrix& transform, bool refresh);
  // Writes this object's blend into the shared vertex buffer.
  void RefreshVertices();

  const std::vector<std::string>& ReportedKeys() const { return reported_; }
  // The transform of tag `tagIndex` at this object's blend (identity for an
  // unknown tag or without data).
  render::Matrix TagTransform(std::size_t tagIndex) const;

  CMorphModel* Morph() const { return morph_; }
  const std::vector<model::MorphAnimation>& Animations() const { return animations_; }
  const model::MorphTrack& Track() const { return track_; }
  bool HasTrack() const { return track_.animation >= 0; }

private:
  CRefManager* resources_;
  CSettings* settings_;
  CMorphModel* morph_ = nullptr;
  std::vector<model::MorphAnimation> animations_;
  model::MorphTrack track_;
  std::vector<std::string> reported_;
};
