#pragma once
// Autoplay: a perfect player for the headless simulator and the demo mode.
// Each frame, given the chart time judging will see, it says which frets to
// hold and whether to strum, tap, whammy or activate Star Power:
// - every group of notes sharing a tick is played in the first frame that
//   reaches its time, holding exactly its lanes; a single hammer-on whose
//   source was hit is tapped (the fret change plays it), anything else is
//   strummed;
// - frets stay as they are until the next group, so sustains are held to
//   their end; a sounding sustain of an intact phrase is whammied;
// - Star Power is activated when the meter is full.

#include "gameplay/performance.h"
#include "song/song_chart.h"

class CKeyboardState;
class CSettings;

#include <array>
#include <vector>

namespace gameplay {

class PlayScreen;

struct InputFrame {
  std::array<bool, kLanes> frets{};
  bool strum = false;     // press "Strum Down" this frame
  bool starPower = false; // press "Star Power Activate" this frame
  float whammy = 0.0f;
};

class Autoplay {
public:
  explicit Autoplay(song::SongChart& chart);
  // The input for the frame whose judging sees chart time `now`.
  InputFrame Next(const PlayScreen& screen, float now);
  // Back to the start of the chart (after a restart).
  void Rewind();

private:
  struct Group {
    float time = 0.0f;
    std::array<song::ChartNote*, kLanes> notes{};
    int count = 0;
  };
  std::vector<Group> groups_;
  std::size_t next_ = 0;
  std::array<bool, kLanes> frets_{};
  bool strummedLast_ = false;
  bool starPowerLast_ = false;
};

// Plays one frame's input on the keyboard through the player's key
// bindings: frets and whammy follow the frame; a strum or Star Power key
// goes down for the frame and up at the next call.
void PressKeys(const InputFrame& input, CKeyboardState& keyboard, const CSettings& settings);

} // namespace gameplay
