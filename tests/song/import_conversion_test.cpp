// Community songs to .sng charts: rescaling to 480 ticks per beat, merging,
// sustains, Star Power, the hammer-on report, and whole-folder imports.

#include "song/import/chart_conversion.h"
#include "song/import/song_library.h"
#include "song/import/song_readers.h"
#include "song/set_list.h"

#include "audio/engine/wav_writer.h"
#include "midi_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using song::import::ImportedSong;
using song::import::NoteForce;
using song::import::SourceNote;

// Builds a song with one tempo at tick 0 and the given notes as difficulty 3, the part these tests
// call Expert; every other difficulty stays empty, and notes are written as {tick, length, lane}.
ImportedSong SongAt(int resolution, std::vector<SourceNote> expert) {
  ImportedSong song;
  song.resolution = resolution;
  // 500000 microseconds per beat is 120 bpm, so beat n falls at n × 0.5 s; the expected times
  // below rely on this, for example a note at beat 5 lands at 2.5 s.
  song.tempos.push_back({0, 500000.0});
  song.notes[3] = std::move(expert);
  return song;
}

struct Converted {
  song::ChartSource source;
  song::import::ConversionReport report;
};
// Runs ConvertSong and records a failure together with its error text, but still returns the
// partly filled output so the test carries on and reports every mismatch.
Converted Convert(const ImportedSong& song, const song::import::SongIni& ini = {}) {
  Converted out;
  // The three fixed strings under SONGS/x are never checked by these tests.
  auto result =
      song::import::ConvertSong(song, ini, {"SONGS/x/song.ogg", "SONGS/x/guitar.ogg", "x"}, out.source, out.report);
  EXPECT_TRUE(result) << result.error;
  return out;
}

// Every source resolution ends at 480 ticks per beat, so the loader's tick
// thresholds mean the same musical distances: a sixteenth after a note in
// another lane is a hammer-on, an eighth is not; a chord stays a chord.
TEST(ChartConversion, RescalesEveryResolutionToTheLoadersGrid) {
  // The rescale factor runs from ×10 at 48 ticks per beat down to ×0.5 at 960, so each musical
  // distance must survive both growing and shrinking.
  for (int resolution : {48, 96, 192, 480, 960}) {
    const int beat = resolution;
    // At 48 ticks per beat the sixteenth is 12 ticks and the short sustain is 6, which become 120
    // and 60 after scaling by 10.
    const ImportedSong song = SongAt(resolution, {
                                                     {0, 0, 0},
                                                     {beat / 4, 0, 1},            // sixteenth: hammer-on
                                                     {beat / 4 + beat / 2, 0, 2}, // eighth later: strum
                                                     {2 * beat, 0, 0},            // chord
                                                     {2 * beat, 0, 2},
                                                     {3 * beat, beat, 3},     // a beat-long sustain
                                                     {5 * beat, beat / 8, 4}, // short: a plain note
                                                 });
    const Converted c = Convert(song);
    SCOPED_TRACE(resolution);
    EXPECT_EQ(c.source.clicksPerBeat, 480);
    // Seven source notes give seven chart notes: the two notes of the chord stay separate entries
    // at the same tick.
    ASSERT_EQ(c.source.notes.size(), 7u);
    EXPECT_EQ(c.source.notes[1].clickTime, 120);
    // Note 5 sits at beat 3, so 3 × 480 = 1440; its one-beat sustain lasts 0.5 s at 120 bpm.
    EXPECT_EQ(c.source.notes[5].clickTime, 1440);
    EXPECT_EQ(c.source.notes[5].clickDuration, 480);
    EXPECT_NEAR(c.source.notes[5].duration, 0.5f, 1e-5f);
    // An eighth of a beat becomes 60 ticks at any resolution, and the conversion drops a sustain
    // that short.
    EXPECT_EQ(c.source.notes[6].clickDuration, 0);
    EXPECT_NEAR(c.source.notes[6].time, 2.5f, 1e-5f);

    song::SongChart chart;
    ASSERT_TRUE(chart.Build(c.source, 3, -1.0f));
    // Notes(3, lane) lists one lane of the difficulty: lane 1 is 120 ticks after a lane 0 note and
    // becomes a hammer-on; lane 2 comes 240 ticks later and stays a strum; lane 0's second note
    // belongs to the chord.
    EXPECT_TRUE(chart.Notes(3, 1)[0].isHopo);
    EXPECT_FALSE(chart.Notes(3, 2)[0].isHopo);
    EXPECT_FALSE(chart.Notes(3, 0)[1].isHopo);
    // The report agrees with the loader on every note and counts exactly the one hammer-on the
    // loader makes.
    EXPECT_EQ(c.report.ruleDiffers[3], 0);
    EXPECT_EQ(c.report.hopos[3], 1);
  }
}

TEST(ChartConversion, MergesDoubledNotesAndEndsSustainsAtTheNextNote) {
  // At 960 ticks per beat, notes 1 and 15 ticks apart land 0 and 7 ticks
  // apart: one note to the loader.
  const ImportedSong song = SongAt(960, {
                                            {0, 1920, 0},
                                            {1, 0, 0},
                                            {15, 0, 0},
                                            {960, 0, 1}, // cuts the sustain at one beat
                                            {1920, 400, 2},
                                            {2100, 0, 3}, // leaves 90 ticks: below a sustain
                                        });
  const Converted c = Convert(song);
  EXPECT_EQ(c.report.merged[3], 2);
  ASSERT_EQ(c.source.notes.size(), 4u);
  // The 1920-tick sustain would span 960 ticks after halving, but the lane 1 note at source tick
  // 960 (480 after scaling) cuts it to 480.
  EXPECT_EQ(c.source.notes[0].clickDuration, 480);
  EXPECT_EQ(c.source.notes[2].clickTime, 960);
  // Without the cut this 400-tick sustain would span 200 ticks; it ends at the note at 1050
  // instead, and both its tick and second durations are zero.
  EXPECT_EQ(c.source.notes[2].clickDuration, 0);
  EXPECT_EQ(c.source.notes[2].duration, 0.0f);
}

TEST(ChartConversion, TemposOffsetsTitlesAndPhrases) {
  // At 192 ticks per beat these four notes fall on beats 0 to 3.
  ImportedSong song = SongAt(192, {{0, 0, 0}, {192, 0, 1}, {384, 0, 2}, {576, 0, 3}});
  song.tempos.push_back({384, 250000.0}); // 240 bpm from beat 2
  // Only the first numerator reaches the chart as beatsPerMeasure; the change at beat 2 cannot be
  // expressed and shows up in the report.
  song.timeSignatures = {{0, 3, 4}, {384, 4, 4}};
  // The expected syncAdjust of -0.75 is this 0.5 s offset plus the ini's 250 ms delay, taken
  // together and negated.
  song.offsetSeconds = 0.5;
  song.title = "Chart: Title";
  song.phrases[3] = {{150, 250}}; // covers the notes at 192 and 384
  song.phrases[2] = {{0, 100}};   // no Hard notes: dropped
  song::import::SongIni ini;
  ini.delayMs = 250;
  // The nine bytes hold a '#', a NUL and a tab; the expected artist "Band 1" shows all three
  // removed.
  ini.artist = std::string("Band #1\0\t", 9);
  const Converted c = Convert(song, ini);
  // The colon in the title becomes a dash.
  EXPECT_EQ(c.source.title, "Chart - Title");
  EXPECT_EQ(c.source.artist, "Band 1");
  EXPECT_FLOAT_EQ(c.source.syncAdjust, -0.75f);
  EXPECT_EQ(c.source.beatsPerMeasure, 3);
  ASSERT_EQ(c.source.tempos.size(), 2u);
  // Source tick 384 is beat 2, so 2 × 480 = 960 ticks and 2 × 0.5 s = 1.0 s.
  EXPECT_EQ(c.source.tempos[1].tick, 960);
  EXPECT_FLOAT_EQ(c.source.tempos[1].time, 1.0f);
  EXPECT_FLOAT_EQ(c.source.tempos[1].bpm, 240.0f);
  // The note at beat 3 comes one beat after the tempo change: 1.0 s + 0.25 s at 240 bpm = 1.25 s.
  EXPECT_FLOAT_EQ(c.source.notes[3].time, 1.25f);
  ASSERT_EQ(c.source.phrases.size(), 1u);
  EXPECT_EQ(c.source.phrases[0].difficulty, 3);

  song::SongChart chart;
  ASSERT_TRUE(chart.Build(c.source, 3, -1.0f));
  EXPECT_FLOAT_EQ(chart.Notes(3, 3)[0].time, 1.25f);
  // The phrase covers source ticks 150 to 400, so only the lane 1 and lane 2 notes fall inside it;
  // lane 2 is the last of them.
  EXPECT_EQ(chart.Notes(3, 0)[0].phrase, nullptr);
  EXPECT_NE(chart.Notes(3, 1)[0].phrase, nullptr);
  EXPECT_TRUE(chart.Notes(3, 2)[0].lastOfPhrase);
  EXPECT_EQ(chart.Notes(3, 3)[0].phrase, nullptr);
  bool reported = false;
  // Searches every unexpressed line, because nothing fixes where the time-signature note appears
  // in that list.
  for (const std::string& line : c.report.unexpressed) reported |= line.find("time-signature") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST(ChartConversion, ReportsForcedMarksTheGameRuleOverrides) {
  // Eighths in other lanes: strums by both rules unless marked.
  ImportedSong song = SongAt(480, {{0, 0, 0}, {240, 0, 1}, {480, 0, 2}, {600, 0, 3}, {720, 0, 4}});
  song.notes[3][1].force = NoteForce::Hopo;  // the game strums it
  song.notes[3][2].tap = true;               // so it does this one
  song.notes[3][3].force = NoteForce::Strum; // a sixteenth: the game hammers it
  const Converted c = Convert(song);
  // Each of the three counters records its single marked note, and ruleDiffers stays at zero.
  EXPECT_EQ(c.report.forcedHopoAsStrum[3], 1);
  EXPECT_EQ(c.report.tapAsStrum[3], 1);
  EXPECT_EQ(c.report.forcedStrumAsHopo[3], 1);
  EXPECT_EQ(c.report.ruleDiffers[3], 0);
  ASSERT_FALSE(c.report.unexpressed.empty());
  // The first unexpressed line names the difficulty it concerns.
  EXPECT_NE(c.report.unexpressed[0].find("Expert"), std::string::npos);
  // The chart text says so too, and loads.
  const std::string text = song::import::ChartText(c.source, c.report.unexpressed);
  EXPECT_EQ(text.rfind("# Expert", 0), 0u);
  song::ChartSource reread;
  // Reparsing gives back all five notes, so the leading comment lines do not stop the text from
  // loading.
  ASSERT_TRUE(song::ParseChartSource(text, reread));
  EXPECT_EQ(reread.notes.size(), 5u);
}

TEST(ChartConversion, RefusesSongsWithoutNotesOrWithImpossibleTicks) {
  song::ChartSource source;
  song::import::ConversionReport report;
  // A song with an empty Expert part is refused.
  EXPECT_FALSE(song::import::ConvertSong(SongAt(480, {}), {}, {}, source, report));
  // At 1 tick per beat, tick 2^35 scales by 480 to about 1.6 × 10^13 ticks, far past 32-bit range,
  // and the call returns false.
  EXPECT_FALSE(song::import::ConvertSong(SongAt(1, {{std::int64_t{1} << 35, 0, 0}}), {}, {}, source, report));
}

TEST(SetListTier, AddsATierOnceAndReplacesItsSongs) {
  const std::string demo = "# demo\n<TIER>:0:Opening\n<SONG>:0:Comet:SONGS/comet/comet.sng\n";
  // Two calls with the same tier name: the second replaces the songs the first added instead of
  // adding a third tier.
  std::string text = song::import::WithTier(demo, "Imported", {{"A: b", "SONGS/lib/a/a.sng"}});
  text = song::import::WithTier(text, "Imported", {{"C", "SONGS/lib/c/c.sng"}, {"D", "SONGS/lib/d/d.sng"}});
  song::SetList list;
  list.LoadFromText(text);
  ASSERT_EQ(list.TierCount(), 2);
  EXPECT_EQ(list.TierName(1), "Imported");
  ASSERT_EQ(list.SongCountInTier(1), 2);
  // D is the second song of the new tier; the demo tier and its song stay where they were.
  EXPECT_EQ(list.SongChart(1, 1), "SONGS/lib/d/d.sng");
  EXPECT_EQ(list.SongChart(0, 0), "SONGS/comet/comet.sng");
  // The leading comment line of the original text is kept.
  EXPECT_EQ(text.rfind("# demo\n", 0), 0u);
}

// Stereo 16-bit WAV at 22050 Hz, with every sample at the given level; 2205 frames last 0.1 s.
std::vector<std::uint8_t> Wav(float level, int frames) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * 2, level);
  return audio::engine::EncodeWav(samples, 2, 22050, audio::engine::WavSampleFormat::Pcm16);
}

std::vector<std::uint8_t> GuitarMidi() {
  test::MidiTrackBuilder track;
  // Two Expert notes (keys 96 and 97) and one Easy note (key 60); the load further down expects
  // exactly these counts.
  track.Name("PART GUITAR").Tempo(0, 500000).Note(0, 96, 10).Note(480, 97, 10).Note(0, 60, 10);
  return test::MidiFileBytes({track}, 480, 0);
}

TEST(SongLibrary, ImportsGoodFoldersAndRefusesBadOnesWithoutLeftovers) {
  test::TempDir source;
  test::TempDir data;
  source.Write("library.ini", "[library]\nname = Test Library\n");
  source.Write("good/notes.mid", GuitarMidi());
  source.Write("good/song.ini", "[song]\nname = Good Song\nartist = Band\n");
  source.Write("good/Song.wav", Wav(0.1f, 2205));
  source.Write("good/guitar.wav", Wav(0.1f, 2205));
  // A .chart song with a single Expert note; the folder has no guitar stem.
  source.Write("stems/notes.chart", "[Song]\n{\n  Resolution = 192\n}\n[ExpertSingle]\n{\n  0 = N 0 0\n}\n");
  source.Write("stems/song.wav", Wav(0.25f, 2205));
  source.Write("stems/drums.wav", Wav(0.25f, 4410));
  source.Write("stems/preview.wav", Wav(0.9f, 10));
  source.Write("nochart/song.wav", Wav(0.1f, 10));
  // A 22-byte MIDI file whose header names one track at 480 ticks per beat, while its MTrk chunk
  // claims 0x40 bytes and holds none.
  source.Write("brokenmidi/notes.mid", std::string("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x40", 22));
  source.Write("badaudio/notes.mid", GuitarMidi());
  // The file has the .ogg name but not Ogg contents, so its audio check fails.
  source.Write("badaudio/song.ogg", "OggS but not really");
  // An existing set list with a demo tier, which the import must keep as tier 0.
  data.Write("SONGS/setlist.dat", "<TIER>:0:Demo\n<SONG>:0:Comet:SONGS/comet/comet.sng\n");

  const auto library = song::import::ImportSongLibrary(source.Path(), data.Path(), {});
  EXPECT_EQ(library.tierName, "Test Library");
  ASSERT_EQ(library.songs.size(), 4u); // the folder without a chart is not a song folder
  std::map<std::string, const song::import::SongImport*> byFolder;
  // Indexes the results by the final component of each source folder so the checks do not depend
  // on the order of the import.
  for (const auto& s : library.songs) byFolder[std::filesystem::path(s.sourceFolder).filename().string()] = &s;
  EXPECT_TRUE(byFolder.at("good")->ok) << byFolder.at("good")->error;
  EXPECT_TRUE(byFolder.at("stems")->ok) << byFolder.at("stems")->error;
  EXPECT_FALSE(byFolder.at("brokenmidi")->ok);
  EXPECT_NE(byFolder.at("brokenmidi")->error.find("notes.mid: track 0 is broken"), std::string::npos)
      << byFolder.at("brokenmidi")->error;
  EXPECT_FALSE(byFolder.at("badaudio")->ok);
  EXPECT_NE(byFolder.at("badaudio")->error.find("song.ogg will not open"), std::string::npos)
      << byFolder.at("badaudio")->error;

  // data.Path() takes "SONGS/" appended directly, so Path() ends in a separator; parent_path()
  // strips that separator, so filename() is the source folder's own name, which Slug turns into
  // the library folder.
  const std::string lib = data.Path() + "SONGS/" +
                          song::import::Slug(std::filesystem::path(source.Path()).parent_path().filename().string());
  EXPECT_FALSE(std::filesystem::exists(lib + "/brokenmidi"));
  EXPECT_FALSE(std::filesystem::exists(lib + "/badaudio"));
  // Any entry whose name starts with '.' counts as a staging leftover.
  for (const auto& entry : std::filesystem::directory_iterator(lib)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "staging left behind: " << entry.path();
  }
  // The stems folder's backing is the mix of song and drums, as long as the
  // longer stem; it has no guitar, so the lead is a silent file.
  EXPECT_TRUE(std::filesystem::exists(lib + "/stems/backing.wav"));
  EXPECT_TRUE(std::filesystem::exists(lib + "/stems/silence.wav"));
  // The good folder's audio appears as song.wav although the source file is named Song.wav.
  EXPECT_TRUE(std::filesystem::exists(lib + "/good/song.wav"));

  song::SetList list;
  ASSERT_TRUE(list.Load(data.Path() + "SONGS/setlist.dat"));
  ASSERT_EQ(list.TierCount(), 2);
  EXPECT_EQ(list.TierName(1), "Test Library");
  // Only the two folders that imported are listed; the two that failed are left out of the tier.
  ASSERT_EQ(list.SongCountInTier(1), 2);
  // The name comes from song.ini, not from the folder.
  EXPECT_EQ(list.SongName(1, 0), "Good Song");

  // The charts load and play from the data directory.
  song::SongChart chart;
  // The set list holds a path relative to the data directory; no audio system is passed, so only
  // the chart is loaded.
  auto loaded = chart.Load(list.SongChart(1, 0), 3, nullptr, data.Path());
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(chart.NoteCount(3), 2);
  EXPECT_EQ(chart.NoteCount(0), 1);
  EXPECT_EQ(chart.Title(), "Good Song");

  // Importing again replaces the tier's songs instead of adding them twice.
  song::import::ImportSongLibrary(source.Path(), data.Path(), {});
  ASSERT_TRUE(list.Load(data.Path() + "SONGS/setlist.dat"));
  EXPECT_EQ(list.TierCount(), 2);
  EXPECT_EQ(list.SongCountInTier(1), 2);
}

} // namespace
