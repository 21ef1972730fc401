// The readers of community charts: notes.mid, notes.chart and song.ini.

#include "song/import/song_ini.h"
#include "song/import/song_readers.h"

#include "midi_builder.h"

#include <gtest/gtest.h>

namespace {

using song::import::ImportedSong;
using song::import::NoteForce;
using song::import::SourceNote;
using test::MidiFileBytes;
using test::MidiTrackBuilder;

// A format-1 file: a tempo track (two tempos, 3/4 then 4/4), a bass part and
// the guitar part with notes on every difficulty, a chord, forced markers,
// a tap and a Star Power phrase.
std::vector<std::uint8_t> SampleSong() {
  MidiTrackBuilder tempo;
  tempo.Name("tempo").Tempo(0, 500000).TimeSignature(0, 3, 2).Tempo(960, 250000).TimeSignature(1440, 4, 2);
  MidiTrackBuilder bass;
  bass.Name("PART BASS").Note(0, 96, 60);
  MidiTrackBuilder guitar;
  guitar.Name("PART GUITAR")
      .Note(0, 60, 60)     // Easy green
      .Note(0, 72 + 1, 60) // Medium red
      .Note(0, 84 + 2, 60) // Hard yellow
      .Note(0, 96, 960)    // Expert chord green+red, a sustain
      .Note(0, 97, 960)
      .Note(960, 98, 60) // Expert yellow, forced strum
      .Note(960, 102, 10)
      .Note(1080, 99, 60) // Expert blue, forced hammer-on
      .Note(1080, 101, 10)
      .Note(1200, 100, 60) // Expert orange, a tap
      .Note(1200, 104, 10)
      .Note(900, 116, 400) // Star Power over 960..1200
      .Note(0, 40, 10);    // a hand-position marker: not a note
  return MidiFileBytes({tempo, bass, guitar}, 480);
}

TEST(MidiSong, ReadsTheGuitarPartWithMarkersTemposAndPhrases) {
  ImportedSong song;
  auto read = song::import::ReadMidiSong(SampleSong(), song);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(song.resolution, 480);
  ASSERT_EQ(song.tempos.size(), 2u);
  EXPECT_EQ(song.tempos[1].tick, 960);
  EXPECT_DOUBLE_EQ(song.tempos[1].microsecondsPerBeat, 250000.0);
  ASSERT_EQ(song.timeSignatures.size(), 2u);
  EXPECT_EQ(song.timeSignatures[0].numerator, 3);
  EXPECT_EQ(song.timeSignatures[0].denominator, 4);

  for (int d = 0; d < 3; ++d) {
    ASSERT_EQ(song.notes[d].size(), 1u) << d;
    EXPECT_EQ(song.notes[d][0].lane, d);
  }
  const auto& expert = song.notes[3];
  ASSERT_EQ(expert.size(), 5u);
  EXPECT_EQ(expert[0].lane, 0);
  EXPECT_EQ(expert[0].length, 960);
  EXPECT_EQ(expert[1].lane, 1);
  EXPECT_EQ(expert[2].force, NoteForce::Strum);
  EXPECT_EQ(expert[3].force, NoteForce::Hopo);
  EXPECT_TRUE(expert[4].tap);
  EXPECT_FALSE(expert[3].tap);
  for (int d = 0; d < 4; ++d) {
    ASSERT_EQ(song.phrases[d].size(), 1u);
    EXPECT_EQ(song.phrases[d][0].tick, 900);
    EXPECT_EQ(song.phrases[d][0].length, 400);
  }
  auto mentions = [&](const std::string& what) {
    for (const std::string& line : song.skipped) {
      if (line.find(what) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(mentions("PART BASS"));
  EXPECT_TRUE(mentions("ignored 1 notes"));
}

TEST(MidiSong, FindsTheGuitarByContentWhenNoTrackIsNamedForIt) {
  MidiTrackBuilder conductor;
  conductor.Tempo(0, 500000);
  MidiTrackBuilder drums;
  drums.Name("Drums").Note(0, 36, 10).Note(240, 38, 10).Note(480, 36, 10).Note(720, 38, 10);
  MidiTrackBuilder lead;
  lead.Name("Lead").Note(0, 96, 10).Note(240, 97, 10);
  song::import::MidiFile file;
  ASSERT_TRUE(song::import::ReadMidiFile(MidiFileBytes({conductor, drums, lead}, 192), file));
  EXPECT_EQ(song::import::FindGuitarTrack(file), 2);
  ImportedSong song;
  ASSERT_TRUE(song::import::SongFromMidi(file, song));
  EXPECT_EQ(song.notes[3].size(), 2u);
}

TEST(MidiSong, PairsOverlappingNotesAndMergesDoubledOnes) {
  MidiTrackBuilder guitar;
  guitar.Name("PART GUITAR")
      .On(0, 96)
      .On(0, 96)
      .Off(100, 96)
      .Off(120, 96) // written twice: one note 0..120
      .On(480, 97)
      .On(530, 97)
      .Off(580, 97)
      .Off(600, 97)               // overlapping: 480..530 and 530..600
      .Off(700, 98)               // stray note-off
      .Event(960, {0x90, 98, 0}); // velocity 0 is a note-off too
  ImportedSong song;
  ASSERT_TRUE(song::import::ReadMidiSong(MidiFileBytes({guitar}, 480, 0), song));
  const auto& notes = song.notes[3];
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].tick, 0);
  EXPECT_EQ(notes[0].length, 120);
  EXPECT_EQ(notes[1].tick, 480);
  EXPECT_EQ(notes[1].length, 50);
  EXPECT_EQ(notes[2].tick, 530);
  EXPECT_EQ(notes[2].length, 70);
}

TEST(MidiFile, RefusesDamagedFilesWithWhereTheyBreak) {
  MidiTrackBuilder track;
  track.Name("PART GUITAR").Note(0, 96, 10);
  const std::vector<std::uint8_t> good = MidiFileBytes({track}, 480, 0);
  auto with = [&](auto change) {
    std::vector<std::uint8_t> bytes = good;
    change(bytes);
    return bytes;
  };
  const std::size_t body = 14 + 8; // header chunk, then the track's chunk header
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}, "not a MIDI file"},
      {"track past the end", with([](auto& b) { b[14 + 7] += 40; }), "track 0 is broken"},
      {"data byte without status", with([&](auto& b) { b[body + 1] = 0x10; }), "data byte without a status"},
      {"event past the end", with([&](auto& b) {
         b.resize(b.size() - 5);
         b[14 + 7] -= 5;
       }),
       "track 0 is broken"},
      {"SMPTE timing", with([](auto& b) { b[12] = 0xE7; }), "SMPTE"},
      {"format 2", with([](auto& b) { b[9] = 2; }), "format 2"},
      {"more tracks than written", with([](auto& b) { b[11] = 3; }), "names 3 tracks"},
  };
  for (const Case& c : cases) {
    song::import::MidiFile file;
    auto read = song::import::ReadMidiFile(c.bytes, file);
    EXPECT_FALSE(read) << c.name;
    EXPECT_NE(read.error.find(c.message), std::string::npos) << c.name << ": " << read.error;
  }
  song::import::MidiFile file;
  EXPECT_TRUE(song::import::ReadMidiFile(good, file));
  ImportedSong song;
  auto noGuitar = song::import::ReadMidiSong(MidiFileBytes({MidiTrackBuilder().Tempo(0, 500000)}, 480), song);
  EXPECT_FALSE(noGuitar);
  EXPECT_NE(noGuitar.error.find("no track holds guitar notes"), std::string::npos);
}

constexpr const char* kChart = R"(﻿[Song]
{
  Name = "Test: Song"
  Artist = "The Testers"
  Offset = 0.25
  Resolution = 192
  MusicStream = "song.ogg"
}
[SyncTrack]
{
  0 = TS 4
  0 = A 500000
  0 = B 120000
  768 = B 240000
  768 = TS 6 3
}
[Events]
{
  0 = E "section Intro"
}
[ExpertSingle]
{
  0 = N 0 0
  0 = N 1 0
  96 = N 2 384
  96 = N 5 0
  192 = N 3 0
  192 = N 6 0
  288 = N 7 0
  288 = S 2 192
  288 = N 4 0
  384 = E solo
}
[HardSingle]
{
  0 = N 0 0
}
[MediumSingle]
{
  0 = N 1 0
}
[EasySingle]
{
  0 = N 2 0
}
[ExpertDrums]
{
  0 = N 0 0
}
[Mystery]
{
  0 = X 1 2
}
)";

TEST(ChartSong, ReadsEverySectionItKnowsAndReportsTheOthers) {
  ImportedSong song;
  auto read = song::import::ReadChartSong(kChart, song);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(song.resolution, 192);
  EXPECT_EQ(song.title, "Test: Song");
  EXPECT_EQ(song.artist, "The Testers");
  EXPECT_DOUBLE_EQ(song.offsetSeconds, 0.25);
  ASSERT_EQ(song.tempos.size(), 2u);
  EXPECT_DOUBLE_EQ(song.tempos[0].microsecondsPerBeat, 500000.0);
  EXPECT_DOUBLE_EQ(song.tempos[1].microsecondsPerBeat, 250000.0);
  ASSERT_EQ(song.timeSignatures.size(), 2u);
  EXPECT_EQ(song.timeSignatures[1].numerator, 6);
  EXPECT_EQ(song.timeSignatures[1].denominator, 8);
  const auto& expert = song.notes[3];
  ASSERT_EQ(expert.size(), 5u); // the open note is not among them
  EXPECT_EQ(expert[2].length, 384);
  EXPECT_EQ(expert[2].force, NoteForce::Flip);
  EXPECT_TRUE(expert[3].tap);
  EXPECT_EQ(expert[4].lane, 4);
  ASSERT_EQ(song.phrases[3].size(), 1u);
  EXPECT_EQ(song.phrases[3][0].tick, 288);
  for (int d = 0; d < 3; ++d) {
    ASSERT_EQ(song.notes[d].size(), 1u);
    EXPECT_EQ(song.notes[d][0].lane, 2 - d);
  }
  std::string skipped;
  for (const std::string& line : song.skipped) skipped += line + "\n";
  EXPECT_NE(skipped.find("[ExpertDrums]"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("unknown section [Mystery]"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("1 open notes"), std::string::npos) << skipped;
}

TEST(ChartSong, RefusesBrokenStructureWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[Song]\n  Resolution = 192\n}\n", "line 2: expected '{'"},
      {"[Song]\n{\n  Resolution = 192\n", "not closed"},
      {"stray line\n", "line 1: expected a [Section]"},
      {"[Song]\n{\n}\n[ExpertSingle]\n{\n  x = N 0 0\n}\n", "line 6"},
      {"[Song]\n{\n}\n[SyncTrack]\n{\n  0 = B 0\n}\n", "positive"},
      {"[Song]\n{\n  Resolution = -4\n}\n", "Resolution"},
      {"[ExpertSingle]\n{\n  0 = N 0 0\n}\n", "no [Song] section"},
      {"[Song]\n{\n  Resolution\n}\n", "key = value"},
  };
  for (const Case& c : cases) {
    ImportedSong song;
    auto read = song::import::ReadChartSong(c.text, song);
    EXPECT_FALSE(read) << c.text;
    EXPECT_NE(read.error.find(c.message), std::string::npos) << c.text << " -> " << read.error;
  }
}

TEST(SongIni, ReadsTheSongSectionAnyCase) {
  const auto ini = song::import::ParseSongIni(
      "; a comment\n"
      "[other]\nname = Wrong\n"
      "[Song]\r\n"
      "Name = Right Song\r\n"
      "ARTIST=Somebody\n"
      "album = Record\n"
      "genre = metal\n"
      "year = 2008\n"
      "frets = Charter One\n"
      "delay = -125.4\n"
      "diff_guitar = 4\n"
      "no equals sign\n");
  EXPECT_TRUE(ini.found);
  EXPECT_EQ(ini.name, "Right Song");
  EXPECT_EQ(ini.artist, "Somebody");
  EXPECT_EQ(ini.album, "Record");
  EXPECT_EQ(ini.genre, "metal");
  EXPECT_EQ(ini.year, "2008");
  EXPECT_EQ(ini.charter, "Charter One");
  EXPECT_EQ(ini.delayMs, -125);
  EXPECT_EQ(ini.fields.at("diff_guitar"), "4");
  EXPECT_FALSE(song::import::ParseSongIni("name = x\n").found);
  EXPECT_EQ(song::import::ParseSongIni("[song]\ndelay = lots\n").delayMs, 0);
}

} // namespace
