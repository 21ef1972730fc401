#pragma once
// The number of lanes (frets) of the highway: green, red, yellow, blue,
// orange. Charts, judging, the HUD and the input maps count with it.

namespace song {

inline constexpr int kLaneCount = 5;

} // namespace song
