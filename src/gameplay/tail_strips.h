#pragma once
// Strips: runs of quads along +z drawn as one triangle strip (sustain tails,
// the glow over held tails, the Star Power bar glow). Every vertex is white
// with a position and texture coordinates; cross-section i of n has its two
// vertices at x - w/2 and x + w/2, u from the strip's left and right values
// and v = i / n. The vertices live in a fixed array, so building a strip
// never allocates.

#include "gameplay/highway_layout.h"
#include "overlay/overlay_types.h"

#include <array>
#include <span>

namespace song {
struct ChartNote;
}

namespace gameplay {

class StripBuilder {
public:
  // Starts a strip with u running from `left` to `right`.
  void Begin(RowSpan u) {
    u_ = u;
    sections_ = 0;
  }
  // Appends a cross-section; false when the strip is full.
  bool Add(float x, float y, float z, float width);
  // Sets v = i / n on every section; call when all are added.
  void Finish();

  int Sections() const { return sections_; }
  // Triangles of the strip (0 below two sections).
  int Triangles() const { return sections_ >= 2 ? 2 * (sections_ - 1) : 0; }
  std::span<const overlay::QuadVertex> Vertices() const {
    return {vertices_.data(), static_cast<std::size_t>(2 * sections_)};
  }

  // A sustain tail in lane `x`: from z `start` to `end` (clipped at `clip`),
  // each width from the note's wobble samples read backwards from the write
  // index. The next-to-last section lies at the end and the last 0.4 of a
  // step beyond it with half the width. Returns false (nothing built) for a
  // tail shorter than two sections. `widthScale` widens the strip (glows).
  bool BuildTail(const song::ChartNote& note, float x, float y, float start, float end, float clip,
                 float widthScale = 1.0f);
  // A strip of constant width with its length divided evenly into `quads`.
  void BuildPlain(float length, float width, int quads);

private:
  std::array<overlay::QuadVertex, 2 * kStripCapacity> vertices_{};
  int sections_ = 0;
  RowSpan u_;
};

// Width of a tail at cross-section `section` from the note's samples
// (kTailBaseWidth when it has none).
float TailSectionWidth(const song::ChartNote& note, int section);

} // namespace gameplay
