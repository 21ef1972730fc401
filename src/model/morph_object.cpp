/*
 * Plays animations from a shared CMorphModel. An animation list file gives named frame ranges with
 * rates, plus named keys to report as they are passed. MorphTrack::Advance moves a current/next
 * frame pair and a phase through time. Play and PoseAt set up a track, and Update advances it and
 * collects the keys crossed. The shared model's vertex buffer holds only one blend, so
 * RefreshVertices must run before each object's draw; Draw does it unless told not to.
 */
#include "model/morph_object.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/path.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "render/ref_manager.h"
#include "settings/text_reader.h"

namespace model {

void MorphTrack::Advance(float seconds) {
  looped = false;
  if (!playing) return;
  // A rate (speed included) that is not a positive finite number would
  // either never move or step backwards for ever: such a track stands still.
  if (!(rate > 0.0f) || !std::isfinite(rate) || !(frameDuration > 0.0f) || !std::isfinite(frameDuration)) return;
  // Negative, infinite or NaN time is ignored, and the fresh mark then stays set.
  if (!std::isfinite(seconds) || seconds < 0.0f) return;
  fresh = false;
  time += seconds;
  // A one-frame range holds still: the time is discarded and phase stays 0.
  if (first == last) {
    time = 0.0f;
    current = next = first;
    phase = 0.0f;
    return;
  }
  const double steps = std::floor(static_cast<double>(time) / frameDuration);
  if (steps >= 1.0) {
    if (!loop) {
      // Example: first 0, last 10 and next 8 with 2 steps ends on current 9, next 10; with 1 step
      // it moves to current 8, next 9.
      if (next >= last || steps >= static_cast<double>(last - next)) {
        // The last frame is reached: stay on the blend towards it.
        current = last - 1;
        next = last;
        finished = true;
        playing = false;
        return;
      }
      const auto k = static_cast<std::uint32_t>(steps);
      current = next + k - 1;
      next += k;
    } else {
      // Frames first .. last - 1 repeat; `next` walks them in a cycle.
      const double cycle = static_cast<double>(last - first);
      // Example: first 2, last 6 (cycle 4) and next 5 give from 3. With 2 steps that is 5 ≥ 4, so
      // looped is set, current becomes 2 and next 3.
      const double from = next >= first && next < last ? static_cast<double>(next - first) : 0.0;
      looped = from + steps >= cycle;
      current = first + static_cast<std::uint32_t>(std::fmod(from + steps - 1.0, cycle));
      next = first + static_cast<std::uint32_t>(std::fmod(from + steps, cycle));
    }
    time = static_cast<float>(static_cast<double>(time) - steps * frameDuration);
    if (time < 0.0f) time = 0.0f;
  }
  // rate times frameDuration is 1 as Play sets them, so phase stays in [0, 1) after the remainder.
  phase = rate * time;
}

} // namespace model

CMorphObject::CMorphObject(CRefManager* resources, CSettings* settings) : resources_(resources), settings_(settings) {}

CMorphObject::~CMorphObject() {
  if (morph_ && resources_) resources_->Release(morph_);
  morph_ = nullptr;
}

bool CMorphObject::Load(render::Device& device, const std::string& file, const std::string& listFile) {
  if (morph_ && resources_) resources_->Release(morph_);
  morph_ = nullptr;
  std::string list = listFile;
  if (resources_) {
    morph_ = GetMorphModel(*resources_, device, file);
    if (list.empty()) list = base::DirectoryPart(resources_->NormalizeKey(file)) + "animation.dat";
  } else if (list.empty()) {
    list = base::DirectoryPart(file) + "animation.dat";
  }
  // Read after morph_ is set, because the list's frames are converted through the model's frame
  // map and factor.
  ReadAnimationList(list);
  // Poses the object at the start of the first animation; with no animations the track stays
  // empty.
  PoseAt(0, 0.0f);
  return morph_ && morph_->IsLoaded();
}

namespace {

// A frame number of the list file: digits past the int range are clamped
// rather than overflowing.
int ListFrame(const std::string& text) {
  // Text that is not a number reads as 0.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

bool CMorphObject::ReadAnimationList(const std::string& listFile) {
  animations_.clear();
  track_ = {};
  CTextReader reader;
  if (!reader.Open(listFile)) return false;
  TokenQueue tokens;
  for (;;) {
    tokens.Clear();
    // A line splits on ':', tabs and line ends; lines with fewer than four tokens are skipped.
    reader.ReadTokens(tokens, ":\n\t\r");
    if (tokens.Size() >= 4) {
      const std::string& first = tokens.At(0);
      // A key line attaches to the first earlier animation with its name; a key listed before its
      // animation, or for an unknown one, is dropped.
      if (first == "<KEY>") {
        for (model::MorphAnimation& animation : animations_) {
          if (animation.name != tokens.At(1)) continue;
          const int frame = ListFrame(tokens.At(2));
          // Keys keep the fractional stored frame, not a rounded one, so Update compares them with
          // the exact track position.
          const float stored = morph_ ? static_cast<float>(morph_->StoredFrame(frame)) : static_cast<float>(frame);
          animation.keys.push_back({tokens.At(3), stored});
          break;
        }
      } else {
        model::MorphAnimation animation;
        animation.name = first;
        const int from = ListFrame(tokens.At(1));
        const int to = ListFrame(tokens.At(2));
        const float rate = static_cast<float>(std::atof(tokens.At(3).c_str()));
        // The length stays in list frames, widened before subtracting so that extreme values clamp
        // instead of overflowing.
        animation.length = static_cast<int>(std::clamp<long long>(static_cast<long long>(to) - from, INT_MIN, INT_MAX));
        animation.first = morph_ ? morph_->StoredFrameIndex(from) : 0;
        animation.last = morph_ ? morph_->StoredFrameIndex(to) : 0;
        // A range given backwards is a still frame rather than a walk
        // through every unsigned frame number.
        if (animation.last < animation.first) animation.last = animation.first;
        // The rate is converted to stored frames, e.g. 30 with a frame factor of 0.5 becomes 15
        // per second.
        animation.rate = rate * (morph_ ? morph_->FrameFactor() : 1.0f);
        animations_.push_back(std::move(animation));
      }
    }
    if (reader.IsEof()) break;
  }
  return true;
}

void CMorphObject::Play(int index, bool loop, float speed) {
  if (index < 0 || static_cast<std::size_t>(index) >= animations_.size()) return;
  const model::MorphAnimation& animation = animations_[static_cast<std::size_t>(index)];
  model::MorphTrack track;
  track.animation = index;
  track.first = animation.first;
  track.last = animation.last;
  track.current = animation.first;
  // A range of one or two frames starts with next equal to first.
  track.next = animation.first + 1;
  if (track.next >= track.last) track.next = animation.first;
  track.rate = animation.rate * speed;
  // A zero rate makes frameDuration infinite and a zero speed leaves it unscaled; in both cases
  // Advance holds the track still.
  track.frameDuration = 1.0f / animation.rate;
  if (speed != 0.0f) track.frameDuration /= speed;
  track.loop = loop;
  track.playing = true;
  track_ = track;
}

void CMorphObject::PoseAt(int index, float frame) {
  if (index < 0 || static_cast<std::size_t>(index) >= animations_.size()) return;
  const model::MorphAnimation& animation = animations_[static_cast<std::size_t>(index)];
  const float factor = morph_ ? morph_->FrameFactor() : 1.0f;
  // frame counts list frames from the animation's start, so it is scaled by the frame factor.
  double position = animation.first + static_cast<double>(frame) * factor;
  const double first = animation.first, last = animation.last, span = last - first;
  if (!std::isfinite(position) || position < first) position = first;
  // Positions past the end wrap back by whole spans, e.g. first 2, last 6 and position 9 give 5;
  // an empty span lands on first.
  if (position > last) position = span > 0 ? position - std::ceil((position - last) / span) * span : first;
  model::MorphTrack track;
  track.animation = index;
  track.first = animation.first;
  track.last = animation.last;
  track.current = static_cast<std::uint32_t>(std::floor(position));
  track.next = track.current + 1;
  // Past the last frame, next wraps to first, so a posed position between last and the wrap blends
  // towards the start.
  if (track.next > track.last) track.next = track.first;
  track.phase = static_cast<float>(position - std::floor(position));
  track.rate = animation.rate;
  track.frameDuration = animation.rate != 0.0f ? 1.0f / animation.rate : 0.0f;
  track.loop = false;
  track.playing = false;
  track_ = track;
}

void CMorphObject::Update(float seconds) {
  reported_.clear();
  if (!track_.playing || track_.animation < 0) return;
  // Positions before and after the step; current plus phase gives a point on the stored-frame axis
  // comparable with key frames.
  const double p0 = track_.current + static_cast<double>(track_.phase);
  const bool fresh = track_.fresh;
  track_.Advance(seconds);
  const double p1 = track_.current + static_cast<double>(track_.phase);
  // Half-open ranges (p0, p1], so a key on the boundary of two updates is
  // reported once; a track's first update also reports a key at its start.
  for (const model::MorphKey& key : animations_[static_cast<std::size_t>(track_.animation)].keys) {
    const double k = key.frame;
    // When a looping track wraps, p1 < p0 and the range splits into (p0, end] and [start, p1].
    // Example: from 3.0 to 4.5, a key at 4.5 is reported now and not again next update.
    const bool passed = p0 <= p1 ? ((k > p0 || (fresh && k == p0)) && k <= p1) : (k > p0 || k <= p1);
    if (passed) reported_.push_back(key.name);
  }
}

// The morph model's single buffer is shared, so this must run right before drawing each object.
void CMorphObject::RefreshVertices() {
  if (morph_) morph_->Refresh(track_.current, track_.next, track_.phase);
}

void CMorphObject::Draw(render::Device& device, const render::Matrix& transform, CCubeTexture* cube,
                        render::Vec3 lightDirection, bool refresh) {
  if (!morph_) return;
  if (refresh) RefreshVertices();
  morph_->Draw(device, transform, cube, lightDirection);
}

void CMorphObject::DrawGeometryOnly(render::Device& device, const render::Matrix& transform, bool refresh) {
  if (!morph_) return;
  if (refresh) RefreshVertices();
  morph_->DrawGeometryOnly(device, transform);
}

render::Matrix CMorphObject::TagTransform(std::size_t tagIndex) const {
  if (!morph_) return render::Matrix::Identity();
  return morph_->TagTransform(tagIndex, track_.current, track_.next, track_.phase);
}
