#include "gameplay/autoplay.h"

#include "input/actions.h"
#include "input/keyboard_state.h"

#include "gameplay/play_screen.h"

#include <algorithm>

namespace gameplay {

void PressKeys(const InputFrame& input, CKeyboardState& keyboard, const CSettings& settings) {
  using platform::MessageKind;
  const auto hold = [&](int action, bool down) {
    const int key = input::ActionKey(settings, action);
    if (key < 0 || keyboard.IsKeyHeld(key) == down) return;
    keyboard.OnMessage(down ? MessageKind::KeyDown : MessageKind::KeyUp, static_cast<std::uint32_t>(key));
  };
  // A strum or Star Power press goes down this frame and up at the next
  // call (a release clears the press edge).
  const auto tap = [&](int action, bool now) {
    hold(action, false);
    if (now) hold(action, true);
  };
  for (int lane = 0; lane < 5; ++lane) hold(ACTION_GREEN + lane, input.frets[static_cast<std::size_t>(lane)]);
  hold(ACTION_WHAMMY, input.whammy > 0.5f);
  tap(ACTION_STRUM_DOWN, input.strum);
  tap(ACTION_STAR_POWER, input.starPower);
}

Autoplay::Autoplay(song::SongChart& chart) {
  std::vector<song::ChartNote*> notes;
  for (int lane = 0; lane < kLanes; ++lane) {
    for (song::ChartNote& note : chart.Notes(chart.Difficulty(), lane)) notes.push_back(&note);
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const song::ChartNote* a, const song::ChartNote* b) { return a->tick < b->tick; });
  // Notes within the chord spread of a group's first note are judged as one
  // chord, so they are played together.
  std::int64_t groupTick = 0;
  for (song::ChartNote* note : notes) {
    const bool fits =
        !groups_.empty() && note->tick - groupTick <= kChordSpreadTicks && !groups_.back().notes[note->lane];
    if (!fits) {
      groups_.emplace_back();
      groups_.back().time = note->time;
      groupTick = note->tick;
    }
    groups_.back().notes[note->lane] = note;
    ++groups_.back().count;
  }
}

void Autoplay::Rewind() {
  next_ = 0;
  frets_ = {};
  strummedLast_ = starPowerLast_ = false;
}

InputFrame Autoplay::Next(const PlayScreen& screen, float now) {
  InputFrame input;
  // A press needs a release in between: after a strum or Star Power press
  // frame the button goes up for one frame.
  const bool canStrum = !strummedLast_;
  if (canStrum && next_ < groups_.size() && now >= groups_[next_].time) {
    const Group& group = groups_[next_++];
    for (int lane = 0; lane < kLanes; ++lane) frets_[lane] = group.notes[lane] != nullptr;
    bool tap = false;
    if (group.count == 1) {
      for (const song::ChartNote* note : group.notes) {
        if (note && note->isHopo && note->hopoSource && note->hopoSource->hit && !note->hopoSource->missed) tap = true;
      }
    }
    input.strum = !tap;
  }
  input.frets = frets_;
  strummedLast_ = input.strum;

  const Performance& perf = screen.Perf();
  if (!starPowerLast_ && !perf.starPowerActive && perf.starPower >= 1.0f) input.starPower = true;
  starPowerLast_ = input.starPower;

  // Whammy while a hit sustain of an intact phrase sounds.
  for (int lane = 0; lane < kLanes; ++lane) {
    if (!frets_[lane] || next_ == 0) continue;
    const song::ChartNote* note = groups_[next_ - 1].notes[lane];
    if (note && note->IsSustain() && note->hit && !note->missed && note->phrase && !note->phrase->broken &&
        now >= note->time && now < note->End()) {
      input.whammy = 1.0f;
    }
  }
  return input;
}

} // namespace gameplay
