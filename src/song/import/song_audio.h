#pragma once
// The audio stems of a community song folder and how they become the chart's
// two streams: "guitar" is the lead; "song" is the backing, and the other
// stems some folders carry (rhythm, bass, drums, keys, vocals) are mixed into
// it. Every stem is opened before anything is written, so a file that will
// not open refuses the song with its name and the decoder's reason.

#include <string>
#include <vector>

namespace song::import {

struct Stem {
  std::string name; // file name as found, e.g. "Song.ogg"
  std::string path; // full path
  std::string role; // lower-case stem name without extension: "song", "guitar", "drums_1", ...
  int sampleRate = 0;
  int channels = 0;
  double seconds = 0.0;
};

// Holds pointers into its own `stems`: moved, never copied.
struct StemPlan {
  StemPlan() = default;
  StemPlan(const StemPlan&) = delete;
  StemPlan& operator=(const StemPlan&) = delete;
  StemPlan(StemPlan&&) = default;
  StemPlan& operator=(StemPlan&&) = default;

  bool ok = false;
  std::string error;
  const Stem* guitar = nullptr;
  std::vector<const Stem*> backing; // one: used as it is; several: mixed
  std::vector<Stem> stems;          // every stem found that opened
  std::vector<std::string> skipped; // files left out, with the reason
};

// Finds and opens the stems of `folder`.
StemPlan PlanStems(const std::string& folder);

// Mixes `stems` (same sample rate) into a stereo 16-bit WAV file at `path`.
bool MixStems(const std::vector<const Stem*>& stems, const std::string& path, std::string& error);

// A short silent WAV file, the guitar stream of a song that has none.
bool WriteSilence(const std::string& path);

} // namespace song::import
