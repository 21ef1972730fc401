/*
 * Turns a SongScore into the paths, chart text and encoded stems of its song folder, and writes
 * the set list over all songs. FirstBars trims a score for tests. StreamSerial gives each Ogg file
 * a serial derived from its path, so encoding is repeatable.
 */
#include "song_files.h"

#include "chart_writer.h"
#include "ogg_vorbis.h"
#include "synth.h"

#include <algorithm>

namespace content::songs {
namespace {

constexpr float kBackingQuality = 0.35f;
constexpr float kGuitarQuality = 0.35f;

const char* const kTierNames[] = {"Opening Act", "Main Stage", "Headliner", "Encore"};

} // namespace

// FNV-1a over the path's bytes, masked to 31 bits so the value stays non-negative when
// EncodeOggVorbis casts it to int.
std::uint32_t StreamSerial(const std::string& path) {
  std::uint32_t hash = 2166136261u;
  for (char c : path) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash & 0x7fffffffu;
}

SongFiles BuildSongFiles(const SongScore& score, bool withAudio) {
  SongFiles files;
  // For folder "comet" this gives SONGS/comet/comet.sng, SONGS/comet/backing.ogg and
  // SONGS/comet/guitar.ogg; the chart text names both stem paths.
  const std::string folder = "SONGS/" + score.folder + "/";
  files.chartPath = folder + score.folder + ".sng";
  files.backingPath = folder + "backing.ogg";
  files.guitarPath = folder + "guitar.ogg";
  files.chart = ChartText(score, files.backingPath, files.guitarPath);
  if (!withAudio) return files;
  const Stems stems = RenderStems(score);
  const VorbisTags tags{score.title, score.artist};
  files.backing =
      EncodeOggVorbis(stems.backing, 2, kSampleRate, kBackingQuality, StreamSerial(files.backingPath), tags);
  files.guitar = EncodeOggVorbis(stems.lead, 1, kSampleRate, kGuitarQuality, StreamSerial(files.guitarPath), tags);
  return files;
}

std::string SetListText(const std::vector<SongScore>& songs) {
  std::string out = "# The demo songs, easiest first: made by strumvale-content\n";
  for (std::size_t i = 0; i < songs.size(); ++i) {
    // Each song gets its own tier number; the fourth and every later song share the name "Encore".
    const char* name = kTierNames[std::min<std::size_t>(i, std::size(kTierNames) - 1)];
    out += "<TIER>:" + std::to_string(i) + ":" + name + "\n";
  }
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const SongScore& song = songs[i];
    out += "<SONG>:" + std::to_string(i) + ":" + song.title + ":SONGS/" + song.folder + "/" + song.folder + ".sng\n";
  }
  return out;
}

SongScore FirstBars(const SongScore& score, int bars) {
  SongScore cut = score;
  // With 4 beats per bar, 2 bars end at tick 3840; phrases are kept or dropped by their start tick
  // alone.
  const int end = bars * score.beatsPerMeasure * kTicksPerBeat;
  auto before = [end](const auto& list) {
    auto copy = list;
    copy.erase(std::remove_if(copy.begin(), copy.end(), [end](const auto& item) { return item.tick >= end; }),
               copy.end());
    return copy;
  };
  cut.lead = before(score.lead);
  cut.drums = before(score.drums);
  cut.bass = before(score.bass);
  cut.rhythm = before(score.rhythm);
  cut.pads = before(score.pads);
  cut.phrases.erase(
      std::remove_if(cut.phrases.begin(), cut.phrases.end(), [end](const Phrase& p) { return p.startTick >= end; }),
      cut.phrases.end());
  cut.endTick = std::min(score.endTick, end);
  cut.tailSeconds = 1.0;
  for (GuitarNote& note : cut.lead) {
    // Sustains are cut to end 120 ticks before the cut. A note at 3600 with end 3840 keeps at most
    // 120 ticks, under kSustainTicks, so it becomes a plain note.
    note.lengthTicks = std::min(note.lengthTicks, std::max(0, end - note.tick - kTicksPerBeat / 4));
    if (note.lengthTicks < kSustainTicks) note.lengthTicks = 0;
    note.ringTicks = std::max(1, std::min(note.ringTicks, end - note.tick));
  }
  MarkHammerOns(cut.lead);
  return cut;
}

} // namespace content::songs
