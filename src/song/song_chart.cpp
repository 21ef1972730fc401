#include "song/song_chart.h"

#include "platform/file_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace song {
namespace {

constexpr int kDuplicateTicks = 10;  // a note this close to another in its lane is dropped
constexpr int kChordTicks = 30;      // notes this close across lanes form a chord
constexpr int kHopoReachTicks = 140; // a hammer-on follows its source within this
constexpr float kLookBehind = 1.0f;  // lookups start at notes ended this long ago
constexpr float kSilentTailSeconds = 3.0f;
constexpr float kBeatLinesPastEnd = 10.0f;
// Bounds for hostile charts: beat lines generated and tail samples kept per
// note. Both lie far beyond anything a real song uses (a one-hour song at 300
// bpm has 36,000 half-beat lines; the highway shows 2 s of tail, 80 samples).
constexpr std::size_t kMaxBeatLines = 200000;
constexpr std::size_t kMaxTailSamples = 4000;

bool IsNeutral(const TempoEntry& e) { return e.time == 0.0f && e.speed == 1.0f; }

// Index of the first element of a running-maximum array that is >= value.
std::size_t FirstAtLeast(const std::vector<float>& runningMax, float value) {
  return static_cast<std::size_t>(std::lower_bound(runningMax.begin(), runningMax.end(), value) - runningMax.begin());
}

// FirstAtLeast by a cursor that moves from its previous answer: the same
// index, found in a few steps when successive values are close.
std::size_t FirstAtLeastFrom(const std::vector<float>& runningMax, float value, std::size_t& cursor) {
  if (std::isnan(value)) return cursor = 0;
  if (cursor > runningMax.size()) cursor = runningMax.size();
  while (cursor < runningMax.size() && runningMax[cursor] < value) ++cursor;
  while (cursor > 0 && !(runningMax[cursor - 1] < value)) --cursor;
  return cursor;
}

void BuildRunningMax(std::vector<float>& out, std::size_t count, auto valueAt) {
  out.resize(count);
  float best = -INFINITY;
  for (std::size_t i = 0; i < count; ++i) {
    best = std::max(best, valueAt(i));
    out[i] = best;
  }
}

int SaturatingAdd(int a, double b) {
  double sum = static_cast<double>(a) + b;
  if (sum >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(sum);
}

// The make-absolute rule: an absolute name, a name with ':' after its first
// character, or one that names an existing file as given, is used unchanged;
// otherwise it is taken relative to the program directory.
std::string ResolveAgainstProgram(const std::string& name, const std::string& programDirectory) {
  if (!name.empty() && name[0] == '\\') return name;
  return platform::MakeAbsolute(name, programDirectory);
}

} // namespace

void SongChart::Clear() {
  ReleaseAudio();
  for (auto& list : notes_) list.clear();
  for (auto& list : endIndex_) list.clear();
  for (auto& list : phrases_) list.clear();
  for (auto& list : phraseEndIndex_) list.clear();
  tempos_.clear();
  tempoWalk_.clear();
  beatLines_.clear();
  noteCount_.fill(0);
  baseScore_.fill(0);
  loaded_ = false;
  defaultFrequency_ = 44100.0f;
  appliedFrequency_ = defaultFrequency_;
  speed_ = 1.0f;
  songTime_ = 0.0f;
  resyncTimer_ = 0.0f;
  audioTime_ = 0.0f;
  pitchActive_ = true;
  playing_ = failed_ = ended_ = guitarMuted_ = false;
}

ChartLoadResult SongChart::Load(const std::string& path, int requestedDifficulty, audio::engine::System* sound,
                                const std::string& programDirectory) {
  Clear();
  const std::string base = programDirectory.empty() ? platform::ExecutableDirectory() : programDirectory;
  path_ = ResolveAgainstProgram(path, base);
  ChartSource source;
  ChartLoadResult result = ReadChartSource(path_, source);
  if (!result) return result;
  // Header values first so the audio names are known; Build checks the rest
  // before anything is opened.
  backingFile_ = ResolveAgainstProgram(source.backingFile, base);
  guitarFile_ = ResolveAgainstProgram(source.guitarFile, base);
  float backingLength = OpenAudio(sound);
  result = Build(source, requestedDifficulty, backingLength);
  if (!result) ReleaseAudio();
  return result;
}

ChartLoadResult SongChart::Build(const ChartSource& source, int requestedDifficulty, float backingLengthSeconds) {
  ChartLoadResult result;
  auto refuse = [&](std::string reason) {
    result.error = std::move(reason);
    return result;
  };
  if (source.clicksPerBeat < 2) return refuse("CLICKS must be at least 2");
  if (source.beatsPerMeasure <= 0) return refuse("TIMESIG beats per measure must be above 0");
  if (source.tempos.empty()) return refuse("the chart has no <TEMPO> entry");
  for (const TempoEntry& tempo : source.tempos) {
    if (!(tempo.bpm > 0.0f) || !std::isfinite(tempo.bpm)) return refuse("a <TEMPO> entry has a bpm of 0 or below");
    if (!std::isfinite(tempo.time) || !std::isfinite(tempo.speed)) return refuse("a <TEMPO> entry is not finite");
  }
  for (const ChartPhraseRecord& phrase : source.phrases) {
    if (phrase.difficulty < 0 || phrase.difficulty >= kDifficultyCount)
      return refuse("a <STARPOWER> difficulty is not 0 to 3");
    if (!std::isfinite(phrase.start) || !std::isfinite(phrase.length))
      return refuse("a <STARPOWER> entry is not finite");
  }
  for (const ChartNoteRecord& note : source.notes) {
    if (note.difficulty < 0 || note.difficulty >= kDifficultyCount) return refuse("a note DIFFICULTY is not 0 to 3");
    if (note.lane < 0 || note.lane >= kLaneCount) return refuse("a note TRACK is not 0 to 4");
    if (!std::isfinite(note.time) || !std::isfinite(note.duration))
      return refuse("a note TIME or DURATION is not finite");
  }

  // Keep what Load already resolved; a direct Build takes the names as given.
  if (backingFile_.empty()) backingFile_ = source.backingFile;
  if (guitarFile_.empty()) guitarFile_ = source.guitarFile;
  title_ = source.title;
  artist_ = source.artist;
  clicksPerBeat_ = source.clicksPerBeat;
  syncAdjust_ = source.syncAdjust;
  beatsPerMeasure_ = source.beatsPerMeasure;
  beatUnit_ = source.beatUnit;
  noteCount_.fill(0);
  baseScore_.fill(0);

  // Notes: count and score every one, drop those within 10 ticks of a note
  // already kept in the same list.
  std::array<std::set<int>, kDifficultyCount * kLaneCount> keptTicks;
  for (const ChartNoteRecord& record : source.notes) {
    const int d = record.difficulty;
    noteCount_[d] = noteCount_[d] == INT_MAX ? INT_MAX : noteCount_[d] + 1;
    baseScore_[d] = SaturatingAdd(baseScore_[d], 50.0);
    if (record.clickDuration >= kSustainMinTicks) {
      double beats = static_cast<double>(record.clickDuration) / clicksPerBeat_;
      baseScore_[d] = SaturatingAdd(baseScore_[d], std::floor(beats * 25.0));
    }
    std::set<int>& ticks = keptTicks[d * kLaneCount + record.lane];
    auto near = ticks.lower_bound(
        record.clickTime <= INT_MIN + kDuplicateTicks ? INT_MIN : record.clickTime - (kDuplicateTicks - 1));
    if (near != ticks.end() && static_cast<std::int64_t>(*near) - record.clickTime < kDuplicateTicks) continue;
    ticks.insert(record.clickTime);
    ChartNote note;
    note.tick = record.clickTime;
    note.lane = record.lane;
    note.difficulty = d;
    note.time = record.time;
    note.duration = record.duration;
    note.tickDuration = record.clickDuration;
    List(d, record.lane).push_back(std::move(note));
  }

  // Difficulty fallback: nearest lower difficulty with notes, else higher.
  difficulty_ = std::clamp(requestedDifficulty, 0, kDifficultyCount - 1);
  if (baseScore_[difficulty_] == 0) {
    int chosen = -1;
    for (int d = difficulty_ - 1; d >= 0 && chosen < 0; --d) {
      if (baseScore_[d] != 0) chosen = d;
    }
    for (int d = difficulty_ + 1; d < kDifficultyCount && chosen < 0; ++d) {
      if (baseScore_[d] != 0) chosen = d;
    }
    if (chosen >= 0) difficulty_ = chosen;
  }

  tempos_ = source.tempos;
  std::stable_sort(tempos_.begin(), tempos_.end(),
                   [](const TempoEntry& a, const TempoEntry& b) { return a.time < b.time; });
  BuildTempoIndex();
  for (const ChartPhraseRecord& record : source.phrases) {
    phrases_[record.difficulty].push_back({record.start, record.length, false, false});
  }
  for (int d = 0; d < kDifficultyCount; ++d) {
    auto& list = phrases_[d];
    std::stable_sort(list.begin(), list.end(),
                     [](const StarPowerPhrase& a, const StarPowerPhrase& b) { return a.start < b.start; });
    BuildRunningMax(phraseEndIndex_[d], list.size(), [&](std::size_t i) { return list[i].start + list[i].length; });
  }
  for (auto& list : notes_) {
    std::stable_sort(list.begin(), list.end(), [](const ChartNote& a, const ChartNote& b) { return a.time < b.time; });
    for (ChartNote& note : list) note.phrase = PhraseAt(note.time, note.difficulty);
  }
  RebuildEndIndex();
  MarkPhraseEnds();

  if (backingLengthSeconds >= 0.0f) {
    lengthSeconds_ = backingLengthSeconds;
  } else {
    // No backing audio: the song runs silently to the end of its last note.
    float lastEnd = 0.0f;
    for (int lane = 0; lane < kLaneCount; ++lane) {
      for (const ChartNote& note : List(difficulty_, lane)) {
        lastEnd = std::max(lastEnd, TicksToSeconds(note.tick) + note.duration);
      }
    }
    lengthSeconds_ = lastEnd + kSilentTailSeconds;
  }

  GenerateBeatLines();
  for (auto& list : notes_) {
    for (ChartNote& note : list) note.time = TicksToSeconds(note.tick);
  }
  RebuildEndIndex();
  MarkHammerOns();

  for (auto& list : notes_) {
    for (ChartNote& note : list) {
      if (note.duration > 0.1f) {
        double samples = std::ceil(40.0 * static_cast<double>(note.duration));
        std::size_t count = static_cast<std::size_t>(std::min(samples, static_cast<double>(kMaxTailSamples)));
        note.tailWobble.assign(count, 2.0f);
        note.tailPhase.assign(count, 0.0f);
      }
    }
  }
  loaded_ = true;
  result.ok = true;
  return result;
}

void SongChart::RebuildEndIndex() {
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const auto& list = notes_[i];
    BuildRunningMax(endIndex_[i], list.size(), [&](std::size_t k) { return list[k].End(); });
  }
}

void SongChart::BuildTempoIndex() {
  // The walk of TicksToSeconds, recorded before each entry: with x the tick
  // asked for, the walk uses entries while their tick <= x, i.e. up to the
  // first entry whose running maximum tick exceeds x.
  tempoWalk_.clear();
  tempoWalk_.reserve(tempos_.size() + 1);
  double seconds = 0.0;
  std::int64_t t0 = 0;
  double bpm = tempos_.empty() ? 0.0 : tempos_.front().bpm;
  std::int64_t maxTick = INT64_MIN;
  for (const TempoEntry& entry : tempos_) {
    maxTick = std::max<std::int64_t>(maxTick, entry.tick);
    tempoWalk_.push_back({seconds, t0, bpm, maxTick});
    if (bpm == 0.0 || bpm == 1.0) bpm = entry.bpm;
    seconds += static_cast<double>(entry.tick - t0) * 60.0 / (bpm * clicksPerBeat_);
    bpm = entry.bpm;
    t0 = entry.tick;
  }
  tempoWalk_.push_back({seconds, t0, bpm, INT64_MAX});
}

double SongChart::TicksToSecondsExact(std::int64_t ticks) const {
  if (tempoWalk_.empty() || clicksPerBeat_ <= 0) return 0.0;
  // Number of leading entries the walk uses.
  auto stop = std::upper_bound(tempoWalk_.begin(), tempoWalk_.end() - 1, ticks,
                               [](std::int64_t x, const TempoWalk& w) { return x < w.maxTick; });
  std::size_t used = static_cast<std::size_t>(stop - tempoWalk_.begin());
  const TempoWalk& state = used < tempos_.size() ? tempoWalk_[used] : tempoWalk_.back();
  return state.seconds + static_cast<double>(ticks - state.tick) * 60.0 / (state.bpm * clicksPerBeat_);
}

void SongChart::MarkPhraseEnds() {
  for (int d = 0; d < kDifficultyCount; ++d) {
    for (const StarPowerPhrase& phrase : phrases_[d]) {
      const float end = phrase.start + phrase.length;
      ChartNote* last = nullptr;
      for (int lane = 0; lane < kLaneCount; ++lane) {
        auto& list = List(d, lane);
        for (std::size_t i = FirstNoteFrom(lane, end, d); i < list.size() && list[i].time <= end; ++i) {
          if (list[i].phrase && (!last || list[i].time > last->time)) last = &list[i];
        }
      }
      if (last) last->lastOfPhrase = true;
    }
  }
}

void SongChart::GenerateBeatLines() {
  beatLines_.clear();
  const std::int64_t step = clicksPerBeat_ / 2;
  const std::int64_t measure = 2 * static_cast<std::int64_t>(beatsPerMeasure_);
  const float limit = lengthSeconds_ + kBeatLinesPastEnd;
  for (std::int64_t k = 0; beatLines_.size() < kMaxBeatLines; ++k) {
    BeatLine line;
    line.time = TicksToSeconds(k * step);
    line.kind = k % measure == 0 ? 0 : (k % 2 == 0 ? 1 : 2);
    beatLines_.push_back(line);
    if (line.time >= limit || !(line.time == line.time)) break;
  }
}

void SongChart::MarkHammerOns() {
  for (int d = 0; d < kDifficultyCount; ++d) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
      // Where each lane's notes start for the note being marked. Notes come
      // in time order, so each cursor moves forward a little per note.
      std::array<std::size_t, kLaneCount> cursor{};
      for (ChartNote& r : List(d, lane)) {
        const std::int64_t rt = r.tick;
        const ChartNote* s = nullptr;
        bool chord = false;
        // FirstNoteFrom's reading of the time (-1 stands for now).
        const float from = (r.time == -1.0f ? Now() : r.time) - kLookBehind;
        for (int other = 0; other < kLaneCount && !chord; ++other) {
          const auto& list = List(d, other);
          const std::size_t first = FirstAtLeastFrom(endIndex_[d * kLaneCount + other], from, cursor[other]);
          for (std::size_t i = first; i < list.size(); ++i) {
            const ChartNote& p = list[i];
            const std::int64_t pt = p.tick;
            if (&p != &r && p.lane != r.lane && pt >= rt - kChordTicks && pt <= rt + kChordTicks) {
              chord = true;
              break;
            }
            if (pt >= rt + kChordTicks) break;
            if (s && pt >= static_cast<std::int64_t>(s->tick) - kChordTicks &&
                pt <= static_cast<std::int64_t>(s->tick) + kChordTicks && p.lane != s->lane) {
              s = nullptr;
            } else if (pt >= rt - kHopoReachTicks && pt < rt - kChordTicks && (!s || s->tick < p.tick)) {
              s = &p;
            }
          }
        }
        if (!chord && s && s->lane != r.lane) {
          r.isHopo = true;
          r.hopoSource = s;
        }
      }
    }
  }
}

std::span<ChartNote> SongChart::Notes(int difficulty, int lane) {
  if (!ValidDifficulty(difficulty) || lane < 0 || lane >= kLaneCount) return {};
  return List(difficulty, lane);
}

std::span<const ChartNote> SongChart::Notes(int difficulty, int lane) const {
  if (!ValidDifficulty(difficulty) || lane < 0 || lane >= kLaneCount) return {};
  return List(difficulty, lane);
}

std::size_t SongChart::FirstNoteFrom(int lane, float t, int difficulty) const {
  if (difficulty == -1) difficulty = difficulty_;
  if (t == -1.0f) t = Now();
  if (!ValidDifficulty(difficulty) || lane < 0 || lane >= kLaneCount) return 0;
  return FirstAtLeast(endIndex_[difficulty * kLaneCount + lane], t - kLookBehind);
}

std::size_t SongChart::FirstBeatLineFrom() const {
  const float from = Now() - kLookBehind;
  // Beat line times rise with the tick; a walk from the front finds the same.
  std::size_t i =
      static_cast<std::size_t>(std::lower_bound(beatLines_.begin(), beatLines_.end(), from,
                                                [](const BeatLine& line, float t) { return line.time < t; }) -
                               beatLines_.begin());
  // Guard the rare tempo map whose line times are not ascending.
  while (i > 0 && beatLines_[i - 1].time >= from) --i;
  return i;
}

std::span<StarPowerPhrase> SongChart::Phrases(int difficulty) {
  if (!ValidDifficulty(difficulty)) return {};
  return phrases_[difficulty];
}

std::span<const StarPowerPhrase> SongChart::Phrases(int difficulty) const {
  if (!ValidDifficulty(difficulty)) return {};
  return phrases_[difficulty];
}

StarPowerPhrase* SongChart::PhraseAt(float time, int difficulty) {
  if (!ValidDifficulty(difficulty)) return nullptr;
  auto& list = phrases_[difficulty];
  // Phrases are sorted by start; the walk stops at the first starting after
  // `time`, so the answer is the first phrase (by running end maximum) whose
  // end reaches `time`, if it starts by then.
  std::size_t i = FirstAtLeast(phraseEndIndex_[difficulty], time);
  if (i < list.size() && list[i].start <= time) return &list[i];
  return nullptr;
}

int SongChart::PhraseIndex(const StarPowerPhrase* phrase, int difficulty) const {
  if (!phrase || !ValidDifficulty(difficulty)) return -1;
  const auto& list = phrases_[difficulty];
  if (list.empty() || phrase < list.data() || phrase >= list.data() + list.size()) return -1;
  return static_cast<int>(phrase - list.data());
}

float SongChart::CurrentSpeed() const {
  const float now = Now();
  const TempoEntry* previous = nullptr;
  for (const TempoEntry& entry : tempos_) {
    if (entry.time >= now) {
      if (previous && !IsNeutral(*previous)) return previous->speed;
      if (!IsNeutral(entry)) return entry.speed;
    }
    previous = &entry;
  }
  return tempos_.empty() ? 1.0f : tempos_.back().speed;
}

float SongChart::CurrentBpm() const {
  const float now = Now();
  const TempoEntry* previous = nullptr;
  for (const TempoEntry& entry : tempos_) {
    if (entry.time >= now) {
      if (previous && !IsNeutral(*previous)) return previous->bpm;
      if (!IsNeutral(entry)) return entry.bpm;
    }
    previous = &entry;
  }
  return tempos_.empty() ? 1.0f : tempos_.back().bpm;
}

void SongChart::Restart() {
  for (auto& list : notes_) {
    // hitByTap too: a note tapped in the previous run must score again.
    for (ChartNote& note : list) note.hit = note.missed = note.hitByTap = false;
  }
  for (auto& list : phrases_) {
    for (StarPowerPhrase& phrase : list) phrase.broken = phrase.consumed = false;
  }
  // A restarted song has neither failed nor ended.
  failed_ = ended_ = false;
  StopPlayback();
  StartPlayback();
}

void SongChart::UpdateClock(float dt) {
  if (!playing_) return;
  if (!ended_) {
    resyncTimer_ += dt;
    songTime_ += dt * speed_;
  }
  if (songTime_ >= lengthSeconds_ - 0.1f) ended_ = true;
  if (resyncTimer_ > 0.01f) {
    resyncTimer_ = 0.0f;
    if (!HasAudio()) return;
    audioTime_ = BackingPositionSeconds();
    const float difference = songTime_ - audioTime_;
    if (difference < -0.05f) {
      ApplyFrequency(speed_ * (defaultFrequency_ - 1000.0f));
    } else if (difference > 0.05f) {
      ApplyFrequency(speed_ * (defaultFrequency_ + 1000.0f));
    } else {
      ApplyFrequency(speed_ * defaultFrequency_);
    }
  }
}

} // namespace song
