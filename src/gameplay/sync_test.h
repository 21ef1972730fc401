#pragma once
// Audio/video sync measurement: a whole song played by the autoplayer on the
// keyboard through the play screen and the real mixer (silent output, time
// simulated), with the game loop running at irregular frame times. After
// every playing frame the song clock is compared with the backing stream's
// play position.

#include <string>
#include <vector>

namespace gameplay {

struct SyncTestOptions {
  std::string chartPath;
  std::string programDirectory; // audio names are resolved here (default: the chart's folder)
  int difficulty = 3;
  unsigned seed = 1;
  float minFps = 30.0f;
  float maxFps = 240.0f;
  float stallChance = 0.005f; // per frame
  float stallSeconds = 0.1f;
  // The output device mixes in periods of this many frames at 44.1 kHz as
  // time passes (1024: about 23 ms); 0 mixes exactly each frame's time.
  int periodFrames = 1024;
};

struct SyncTestResult {
  bool ok = false;
  std::string error;
  long long frames = 0;
  int stalls = 0;
  float songSeconds = 0.0f; // song clock at the last measurement
  float medianMs = 0.0f;    // of |clock - position|
  float p99Ms = 0.0f;
  float maxMs = 0.0f;
  float endDriftMs = 0.0f; // clock - position, mean of the last second
  int notesHit = 0;
  int noteCount = 0;
};

SyncTestResult RunSyncTest(const SyncTestOptions& options);

// Writes a song made in code to `directory`: "song.sng" with a backing and a
// guitar track ("backing.wav", "guitar.wav") of `seconds` at 120 bpm, a
// chord progression with a bass line and a lead, charted on every
// difficulty. Returns the chart's path ("" on failure).
std::string WriteSyncTestSong(const std::string& directory, float seconds);

} // namespace gameplay
