// The demo songs: their structure, their charts on every difficulty as the
// game loads them, and their stems against the chart (lengths, levels, note
// onsets, reproducibility), rendered from the first bars of each song.

#include "audio/engine/analysis.h"
#include "audio/engine/decoder.h"
#include "song/set_list.h"
#include "song/song_chart.h"
#include "songs/score.h"
#include "songs/song_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using content::songs::SongScore;
constexpr int kRate = content::songs::kSampleRate;

// Composed once on first use and shared by every test here. The tests pick songs by index: tempo,
// tier and the fast song all depend on this order, slowest song first.
const std::vector<SongScore>& Songs() {
  static const std::vector<SongScore> songs = content::songs::ComposeDemoSongs();
  return songs;
}

// Decodes an Ogg stream held in memory into interleaved float samples. If the stream fails to
// open, it returns no samples and leaves channels at 0, and the callers' channel checks then fail.
std::vector<float> Decode(const std::vector<std::uint8_t>& bytes, int& channels) {
  std::unique_ptr<audio::engine::Decoder> decoder;
  std::vector<float> samples;
  channels = 0;
  if (audio::engine::OpenOggDecoder(audio::engine::MemorySource(bytes), decoder) != audio::engine::Result::Ok) {
    return samples;
  }
  channels = decoder->Format().channels;
  // Holds 4096 frames of up to two channels for each read.
  std::vector<float> block(4096 * 2);
  // Read returns a frame count, and the loop stops at the first read that yields none. Only frames
  // times channels values of each block are kept.
  while (std::size_t frames = decoder->Read(block.data(), 4096)) {
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * channels));
  }
  return samples;
}

// Parses the chart text, then builds the given difficulty against the song length. Returns false
// if either step fails.
bool LoadChart(const std::string& text, int difficulty, float lengthSeconds, song::SongChart& chart) {
  song::ChartSource source;
  if (!song::ParseChartSource(text, source)) return false;
  return static_cast<bool>(chart.Build(source, difficulty, lengthSeconds));
}

// Every note of a difficulty as the loader keeps it, in time order.
std::vector<const song::ChartNote*> AllNotes(const song::SongChart& chart, int difficulty) {
  std::vector<const song::ChartNote*> notes;
  // The chart hands notes out lane by lane, so they are gathered and sorted by tick, with lane
  // breaking ties. This puts the notes of one chord next to each other.
  for (int lane = 0; lane < song::kLaneCount; ++lane) {
    for (const song::ChartNote& note : chart.Notes(difficulty, lane)) notes.push_back(&note);
  }
  std::sort(notes.begin(), notes.end(), [](const song::ChartNote* a, const song::ChartNote* b) {
    return a->tick != b->tick ? a->tick < b->tick : a->lane < b->lane;
  });
  return notes;
}

// Mean high-frequency energy (squared first differences) of a mono signal
// between two times in seconds.
double EdgeEnergy(const std::vector<float>& x, double from, double to) {
  // The start is at least sample 1 because each term looks one sample back. The end is clamped to
  // the signal, so a window reaching past either end shrinks, and an empty window gives 0.
  const auto a = static_cast<std::size_t>(std::max(1.0, from * kRate));
  const auto b = static_cast<std::size_t>(std::max(1.0, std::min(to * kRate, static_cast<double>(x.size()))));
  double sum = 0.0;
  for (std::size_t n = a; n < b; ++n) sum += static_cast<double>(x[n] - x[n - 1]) * (x[n] - x[n - 1]);
  return b > a ? sum / static_cast<double>(b - a) : 0.0;
}

// How sharply the signal starts at `t`: the energy of the 4 ms after it
// against the 5 ms ending 2 ms before it.
double Attack(const std::vector<float>& x, double t) {
  // The small constant keeps a silent stretch before t from dividing by zero. The ratio is large
  // when the signal is quiet just before t and busy right after it.
  return EdgeEnergy(x, t, t + 0.004) / (EdgeEnergy(x, t - 0.007, t - 0.002) + 1e-9);
}

// Where within +-12 ms of `t` the signal starts most sharply, in seconds from t.
double SharpestAttackNear(const std::vector<float>& x, double t) {
  double best = -1.0, at = 0.0;
  // 49 probes half a millisecond apart cover -12 ms to +12 ms. The strict comparison keeps the
  // earliest of equal peaks.
  for (int step = -24; step <= 24; ++step) {
    const double d = step * 0.0005;
    const double attack = Attack(x, t + d);
    if (attack > best) best = attack, at = d;
  }
  return at;
}

TEST(DemoSongs, ThreeSongsOfDifferentTempoWithSongStructure) {
  const std::vector<SongScore>& songs = Songs();
  ASSERT_EQ(songs.size(), 3u);
  // Each index has an expected first tempo, so the songs must come in order of rising tempo.
  const double tempos[3] = {95.0, 130.0, 175.0};
  int withTempoChange = 0;
  std::set<std::string> titles, artists;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const SongScore& song = songs[i];
    SCOPED_TRACE(song.title);
    titles.insert(song.title);
    artists.insert(song.artist);
    EXPECT_GE(song.LengthSeconds(), 90.0);
    EXPECT_LE(song.LengthSeconds(), 180.0);
    EXPECT_DOUBLE_EQ(song.tempo.BpmAt(0), tempos[i]);
    // More than one entry in the tempo map means the tempo changes somewhere; exactly one song may
    // do so.
    if (song.tempo.Changes().size() > 1) ++withTempoChange;
    ASSERT_GE(song.sections.size(), 6u);
    EXPECT_EQ(song.sections.front().name, "intro");
    EXPECT_EQ(song.sections.back().name, "ending");
    for (const char* part : {"verse", "chorus", "solo"}) {
      EXPECT_TRUE(std::any_of(song.sections.begin(), song.sections.end(), [&](const auto& s) {
        return s.name == part;
      })) << part;
    }
    EXPECT_TRUE(std::any_of(song.lead.begin(), song.lead.end(), [](const auto& n) { return n.bend; }));
  }
  EXPECT_EQ(titles.size(), 3u);
  EXPECT_EQ(artists.size(), 3u);
  EXPECT_EQ(withTempoChange, 1);
  // The fast song is built on a hammer-on riff.
  const auto& comet = songs[2].lead;
  // A count above 150 hammer-on notes in the fast song's lead shows the riff is built from them.
  EXPECT_GT(std::count_if(comet.begin(), comet.end(), [](const auto& n) { return n.hammerOn; }), 150);
}

TEST(DemoSongs, ChartsLoadOnEveryDifficultyReducedFromExpert) {
  for (const SongScore& score : Songs()) {
    SCOPED_TRACE(score.title);
    const content::songs::SongFiles files = content::songs::BuildSongFiles(score, false);
    // Starts above any possible count, so the hardest level always passes the fewer-notes check.
    int previousCount = 1 << 30;
    // Goes from the hardest difficulty down, and each level must have fewer notes than the one
    // before it.
    for (int d = song::kDifficultyCount - 1; d >= 0; --d) {
      SCOPED_TRACE(d);
      song::SongChart chart;
      ASSERT_TRUE(LoadChart(files.chart, d, static_cast<float>(score.LengthSeconds()), chart));
      ASSERT_EQ(chart.Difficulty(), d);
      const std::vector<const song::ChartNote*> notes = AllNotes(chart, d);
      // Nothing is dropped as a duplicate, and each easier level has fewer notes.
      EXPECT_EQ(static_cast<int>(notes.size()), chart.NoteCount(d));
      EXPECT_LT(chart.NoteCount(d), previousCount);
      previousCount = chart.NoteCount(d);
      if (d == 0) {
        // The easiest level keeps at most half the notes of level 3.
        EXPECT_LE(2 * chart.NoteCount(0), chart.NoteCount(3));
      }

      // The lane limit is 3 on level 0, 4 on level 1 and 5 from level 2 up.
      const int lanes = d == 0 ? 3 : d == 1 ? 4 : 5;
      int hammerOns = 0, chords = 0, sustains = 0, phraseEnds = 0;
      for (std::size_t i = 0; i < notes.size(); ++i) {
        const song::ChartNote& note = *notes[i];
        EXPECT_LT(note.lane, lanes);
        hammerOns += note.isHopo;
        sustains += note.IsSustain();
        phraseEnds += note.lastOfPhrase;
        // Sorted order makes the notes of one tick adjacent, so each repeat of the previous tick
        // adds one chord note.
        if (i > 0 && notes[i - 1]->tick == note.tick) ++chords;
        // A sustain ends before the next note starts.
        if (i + 1 < notes.size() && notes[i + 1]->tick != note.tick) {
          EXPECT_LE(note.End(), notes[i + 1]->time);
        }
        EXPECT_LE(note.End(), chart.LengthSeconds());
      }
      EXPECT_GT(sustains, 0);
      EXPECT_FALSE(chart.Phrases(d).empty());
      EXPECT_EQ(phraseEnds, static_cast<int>(chart.Phrases(d).size())) << "every phrase holds notes";
      if (d == 0) {
        EXPECT_EQ(chords, 0);
      } else if (d >= 2) {
        EXPECT_GT(chords, 0);
      }
      if (d <= 1) {
        EXPECT_EQ(hammerOns, 0);
      }
      if (d == 3) {
        // The loader's hammer-ons are exactly the notes the guitar plays legato.
        std::set<int> legato, marked;
        // The comparison is between sets of ticks, so a chord marked as a hammer-on counts once.
        for (const auto& n : score.lead) {
          if (n.hammerOn) legato.insert(n.tick);
        }
        for (const song::ChartNote* n : notes) {
          if (n->isHopo) marked.insert(n->tick);
        }
        EXPECT_EQ(marked, legato);
      }
    }
  }
}

TEST(DemoSongs, SetListNamesEverySongChartInTiersEasiestFirst) {
  song::SetList list;
  // The set list text comes from the same song order, so tier i is expected to hold song i and
  // nothing else.
  list.LoadFromText(content::songs::SetListText(Songs()));
  ASSERT_EQ(list.TierCount(), 3);
  ASSERT_EQ(list.SongCount(), 3);
  for (int tier = 0; tier < 3; ++tier) {
    const SongScore& score = Songs()[static_cast<std::size_t>(tier)];
    ASSERT_EQ(list.SongCountInTier(tier), 1);
    EXPECT_FALSE(list.TierName(tier).empty());
    EXPECT_EQ(list.SongName(tier, 0), score.title);
    // Each entry's chart path must be the path the song files are written with.
    EXPECT_EQ(list.SongChart(tier, 0), content::songs::BuildSongFiles(score, false).chartPath);
  }
}

TEST(SongStems, MatchTheChartAndStayBelowFullScale) {
  for (const SongScore& full : Songs()) {
    SCOPED_TRACE(full.title);
    // Only the first 8 bars are rendered, which keeps audio generation short. The chart is built
    // from the same shortened score.
    const SongScore score = content::songs::FirstBars(full, 8);
    const content::songs::SongFiles files = content::songs::BuildSongFiles(score);
    int backingChannels = 0, guitarChannels = 0;
    const std::vector<float> backing = Decode(files.backing, backingChannels);
    const std::vector<float> guitar = Decode(files.guitar, guitarChannels);
    ASSERT_EQ(backingChannels, 2);
    ASSERT_EQ(guitarChannels, 1);
    const std::size_t frames = guitar.size();
    // The backing is interleaved stereo, so it holds two values for each guitar frame.
    EXPECT_EQ(backing.size(), 2 * frames);
    // The frame count is the score length times the sample rate, rounded to the nearest frame.
    EXPECT_EQ(frames, static_cast<std::size_t>(std::llround(score.LengthSeconds() * kRate)));

    song::SongChart chart;
    // The chart is built against the stem's own length, so no note may end after the audio does.
    const float length = static_cast<float>(frames) / kRate;
    ASSERT_TRUE(LoadChart(files.chart, 3, length, chart));
    const std::vector<const song::ChartNote*> notes = AllNotes(chart, 3);
    ASSERT_FALSE(notes.empty());
    EXPECT_LE(notes.back()->End(), length);

    // Levels: no clipping, alone or together; the backing never drops out;
    // the guitar stands out against it.
    float sumPeak = 0.0f;
    for (std::size_t n = 0; n < frames; ++n) {
      // Adds the mono guitar to each backing channel and keeps the largest absolute sum.
      sumPeak = std::max({sumPeak, std::fabs(backing[2 * n] + guitar[n]), std::fabs(backing[2 * n + 1] + guitar[n])});
    }
    EXPECT_LT(audio::engine::Peak(backing), 0.95f);
    EXPECT_LT(audio::engine::Peak(guitar), 0.95f);
    EXPECT_LT(sumPeak, 1.0f);
    const std::size_t second = static_cast<std::size_t>(kRate);
    // Checks RMS once for each whole second; a trailing partial second is not checked.
    for (std::size_t at = 0; at + second <= frames; at += second) {
      EXPECT_GT(audio::engine::Rms(std::span(backing).subspan(2 * at, 2 * second)), 0.003f) << "second " << at / second;
    }
    EXPECT_GT(audio::engine::Rms(guitar), 0.7f * audio::engine::Rms(backing));

    // Every Expert note starts in the guitar stem where the chart has it.
    std::set<int> ticks;
    // A chord's notes share a tick, so each onset is checked only once.
    for (const song::ChartNote* note : notes) ticks.insert(note->tick);
    for (int tick : ticks) {
      const double t = chart.TicksToSecondsExact(tick);
      // The sharpest attack found near each exact onset time must lie within 3 ms of it.
      EXPECT_NEAR(SharpestAttackNear(guitar, t), 0.0, 0.003) << "note at " << t << " s";
    }
  }
}

TEST(SongStems, TwoGenerationsAreByteIdentical) {
  // Builds four bars of the second song twice in one process from the same score; the chart text
  // and both stems must match byte for byte.
  const SongScore score = content::songs::FirstBars(Songs()[1], 4);
  const content::songs::SongFiles first = content::songs::BuildSongFiles(score);
  const content::songs::SongFiles second = content::songs::BuildSongFiles(score);
  ASSERT_FALSE(first.backing.empty());
  ASSERT_FALSE(first.guitar.empty());
  EXPECT_EQ(first.chart, second.chart);
  EXPECT_TRUE(first.backing == second.backing);
  EXPECT_TRUE(first.guitar == second.guitar);
}

} // namespace
