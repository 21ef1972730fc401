/*
 * Checks chart loading in two steps: ChartBuilder writes .sng text, ParseChartSource reads it into
 * a ChartSource, and SongChart::Build turns that into playable notes for one difficulty and a
 * backing length. Load does both steps from a file. The tests cover the text grammar, the
 * refusals, note timing, hammer-on and phrase marks, beat lines and difficulty fallback. They also
 * drive the playback clock, which advances only after StartPlayback.
 */
#include "song/song_chart.h"

#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using song::ChartLoadResult;
using song::ChartNote;
using song::ChartSource;
using song::SongChart;
using test::ChartBuilder;

// Builds a chart from builder text with no audio (length from the notes)
// or with the given backing length.
ChartLoadResult Build(SongChart& chart, const ChartBuilder& builder, int difficulty = 3, float length = 60.0f) {
  // A parse failure is returned before Build runs, so the caller sees whichever step refused
  // first.
  ChartSource source;
  ChartLoadResult parsed = song::ParseChartSource(builder.Text(), source);
  if (!parsed) return parsed;
  return chart.Build(source, difficulty, length);
}

// Returns the first refusal's message, or an empty string when both parsing and building accept
// the text; it always builds difficulty 3 with a 10 s backing length.
std::string Refusal(const std::string& text) {
  ChartSource source;
  ChartLoadResult parsed = song::ParseChartSource(text, source);
  if (!parsed) return parsed.error;
  SongChart chart;
  ChartLoadResult built = chart.Build(source, 3, 10.0f);
  return built ? std::string() : built.error;
}

// Each case changes one field of an accepted one-note chart, and its error must name the entry it
// broke; the last check proves that the unchanged chart loads, so each refusal comes from its own
// change.
TEST(SongChartLoad, RefusesChartsItCannotPlay) {
  struct Case {
    const char* name;
    std::string text;
    const char* errorPart;
  };
  ChartBuilder good;
  good.notes.push_back({3, 0, 0, 0, 0.0f, 0.0f});
  // Each case copies `good`, so changes never pile up from one case to the next.
  auto with = [&](auto change) {
    ChartBuilder b = good;
    change(b);
    return b.Text();
  };
  const Case cases[] = {
      {"clicks 1", with([](ChartBuilder& b) { b.clicks = 1; }), "CLICKS"},
      {"clicks 0", with([](ChartBuilder& b) { b.clicks = 0; }), "CLICKS"},
      {"no tempo", with([](ChartBuilder& b) { b.tempoLines = {"# none"}; }), "TEMPO"},
      {"bpm 0", with([](ChartBuilder& b) { b.bpm = 0.0f; }), "bpm"},
      {"bpm negative", with([](ChartBuilder& b) { b.tempoLines = {"<TEMPO>:0:1:0:-120"}; }), "bpm"},
      {"tempo too few values", with([](ChartBuilder& b) { b.tempoLines = {"<TEMPO>:0:1:0"}; }), "TEMPO"},
      {"timesig 0", with([](ChartBuilder& b) { b.timesig = "0:4"; }), "TIMESIG"},
      {"timesig one value", with([](ChartBuilder& b) { b.timesig = "4"; }), "TIMESIG"},
      {"no timesig", with([](ChartBuilder& b) { b.timesig.clear(); }), "TIMESIG"},
      {"no base", with([](ChartBuilder& b) { b.base.clear(); }), "BASE"},
      {"no guitar", with([](ChartBuilder& b) { b.guitar.clear(); }), "GUITAR"},
      {"no title", with([](ChartBuilder& b) { b.title.clear(); }), "TRACK"},
      {"no artist", with([](ChartBuilder& b) { b.artist.clear(); }), "ARTIST"},
      {"difficulty 4", with([](ChartBuilder& b) {
         // The extra note sits at tick 10, away from the note at tick 0, so only its difficulty
         // can cause the refusal; the other cases treat 0 to 3 as the range.
         b.notes.push_back({4, 10, 0, 0, 0.0f, 0.0f});
       }),
       "DIFFICULTY"},
      {"difficulty -1", with([](ChartBuilder& b) {
         b.notes.push_back({-1, 10, 0, 0, 0.0f, 0.0f});
       }),
       "DIFFICULTY"},
      {"lane 5", with([](ChartBuilder& b) {
         // Lanes 5 and -1 fall outside the five lanes 0 to 4 that the other tests use.
         b.notes.push_back({3, 10, 5, 0, 0.0f, 0.0f});
       }),
       "TRACK"},
      {"lane -1", with([](ChartBuilder& b) {
         b.notes.push_back({3, 10, -1, 0, 0.0f, 0.0f});
       }),
       "TRACK"},
      {"phrase difficulty 4", with([](ChartBuilder& b) { b.Phrase(0, 1, 4); }), "STARPOWER"},
      {"phrase too few values", with([](ChartBuilder& b) { b.extra = "<STARPOWER>:3:1.0\n"; }), "STARPOWER"},
      {"note entry without value", with([](ChartBuilder& b) { b.extra = "[NOTE]\n<CLICKTIME>\n[/NOTE]\n"; }),
       "CLICKTIME"},
      {"infinite note time", with([](ChartBuilder& b) { b.extra = "[NOTE]\n<TIME>:1e99\n[/NOTE]\n"; }), "finite"},
      {"nan tempo time", with([](ChartBuilder& b) { b.tempoLines = {"<TEMPO>:nan:1:0:120"}; }), "finite"},
  };
  // An accepted chart gives an empty error, in which find returns npos, so a case that wrongly
  // loads fails here too.
  for (const Case& c : cases) {
    std::string error = Refusal(c.text);
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": '" << error << "'";
  }
  EXPECT_EQ(Refusal(good.Text()), "");
}

// The chart is read in one pass over the document; these are the grammar's
// corners that pass decides on: which of several entries counts, what nested
// or unclosed sections hold, comments, NUL line ends, cut lines, depth.
TEST(SongChartLoad, DocumentGrammarCorners) {
  // The first 28 characters are the BASE line (13) and the GUITAR line (15), so the cut header in
  // one case stops just before <TRACK>.
  const std::string header = "<BASE>:b.ogg\n<GUITAR>:g.ogg\n<TRACK>:T\n<ARTIST>:A\n<CLICKS>:480\n<TIMESIG>:4:4\n";
  const std::string tempo = "<TEMPO>:0:1:0:120\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error; // "" when read
    int notes;
    int firstLane;   // lane of the first note, when there is one
    float firstTime; // TIME of the first note
    std::string title;
  };
  // Nested past the depth limit and closed again: back inside the note.
  const std::string deep = [] {
    std::string text;
    for (int d = 0; d < 70; ++d) text += "[S" + std::to_string(d) + "]\n<TRACK>:4\n";
    for (int d = 0; d < 70; ++d) text += "[/S]\n";
    return text;
  }();
  const Case cases[] = {
      {"header after the notes, first of each counts",
       tempo + "[NOTE]\n<TRACK>:2\n[/NOTE]\n" + header + "<TRACK>:Later\n", "", 1, 2, 0.0f, "T"},
      {"a section with children is no header entry", "[TRACK]\n<X>:1\n[/TRACK]\n" + header + tempo, "", 0, 0, 0.0f,
       "T"},
      {"an empty section is, with no values", "[TRACK]\n[/TRACK]\n" + header + tempo, "<TRACK> has 0 values", 0, 0,
       0.0f, ""},
      {"header refusal comes before a bad record", "<TEMPO>:1\n" + header.substr(0, 28), "missing <TRACK>", 0, 0, 0.0f,
       ""},
      {"first child of a key counts; nested ones do not",
       header + tempo + "[NOTE]\n[INNER]\n<TRACK>:4\n[/INNER]\n<TRACK>:1\n<TRACK>:3\n<TIME>:2.5\n[/NOTE]\n", "", 1, 1,
       2.5f, "T"},
      {"entry named NOTE is an empty note", header + tempo + "<NOTE>:1:2\n", "", 1, 0, 0.0f, "T"},
      {"unclosed note closed by the end", header + tempo + "[NOTE]\n<TRACK>:4\n<TIME>:1.25", "", 1, 4, 1.25f, "T"},
      {"closing tag at the top opens a section", header + tempo + "[/NOTE]\n<TRACK>:3\n", "", 0, 0, 0.0f, "T"},
      {"comments, CR and tabs",
       "# c\n" + header + "<TEMPO>:0:1:0:120 # x\r\n[NOTE]\n\t<TRACK>\t:\t2 #<TRACK>:4\n[/NOTE]\n", "", 1, 2, 0.0f,
       "T"},
      {"NUL ends a line", header + tempo + "[NOTE]\n<TRACK>:1" + std::string(1, '\0') + "<TRACK>:3\n[/NOTE]\n", "", 1,
       1, 0.0f, "T"},
      {"long line cut", header + tempo + "[NOTE]:" + std::string(70000, 'a') + "\n<TRACK>:2\n[/NOTE]\n", "", 1, 2, 0.0f,
       "T"},
      {"sections past the depth limit are skipped", header + tempo + "[NOTE]\n" + deep + "<TRACK>:2\n[/NOTE]\n", "", 1,
       2, 0.0f, "T"},
      {"note value not finite", header + tempo + "[NOTE]\n<TIME>:1e99\n<DURATION>:inf\n[/NOTE]\n",
       "<TIME> value '1e99' is not a finite number", 0, 0, 0.0f, ""},
      {"numbers in any strtod form", header + tempo + "[NOTE]\n<TIME>: +0x1p1\n<TRACK>:  3x\n[/NOTE]\n", "", 1, 3, 2.0f,
       "T"},
  };
  for (const Case& c : cases) {
    ChartSource source;
    ChartLoadResult result = song::ParseChartSource(c.text, source);
    // A non-empty expected error marks a case that must be refused.
    if (*c.error) {
      EXPECT_FALSE(result.ok) << c.name;
      EXPECT_NE(result.error.find(c.error), std::string::npos) << c.name << ": '" << result.error << "'";
      continue;
    }
    // ASSERT ends the case before notes[0] is read when the count is wrong.
    ASSERT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_EQ(source.title, c.title) << c.name;
    ASSERT_EQ(static_cast<int>(source.notes.size()), c.notes) << c.name;
    if (c.notes > 0) {
      EXPECT_EQ(source.notes[0].lane, c.firstLane) << c.name;
      // Exact float comparison holds because every expected TIME (0, 1.25, 2.5, and 0x1p1 = 2) is
      // exactly representable.
      EXPECT_EQ(source.notes[0].time, c.firstTime) << c.name;
    }
  }
}

// The same text is read once from a file and once from memory, and both paths must yield identical
// notes; 0.125 is exact in binary, so the sync check can use EXPECT_EQ.
TEST(SongChartLoad, ReadFromFileAsFromText) {
  test::TempDir dir;
  ChartBuilder chart = test::DenseChart(200, true);
  chart.sync = "0.125";
  const std::string text = chart.Text();
  ChartSource fromFile, fromText;
  ASSERT_TRUE(song::ReadChartSource(dir.Write("song.sng", text), fromFile).ok);
  ASSERT_TRUE(song::ParseChartSource(text, fromText).ok);
  EXPECT_EQ(fromFile.title, fromText.title);
  EXPECT_EQ(fromFile.syncAdjust, 0.125f);
  ASSERT_EQ(fromFile.notes.size(), fromText.notes.size());
  for (std::size_t i = 0; i < fromFile.notes.size(); ++i) {
    EXPECT_EQ(fromFile.notes[i].clickTime, fromText.notes[i].clickTime);
    EXPECT_EQ(fromFile.notes[i].time, fromText.notes[i].time);
  }
  // A directory is no chart.
  EXPECT_FALSE(song::ReadChartSource(dir.Path(), fromFile).ok);
}

TEST(SongChartLoad, MissingFileIsRefusedWithItsName) {
  SongChart chart;
  // The path cannot exist, so Load must fail, put the file name in its message and leave the chart
  // unloaded.
  ChartLoadResult result = chart.Load("/nonexistent/dir/song.sng", 3);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("song.sng"), std::string::npos);
  EXPECT_FALSE(chart.Loaded());
}

TEST(SongChartLoad, LoadsFromFileWithoutAudioAndRunsForItsNotes) {
  test::TempDir dir;
  ChartBuilder b;
  b.sync = "0.25";
  // At 480 ticks per beat and 120 bpm, tick 960 is 1.0 s and a 480-tick duration is 0.5 s.
  b.Note(0, 0).Note(960, 1, 480); // the last note ends at 1.0 + 0.5 s
  std::string path = dir.Write("song.sng", b.Text());
  SongChart chart;
  ASSERT_TRUE(chart.Load(path, 3).ok);
  EXPECT_EQ(chart.Title(), "Test Song");
  EXPECT_EQ(chart.Artist(), "Test Band");
  EXPECT_FLOAT_EQ(chart.SyncAdjust(), 0.25f);
  EXPECT_EQ(chart.ClicksPerBeat(), 480);
  EXPECT_EQ(chart.BeatsPerMeasure(), 4);
  // Backing audio missing: last note end plus 3 s, not 0.
  EXPECT_FLOAT_EQ(chart.LengthSeconds(), 1.5f + 3.0f);
}

// Two notes of one lane within 10 ticks count as one: gaps 9, -9 and 0 keep one note in lane 2,
// while gap 10 keeps both.
TEST(SongChartLoad, DuplicatesAreDroppedButCounted) {
  struct Case {
    int gap;
    std::size_t kept;
  };
  for (Case c : {Case{9, 1}, Case{10, 2}, Case{-9, 1}, Case{0, 1}}) {
    ChartBuilder b;
    b.Note(1000, 2).Note(1000 + c.gap, 2).Note(1000 + c.gap, 3);
    SongChart chart;
    ASSERT_TRUE(Build(chart, b).ok);
    EXPECT_EQ(chart.Notes(3, 2).size(), c.kept) << "gap " << c.gap;
    EXPECT_EQ(chart.Notes(3, 3).size(), 1u);
    // NoteCount and BaseScore still count the dropped note: 3 notes × 50 = 150.
    EXPECT_EQ(chart.NoteCount(3), 3) << "gap " << c.gap;
    EXPECT_EQ(chart.BaseScore(3), 150) << "gap " << c.gap;
  }
}

TEST(SongChartLoad, SustainThresholdAndSustainScoreUseTheFloatingRatio) {
  struct Case {
    int tickDuration;
    bool sustain;
    int baseScore;
    std::size_t tailSamples;
  };
  // 480 ticks per beat at 120 bpm: 480 ticks = 0.5 s.
  const Case cases[] = {
      {161, false, 50, 7},      // plain note (the file's duration still sizes its tail data)
      {162, true, 50 + 8, 7},   // floor(162 / 480 * 25) = 8
      {500, true, 50 + 26, 21}, // floor(26.04); integer division would give 25
      {960, true, 50 + 50, 40},
  };
  // The head of each note is worth 50; a sustain adds the floored tail bonus on top.
  for (const Case& c : cases) {
    ChartBuilder b;
    b.Note(0, 0, c.tickDuration);
    SongChart chart;
    ASSERT_TRUE(Build(chart, b).ok);
    const ChartNote& note = chart.Notes(3, 0)[0];
    EXPECT_EQ(note.IsSustain(), c.sustain) << c.tickDuration;
    EXPECT_EQ(chart.BaseScore(3), c.baseScore) << c.tickDuration;
    EXPECT_EQ(note.tailWobble.size(), c.tailSamples) << c.tickDuration;
    EXPECT_EQ(note.tailPhase.size(), c.tailSamples) << c.tickDuration;
  }
}

TEST(SongChartLoad, HammerOnMarking) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> notes; // tick, lane (the last is judged)
    bool hopo;
    int sourceIndex; // index into notes of the expected source
  };
  // Taken together, the cases place a hammer-on at more than 30 and up to 140 ticks after the
  // latest note, which must be a single note in another lane.
  const Case cases[] = {
      {"140 after another lane", {{1000, 0}, {1140, 1}}, true, 0},
      {"141 after another lane", {{1000, 0}, {1141, 1}}, false, -1},
      {"31 after another lane", {{1000, 0}, {1031, 1}}, true, 0},
      {"30 apart is a chord", {{1000, 0}, {1030, 1}}, false, -1},
      {"same lane never", {{1000, 1}, {1100, 1}}, false, -1},
      {"after a chord", {{1000, 0}, {1000, 2}, {1100, 1}}, false, -1},
      {"latest single wins", {{900, 3}, {1000, 0}, {1100, 1}}, true, 1},
      {"latest is same lane", {{950, 3}, {1000, 1}, {1100, 1}}, false, -1},
  };
  for (const Case& c : cases) {
    ChartBuilder b;
    for (auto [tick, lane] : c.notes) b.Note(tick, lane);
    SongChart chart;
    ASSERT_TRUE(Build(chart, b).ok) << c.name;
    // The judged note is the last one listed, found in its lane by its tick.
    auto [tick, lane] = c.notes.back();
    const ChartNote* judged = nullptr;
    for (const ChartNote& n : chart.Notes(3, lane)) {
      if (n.tick == tick) judged = &n;
    }
    ASSERT_NE(judged, nullptr) << c.name;
    EXPECT_EQ(judged->isHopo, c.hopo) << c.name;
    // hopoSource must point at the earlier note that made the hammer-on, or be null when there is
    // none.
    if (c.sourceIndex >= 0) {
      ASSERT_NE(judged->hopoSource, nullptr) << c.name;
      EXPECT_EQ(judged->hopoSource->tick, c.notes[c.sourceIndex].first) << c.name;
      EXPECT_EQ(judged->hopoSource->lane, c.notes[c.sourceIndex].second) << c.name;
    } else {
      EXPECT_EQ(judged->hopoSource, nullptr) << c.name;
    }
  }
  // In a chord, neither note is a hammer-on through the other.
  ChartBuilder chord;
  chord.Note(1000, 0).Note(1030, 1);
  SongChart chart;
  ASSERT_TRUE(Build(chart, chord).ok);
  EXPECT_FALSE(chart.Notes(3, 0)[0].isHopo);
  EXPECT_FALSE(chart.Notes(3, 1)[0].isHopo);
}

TEST(SongChartLoad, DifficultyFallback) {
  struct Case {
    std::vector<int> filled;
    int requested;
    int played;
  };
  // Fallback traced through the cases: 3 on {0,1,2} plays 2, the nearest lower filled difficulty;
  // 0 on {2,3} plays 2, the nearest higher, when nothing lower exists; 2 on {1,3} plays 1, so
  // lower wins a tie; an empty chart keeps the requested one.
  const Case cases[] = {
      {{0, 1, 2}, 3, 2}, {{0}, 3, 0}, {{2, 3}, 0, 2}, {{1, 3}, 2, 1}, {{3}, 3, 3}, {{}, 2, 2}, {{1}, 0, 1},
  };
  for (const Case& c : cases) {
    ChartBuilder b;
    for (int d : c.filled) b.Note(0, 0, 0, d);
    SongChart chart;
    ASSERT_TRUE(Build(chart, b, c.requested).ok);
    EXPECT_EQ(chart.Difficulty(), c.played) << "requested " << c.requested;
  }
}

TEST(SongChartLoad, TicksToSecondsAcrossTempoChanges) {
  ChartBuilder b;
  b.clicks = 480;
  // 120 bpm to tick 960 (1 s), then 60 bpm.
  b.tempoLines = {"<TEMPO>:0:1:0:120", "<TEMPO>:1.0:1:960:60"};
  SongChart chart;
  ASSERT_TRUE(Build(chart, b).ok);
  EXPECT_DOUBLE_EQ(chart.TicksToSecondsExact(0), 0.0);
  EXPECT_DOUBLE_EQ(chart.TicksToSecondsExact(480), 0.5);
  EXPECT_DOUBLE_EQ(chart.TicksToSecondsExact(960), 1.0);
  // 1440 is 480 ticks past the change at 960; at 60 bpm that is 1 s more, so 2.0 s.
  EXPECT_DOUBLE_EQ(chart.TicksToSecondsExact(1440), 2.0);
  // Ticks before zero extend the first tempo backwards: -480 ticks at 120 bpm is -0.5 s.
  EXPECT_DOUBLE_EQ(chart.TicksToSecondsExact(-480), -0.5);

  ChartBuilder single;
  single.clicks = 192;
  single.bpm = 150.0f;
  SongChart one;
  ASSERT_TRUE(Build(one, single).ok);
  // 1000 × 60 / (150 × 192) = 60000 / 28800 ≈ 2.083 s.
  EXPECT_FLOAT_EQ(one.TicksToSeconds(1000), static_cast<float>(1000 * 60.0 / (150.0 * 192)));
}

TEST(SongChartLoad, NoteTimesComeFromTicksNotTheFile) {
  ChartBuilder b;
  b.notes.push_back({3, 960, 0, 0, 5.0f, 0.0f}); // TIME says 5 s, the tick says 1 s
  SongChart chart;
  ASSERT_TRUE(Build(chart, b).ok);
  // TicksToSeconds of tick 960 gives 1 s, and the file's TIME of 5 s is ignored.
  EXPECT_FLOAT_EQ(chart.Notes(3, 0)[0].time, 1.0f);
}

TEST(SongChartLoad, BeatLinesEveryHalfBeatWithMeasures) {
  ChartBuilder b; // 480 ticks, 4/4, 120 bpm: a line every 240 ticks = 0.25 s
  SongChart chart;
  ASSERT_TRUE(Build(chart, b, 3, 2.0f).ok);
  const auto& lines = chart.BeatLines();
  // Up to and including the first line at or after length + 10 s = 12 s.
  ASSERT_EQ(lines.size(), 49u);
  EXPECT_FLOAT_EQ(lines.back().time, 12.0f);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_FLOAT_EQ(lines[k].time, 0.25f * k);
    // Kind 0 falls on each measure start (8 half-beats in 4/4), 1 on the other whole beats and 2
    // on half-beats.
    int expected = k % 8 == 0 ? 0 : (k % 2 == 0 ? 1 : 2);
    EXPECT_EQ(lines[k].kind, expected) << k;
  }
}

TEST(SongChartLoad, PhrasesAndTheirLastNotes) {
  ChartBuilder b;
  // Phrase 0 covers ticks 960..1920 (1..2 s) with a chord at the end; phrase
  // 1 covers 3..3.5 s with no note; a note at 2.5 s is outside both.
  b.Note(960, 0).Note(1440, 1).Note(1920, 2).Note(1920, 4).Note(2400, 3);
  // The first phrase spans 0.99 to 2.01 s, so the notes at 1, 1.5 and 2 s are inside it and the
  // note at 2.5 s is not.
  b.Phrase(0.99f, 1.02f).Phrase(3.0f, 0.5f);
  b.Phrase(0.0f, 10.0f, 1); // another difficulty
  SongChart chart;
  ASSERT_TRUE(Build(chart, b).ok);
  // The notes are compared with these phrases by address, so they must be the chart's own phrases.
  auto phrases = chart.Phrases(3);
  ASSERT_EQ(phrases.size(), 2u);
  EXPECT_EQ(chart.Notes(3, 0)[0].phrase, &phrases[0]);
  EXPECT_EQ(chart.Notes(3, 1)[0].phrase, &phrases[0]);
  EXPECT_EQ(chart.Notes(3, 3)[0].phrase, nullptr);
  EXPECT_FALSE(chart.Notes(3, 0)[0].lastOfPhrase);
  // Of the final chord the lowest lane is marked, once.
  EXPECT_TRUE(chart.Notes(3, 2)[0].lastOfPhrase);
  EXPECT_FALSE(chart.Notes(3, 4)[0].lastOfPhrase);
  EXPECT_EQ(chart.PhraseIndex(chart.Notes(3, 2)[0].phrase, 3), 0);
  EXPECT_EQ(chart.PhraseAt(3.25f, 3), &phrases[1]);
  EXPECT_EQ(chart.PhraseAt(2.5f, 3), nullptr);
  // Only difficulty 1's phrase (0 to 10 s) covers 2.5 s, so PhraseAt looks only at the phrases of
  // the difficulty it is given.
  EXPECT_EQ(chart.PhraseAt(2.5f, 1), &chart.Phrases(1)[0]);
}

TEST(SongChartLoad, FirstNoteFromMatchesAWalkFromTheFront) {
  ChartBuilder b = test::DenseChart(400);
  // Long sustains early make the end times non-monotonic.
  b.Note(100, 0, 9600);
  SongChart chart;
  ASSERT_TRUE(Build(chart, b).ok);
  for (int lane = 0; lane < 5; ++lane) {
    auto notes = chart.Notes(3, lane);
    // Steps of 0.37 s from -2 s land at many positions that are not note times, including times
    // before the first note.
    for (float t = -2.0f; t < 60.0f; t += 0.37f) {
      std::size_t walk = 0;
      while (walk < notes.size() && notes[walk].time + notes[walk].duration < t - 1.0f) ++walk;
      ASSERT_EQ(chart.FirstNoteFrom(lane, t, 3), walk) << "lane " << lane << " t " << t;
    }
  }
}

TEST(SongChartLoad, CurrentTempoSkipsNeutralEntries) {
  ChartBuilder b;
  b.tempoLines = {"<TEMPO>:0:1.0:0:100", "<TEMPO>:2.0:0.5:960:140", "<TEMPO>:4.0:2.0:1920:180"};
  SongChart chart;
  ASSERT_TRUE(Build(chart, b).ok);
  struct Case {
    float now, bpm, speed;
  };
  // Before 2 s the entry before the stop is neutral (time 0, speed 1), so
  // the stopping entry is taken; past the list the last entry.
  for (Case c : {Case{0.5f, 140, 0.5f}, Case{3.0f, 140, 0.5f}, Case{5.0f, 180, 2.0f}}) {
    // Sets the song time directly, without running the clock.
    chart.SetSongTimeForTest(c.now);
    EXPECT_FLOAT_EQ(chart.CurrentBpm(), c.bpm) << c.now;
    EXPECT_FLOAT_EQ(chart.CurrentSpeed(), c.speed) << c.now;
  }
}

TEST(SongChartLoad, HostileNumbersStayBounded) {
  ChartBuilder b;
  b.clicks = 2;
  b.tempoLines = {"<TEMPO>:0:1:0:1e30"};
  // Tick and duration at INT_MAX with a 1e30 s duration, then a tick at INT_MIN: beat lines, tail
  // samples and the score must all stay finite and capped.
  b.notes.push_back({3, 2147483647, 0, 2147483647, 0.0f, 1e30f});
  b.notes.push_back({3, -2147483647 - 1, 1, 0, 0.0f, 0.0f});
  SongChart chart;
  // A negative backing length goes through the same bounds.
  ASSERT_TRUE(Build(chart, b, 3, -1.0f).ok);
  EXPECT_LE(chart.BeatLines().size(), 200000u);
  EXPECT_LE(chart.Notes(3, 0)[0].tailWobble.size(), 4000u);
  // Two plain notes plus a vast sustain bonus exceed an int, yet the score is exactly INT_MAX, so
  // the sum saturates instead of wrapping.
  EXPECT_EQ(chart.BaseScore(3), 2147483647);
}

TEST(SongChartClock, RunsWithFrameTimeAndEndsNearTheLength) {
  ChartBuilder b;
  b.Note(0, 0);
  SongChart chart;
  ASSERT_TRUE(Build(chart, b, 3, 1.0f).ok);
  // The clock ignores frame time until StartPlayback.
  chart.UpdateClock(0.5f);
  EXPECT_FLOAT_EQ(chart.SongTime(), 0.0f); // not playing yet
  chart.StartPlayback();
  // Eight steps reach about 0.8 s, short of the end at length minus 0.1 s.
  for (int i = 0; i < 8; ++i) chart.UpdateClock(0.1f);
  EXPECT_FALSE(chart.Ended());
  chart.UpdateClock(0.1f); // 0.9 = length - 0.1
  EXPECT_TRUE(chart.Ended());
  const float stopped = chart.SongTime();
  // Once the song has ended, further frames leave the time where it stopped.
  chart.UpdateClock(0.1f);
  EXPECT_FLOAT_EQ(chart.SongTime(), stopped);
}

TEST(SongChartClock, RestartClearsJudgingStateAndPlaysAgain) {
  ChartBuilder b;
  b.Note(0, 0).Phrase(0.0f, 1.0f);
  SongChart chart;
  ASSERT_TRUE(Build(chart, b, 3, 10.0f).ok);
  // The reference is kept across Restart, so Restart must clear judging flags in place without
  // moving the notes.
  ChartNote& note = chart.Notes(3, 0)[0];
  note.hit = note.missed = note.hitByTap = true;
  chart.Phrases(3)[0].broken = chart.Phrases(3)[0].consumed = true;
  chart.StartPlayback();
  chart.UpdateClock(1.0f);
  chart.Restart();
  EXPECT_FALSE(note.hit || note.missed || note.hitByTap);
  EXPECT_FALSE(chart.Phrases(3)[0].broken || chart.Phrases(3)[0].consumed);
  // Restart leaves playback running from time 0, with no new StartPlayback.
  EXPECT_TRUE(chart.Playing());
  EXPECT_FLOAT_EQ(chart.SongTime(), 0.0f);
}

} // namespace
