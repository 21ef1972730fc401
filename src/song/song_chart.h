#pragma once
// SongChart: the song in play. Loaded from a `.sng` chart: title and artist,
// the two audio files, the timing grid (ticks per beat, time signature, tempo
// map) and the notes and Star Power phrases of all four difficulties, plus
// the data derived at load (note times from ticks, beat lines, phrase ends,
// hammer-on marks, counts). It also owns the song's two audio streams and the
// song clock that judging and drawing read.
//
// Lists are vectors sorted at load; records are never moved afterwards, so
// the pointers between them (a note's phrase and hammer-on source) stay
// valid for the life of the chart.

#include "song/lanes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace audio::engine {
class System;
}

namespace song {

inline constexpr int kDifficultyCount = 4;
// A note is a sustain when its tick length is at least this.
inline constexpr int kSustainMinTicks = 162;

struct StarPowerPhrase {
  float start = 0.0f;
  float length = 0.0f;
  bool broken = false;   // a note of the phrase was missed
  bool consumed = false; // its reward was paid out or forfeited
};

struct ChartNote {
  int tick = 0;
  int lane = 0;
  int difficulty = 0;
  float time = 0.0f;
  float duration = 0.0f;
  int tickDuration = 0;
  bool isHopo = false;
  bool missed = false;
  bool hit = false;
  bool lastOfPhrase = false;
  bool hitByTap = false;
  StarPowerPhrase* phrase = nullptr;
  const ChartNote* hopoSource = nullptr;

  // Sustain-tail animation state, driven by the highway drawing.
  int segmentIndex = 0;
  float wobble = 2.0f;
  float segmentTimer = 0.0f;
  float segmentPhase = 0.0f;
  std::vector<float> tailWobble;
  std::vector<float> tailPhase;

  bool IsSustain() const { return tickDuration >= kSustainMinTicks; }
  float End() const { return time + duration; }
};

struct TempoEntry {
  float time = 0.0f;
  float speed = 1.0f;
  int tick = 0;
  float bpm = 120.0f;
};

struct BeatLine {
  float time = 0.0f;
  int kind = 0; // 0 measure line, 1 beat line, 2 half-beat line
};

// The raw content of a chart file, before anything is derived from it.
struct ChartNoteRecord {
  int difficulty = 0;
  float time = 0.0f;
  float duration = 0.0f;
  int clickTime = 0;
  int clickDuration = 0;
  int lane = 0;
};
struct ChartPhraseRecord {
  int difficulty = 0;
  float start = 0.0f;
  float length = 0.0f;
};
struct ChartSource {
  std::string backingFile, guitarFile, title, artist;
  int clicksPerBeat = 0;
  float syncAdjust = 0.0f;
  int beatsPerMeasure = 0;
  int beatUnit = 0;
  std::vector<TempoEntry> tempos;         // file order
  std::vector<ChartPhraseRecord> phrases; // file order
  std::vector<ChartNoteRecord> notes;     // file order
};

struct ChartLoadResult {
  bool ok = false;
  std::string error; // why the chart was refused; empty when ok
  explicit operator bool() const { return ok; }
};

// Reads a chart document into a ChartSource, checking that every required
// entry is present with enough values and every index is in range.
ChartLoadResult ReadChartSource(const std::string& path, ChartSource& out);
// The same from chart text already in memory (tests, fuzzing).
ChartLoadResult ParseChartSource(std::string_view text, ChartSource& out);

class SongChart {
public:
  SongChart();
  ~SongChart();
  SongChart(const SongChart&) = delete;
  SongChart& operator=(const SongChart&) = delete;

  // Loads the chart at `path` for the requested difficulty and opens its
  // audio through `sound` (none: no audio; the song then runs silently for
  // the length of its notes). Relative names of the chart and its audio are
  // resolved against `programDirectory` (default: the executable's
  // directory). A chart that cannot be played is refused with a reason.
  ChartLoadResult Load(const std::string& path, int requestedDifficulty, audio::engine::System* sound = nullptr,
                       const std::string& programDirectory = {});
  // Builds the chart from content already read; `backingLengthSeconds` < 0
  // means the backing audio could not be opened.
  ChartLoadResult Build(const ChartSource& source, int requestedDifficulty, float backingLengthSeconds);

  // --- Lookups --------------------------------------------------------
  // The notes of one (difficulty, lane) list, ascending by load order.
  std::span<ChartNote> Notes(int difficulty, int lane);
  std::span<const ChartNote> Notes(int difficulty, int lane) const;
  // Index into Notes(difficulty, lane) of the first note whose time +
  // duration >= t - 1 s (Notes().size() when none). t < 0 (-1) means chart
  // time now; difficulty -1 the current one.
  std::size_t FirstNoteFrom(int lane, float t = -1.0f, int difficulty = -1) const;
  // Index of the first beat line with time >= chart time now - 1 s.
  std::size_t FirstBeatLineFrom() const;
  const std::vector<BeatLine>& BeatLines() const { return beatLines_; }
  const std::vector<TempoEntry>& Tempos() const { return tempos_; }
  std::span<StarPowerPhrase> Phrases(int difficulty);
  std::span<const StarPowerPhrase> Phrases(int difficulty) const;
  // The first phrase of `difficulty` with start <= time <= start + length.
  StarPowerPhrase* PhraseAt(float time, int difficulty);
  // Index of a phrase within its difficulty's list; -1 for none.
  int PhraseIndex(const StarPowerPhrase* phrase, int difficulty) const;

  double TicksToSecondsExact(std::int64_t ticks) const;
  float TicksToSeconds(std::int64_t ticks) const { return static_cast<float>(TicksToSecondsExact(ticks)); }
  float CurrentSpeed() const;
  float CurrentBpm() const;

  // --- Accessors -----------------------------------------------------
  const std::string& Title() const { return title_; }
  const std::string& Artist() const { return artist_; }
  const std::string& BackingFile() const { return backingFile_; }
  const std::string& GuitarFile() const { return guitarFile_; }
  const std::string& Path() const { return path_; }
  float LengthSeconds() const { return lengthSeconds_; }
  int NoteCount(int difficulty) const { return ValidDifficulty(difficulty) ? noteCount_[difficulty] : 0; }
  int BaseScore(int difficulty) const { return ValidDifficulty(difficulty) ? baseScore_[difficulty] : 0; }
  int Difficulty() const { return difficulty_; }
  int ClicksPerBeat() const { return clicksPerBeat_; }
  int BeatsPerMeasure() const { return beatsPerMeasure_; }
  int BeatUnit() const { return beatUnit_; }
  float SyncAdjust() const { return syncAdjust_; }
  bool Loaded() const { return loaded_; }

  // --- Song clock and playback ---------------------------------------
  float SongTime() const { return songTime_; }
  // Chart time now: the song clock plus the sync offset.
  float Now() const { return songTime_ + syncAdjust_; }
  bool Playing() const { return playing_; }
  bool Failed() const { return failed_; }
  bool Ended() const { return ended_; }
  void SetFailed(bool failed) { failed_ = failed; }
  float Speed() const { return speed_; }
  float AudioTime() const { return audioTime_; }
  float DefaultFrequency() const { return defaultFrequency_; }
  bool PitchActive() const { return pitchActive_; }
  bool GuitarMuted() const { return guitarMuted_; }
  bool HasAudio() const;

  void StartPlayback();
  void StopPlayback();
  void PausePlayback();
  void ResumePlayback();
  void MuteGuitar();
  void UnmuteGuitar();
  void SetSpeed(float factor);
  void SetWhammy(float whammy);
  // Clears every note's hit and missed and every phrase's flags, then
  // starts playback again from the top.
  void Restart();
  // Advances the song clock and keeps the audio in step with it.
  void UpdateClock(float dt);
  // Where the backing stream is playing now, in seconds (0 without one):
  // what the clock is kept in step with (sync measurements).
  float PlaybackPositionSeconds() const { return BackingPositionSeconds(); }
  // Frequency last applied to both channels (for tests and traces).
  float AppliedFrequency() const { return appliedFrequency_; }

  // Test seam: puts the song clock at `t` exactly. Stepping UpdateClock
  // there instead accumulates rounding, and the judging tests check the
  // window edges to the last bit.
  void SetSongTimeForTest(float t) { songTime_ = t; }

private:
  static bool ValidDifficulty(int d) { return d >= 0 && d < kDifficultyCount; }
  std::vector<ChartNote>& List(int difficulty, int lane) { return notes_[difficulty * kLaneCount + lane]; }
  const std::vector<ChartNote>& List(int difficulty, int lane) const { return notes_[difficulty * kLaneCount + lane]; }
  void RebuildEndIndex();
  void BuildTempoIndex();
  void MarkPhraseEnds();
  void GenerateBeatLines();
  void MarkHammerOns();
  void Clear();

  // Audio part (song_chart_audio.cpp).
  struct Audio;
  float OpenAudio(audio::engine::System* sound);
  void ReleaseAudio();
  void ApplyFrequency(float frequency);
  float BackingPositionSeconds() const;

  std::string path_;
  std::string backingFile_, guitarFile_, title_, artist_;
  int clicksPerBeat_ = 0;
  int beatsPerMeasure_ = 0;
  int beatUnit_ = 0;
  float syncAdjust_ = 0.0f;
  float lengthSeconds_ = 0.0f;
  int difficulty_ = 0;
  std::array<int, kDifficultyCount> noteCount_{};
  std::array<int, kDifficultyCount> baseScore_{};
  bool loaded_ = false;

  std::array<std::vector<ChartNote>, kDifficultyCount * kLaneCount> notes_;
  // Per list: running maximum of note end times, so FirstNoteFrom is a
  // binary search that finds the same note as a walk from the front.
  std::array<std::vector<float>, kDifficultyCount * kLaneCount> endIndex_;
  std::array<std::vector<StarPowerPhrase>, kDifficultyCount> phrases_;
  std::array<std::vector<float>, kDifficultyCount> phraseEndIndex_;
  std::vector<TempoEntry> tempos_;
  // Per tempo entry: the state of the tick-to-seconds walk just before it.
  struct TempoWalk {
    double seconds;
    std::int64_t tick;
    double bpm;
    std::int64_t maxTick; // largest tick among entries up to this one
  };
  std::vector<TempoWalk> tempoWalk_;
  std::vector<BeatLine> beatLines_;

  // Song clock.
  float defaultFrequency_ = 44100.0f;
  float speed_ = 1.0f;
  float songTime_ = 0.0f;
  float resyncTimer_ = 0.0f;
  float audioTime_ = 0.0f;
  float appliedFrequency_ = 44100.0f;
  bool pitchActive_ = true;
  bool playing_ = false;
  bool failed_ = false;
  bool ended_ = false;
  bool guitarMuted_ = false;
  std::unique_ptr<Audio> audio_;
};

} // namespace song
