// The demo songs (charts, stems, set list) and the game's music: the menu
// loop, the song-intro jingle and the start sting.

#include "generators.h"
#include "songs/ogg_vorbis.h"
#include "songs/song_files.h"
#include "songs/synth.h"

#include "audio/engine/wav_writer.h"

#include <future>

namespace content {

void WriteSongs(Output& out) {
  const std::vector<songs::SongScore> scores = songs::ComposeDemoSongs();
  // Songs render independently: one task each, collected in song order.
  std::vector<std::future<songs::SongFiles>> rendered;
  for (const songs::SongScore& score : scores) {
    // The lambda holds a reference into `scores`, which outlives every task because each future is
    // waited on by get() below before the function returns.
    rendered.push_back(std::async(std::launch::async, [&score] { return songs::BuildSongFiles(score); }));
  }
  for (std::future<songs::SongFiles>& task : rendered) {
    // get() blocks until that song is built, so files are written in score order whichever task
    // finishes first.
    const songs::SongFiles files = task.get();
    // An empty stem marks a failed encode; that song's chart is then skipped too, but the set list
    // below still lists every score.
    if (files.backing.empty() || files.guitar.empty()) {
      out.Fail(files.chartPath + ": the stems could not be encoded");
      continue;
    }
    out.Write(files.backingPath, files.backing);
    out.Write(files.guitarPath, files.guitar);
    out.WriteText(files.chartPath, files.chart);
  }
  out.WriteText("SONGS/setlist.dat", songs::SetListText(scores));
}

void WriteMusic(Output& out) {
  // Encodes interleaved stereo at quality 0.4 with a stream serial taken from the path; empty
  // output is reported instead of written.
  auto writeOgg = [&](const std::string& path, const std::vector<float>& stereo, const songs::SongScore& score) {
    const std::vector<std::uint8_t> bytes = songs::EncodeOggVorbis(
        stereo, 2, songs::kSampleRate, 0.4f, songs::StreamSerial(path), {score.title, "Strumvale"});
    if (bytes.empty()) {
      out.Fail(path + ": could not be encoded");
      return;
    }
    out.Write(path, bytes);
  };
  const songs::SongScore menu = songs::ComposeMenuLoop();
  // The menu music is rendered with RenderLoop, the jingle and sting with RenderMix; only the
  // sting becomes 16-bit PCM WAV instead of Ogg.
  writeOgg("SOUNDS/background.ogg", songs::RenderLoop(menu), menu);
  const songs::SongScore jingle = songs::ComposeIntroJingle();
  writeOgg("SOUNDS/songintro.ogg", songs::RenderMix(jingle), jingle);
  const songs::SongScore sting = songs::ComposeStartSting();
  out.Write("SOUNDS/intro.wav", audio::engine::EncodeWav(songs::RenderMix(sting), 2, songs::kSampleRate,
                                                         audio::engine::WavSampleFormat::Pcm16));
}

} // namespace content
