#pragma once
// Renders a SongScore into its two stems at 44100 Hz: the backing (drums,
// bass, double-tracked rhythm guitar, pads, room reverb; stereo) and the
// lead guitar (plucked strings through drive and a cabinet; mono), which
// plays exactly the chart's Expert notes. Both stems share one gain so that
// their sum stays below full scale with the lead clearly on top.

#include "score.h"

#include <cstddef>
#include <vector>

namespace content::songs {

struct Stems {
  std::vector<float> backing; // interleaved stereo
  std::vector<float> lead;    // mono
  std::size_t frames = 0;
};

// `maxSeconds` > 0 cuts the render short (tests).
Stems RenderStems(const SongScore& score, double maxSeconds = 0.0);

// Backing and lead mixed into one stereo track (menu music, stings).
std::vector<float> RenderMix(const SongScore& score);
// The same as a seamless loop of exactly the score's length: the ring-out
// after the end is folded onto the start.
std::vector<float> RenderLoop(const SongScore& score);

// Frame of a tick in the rendered stems.
std::size_t FrameOfTick(const SongScore& score, int tick);

} // namespace content::songs
