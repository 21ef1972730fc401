/*
 * Fills a fixed vertex array with cross-sections of a strip, two vertices each. Finish then
 * spreads v evenly from 0 to 1 over them. BuildTail places sections one step apart along z, with
 * widths from the note's wobble history. BuildPlain spaces equal widths evenly. Both reset the
 * section count but keep the u range from the last Begin.
 */
#include "gameplay/tail_strips.h"

#include "song/song_chart.h"

#include <algorithm>
#include <cmath>

namespace gameplay {

bool StripBuilder::Add(float x, float y, float z, float width) {
  // A full strip keeps its sections; the new one is dropped.
  if (sections_ >= kStripCapacity) return false;
  overlay::QuadVertex* pair = &vertices_[static_cast<std::size_t>(2 * sections_)];
  pair[0] = {x - width / 2.0f, y, z, overlay::kWhite, u_.left, 0.0f};
  pair[1] = {x + width / 2.0f, y, z, overlay::kWhite, u_.right, 0.0f};
  ++sections_;
  return true;
}

void StripBuilder::Finish() {
  // A single section gets v = 0 rather than a division by zero. Five sections get 0, 0.25, 0.5,
  // 0.75 and 1.
  const float n = sections_ > 1 ? static_cast<float>(sections_ - 1) : 1.0f;
  for (int i = 0; i < sections_; ++i) {
    const float v = static_cast<float>(i) / n;
    vertices_[static_cast<std::size_t>(2 * i)].v = v;
    vertices_[static_cast<std::size_t>(2 * i + 1)].v = v;
  }
}

float TailSectionWidth(const song::ChartNote& note, int section) {
  const std::size_t count = std::min(note.tailWobble.size(), note.tailPhase.size());
  if (count == 0) return kTailBaseWidth;
  const auto at = [&](int back) {
    const long long n = static_cast<long long>(count);
    // Reads the samples backwards from the note's index and wraps below zero: with 4 samples,
    // index 1 and back 2, (1 - 2) % 4 = -1, which becomes 3.
    long long index = (static_cast<long long>(note.segmentIndex) - back) % n;
    if (index < 0) index += n;
    const auto i = static_cast<std::size_t>(index);
    return TailWidth(note.tailWobble[i], note.tailPhase[i]);
  };
  // Blends each section toward the next older sample as the segment timer runs from 0 to 0.1.
  const float t = std::clamp(note.segmentTimer / 0.1f, 0.0f, 1.0f);
  return at(section) + (at(section + 1) - at(section)) * t;
}

bool StripBuilder::BuildTail(const song::ChartNote& note, float x, float y, float start, float end, float clip,
                             float widthScale) {
  sections_ = 0;
  end = std::min(end, clip);
  // n + 1 cross-sections; fewer than two sections make no tail.
  const int n = TailSectionCount(end - start, kStripCapacity - 1);
  if (n < 2) return false;
  for (int i = 0; i <= n; ++i) {
    // Sections sit a fixed step apart from start. The last two are moved: one to the clipped end,
    // and a half-width cap just past it that is also held at the clip.
    float z = start + kTailStep * static_cast<float>(i);
    float width = TailSectionWidth(note, i) * widthScale;
    if (i == n - 1) {
      z = end;
    } else if (i == n) {
      z = std::min(end + 0.4f * kTailStep, clip);
      width *= 0.5f;
    }
    Add(x, y, z, width);
  }
  Finish();
  return true;
}

void StripBuilder::BuildPlain(float length, float width, int quads) {
  sections_ = 0;
  // Clamping keeps quads + 1 sections within the capacity: length 10 with 4 quads puts sections at
  // z 0, 2.5, 5, 7.5 and 10.
  quads = std::clamp(quads, 1, kStripCapacity - 1);
  for (int i = 0; i <= quads; ++i) Add(0.0f, 0.0f, length * static_cast<float>(i) / static_cast<float>(quads), width);
  Finish();
}

} // namespace gameplay
