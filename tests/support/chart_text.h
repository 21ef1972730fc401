#pragma once
// Chart (.sng) text made in code for the song and gameplay tests, the
// benchmarks and the simulator checks: a small builder and a generator of a
// dense chart with chords, hammer-ons, sustains and Star Power phrases.

#include <cstdio>
#include <string>
#include <vector>

namespace test {

struct ChartNoteSpec {
  int difficulty = 3;
  int tick = 0;
  int lane = 0;
  int tickDuration = 0;
  // Seconds written to TIME and DURATION; < 0 derives them from the tempo
  // (single tempo) so that the file agrees with its ticks.
  float time = -1.0f;
  float duration = -1.0f;
};

struct ChartPhraseSpec {
  int difficulty = 3;
  float start = 0.0f;
  float length = 0.0f;
};

class ChartBuilder {
public:
  std::string base = "backing.ogg";
  std::string guitar = "guitar.ogg";
  std::string title = "Test Song";
  std::string artist = "Test Band";
  int clicks = 480;
  float bpm = 120.0f;
  std::string timesig = "4:4";
  std::string sync;                    // SYNCHADJUST value when not empty
  std::vector<std::string> tempoLines; // extra "<TEMPO>:..." lines; default one tempo at 0
  std::vector<ChartNoteSpec> notes;
  std::vector<ChartPhraseSpec> phrases;
  std::string extra; // appended verbatim

  ChartBuilder& Note(int tick, int lane, int tickDuration = 0, int difficulty = 3) {
    notes.push_back({difficulty, tick, lane, tickDuration});
    return *this;
  }
  ChartBuilder& Phrase(float start, float length, int difficulty = 3) {
    phrases.push_back({difficulty, start, length});
    return *this;
  }
  float Seconds(int tick) const { return static_cast<float>(tick * 60.0 / (bpm * clicks)); }

  std::string Text() const {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    if (!base.empty()) line("<BASE>:" + base);
    if (!guitar.empty()) line("<GUITAR>:" + guitar);
    if (!title.empty()) line("<TRACK>:" + title);
    if (!artist.empty()) line("<ARTIST>:" + artist);
    line("<CLICKS>:" + std::to_string(clicks));
    if (!sync.empty()) line("<SYNCHADJUST>:" + sync);
    if (!timesig.empty()) line("<TIMESIG>:" + timesig);
    if (tempoLines.empty()) {
      line("<TEMPO>:0.0:1.0:0:" + Number(bpm));
    } else {
      for (const std::string& tempo : tempoLines) line(tempo);
    }
    for (const ChartPhraseSpec& p : phrases) {
      line("<STARPOWER>:" + std::to_string(p.difficulty) + ":" + Number(p.start) + ":" + Number(p.length));
    }
    for (const ChartNoteSpec& n : notes) {
      float time = n.time >= 0.0f ? n.time : Seconds(n.tick);
      float duration = n.duration >= 0.0f ? n.duration : Seconds(n.tickDuration);
      line("[NOTE]");
      line("<DIFFICULTY>:" + std::to_string(n.difficulty));
      line("<TIME>:" + Number(time));
      line("<DURATION>:" + Number(duration));
      line("<CLICKTIME>:" + std::to_string(n.tick));
      line("<CLICKDURATION>:" + std::to_string(n.tickDuration));
      line("<TRACK>:" + std::to_string(n.lane));
      line("[/NOTE]");
    }
    out += extra;
    return out;
  }

  static std::string Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
  }
};

// A dense Expert chart of exactly `noteCount` notes at 120 bpm, 480 ticks per
// beat: singles, two- and three-note chords, hammer-ons (a note 120 ticks
// after a single note in another lane), sustains with nothing else under
// them, and a Star Power phrase over every eighth group. No two notes of one
// lane lie within 10 ticks of each other. Every difficulty below Expert gets
// every fourth group, so all four are filled.
inline ChartBuilder DenseChart(int noteCount, bool allDifficulties = false) {
  ChartBuilder chart;
  int tick = 960;
  int made = 0;
  int group = 0;
  unsigned lcg = 12345;
  auto next = [&]() {
    lcg = lcg * 1103515245u + 12345u;
    return static_cast<int>((lcg >> 16) & 0x7fff);
  };
  while (made < noteCount) {
    const int kind = group % 6;
    const int lane = next() % 5;
    const bool phrase = group % 8 == 0;
    const int groupStart = tick;
    std::vector<ChartNoteSpec> groupNotes;
    if (kind == 0 || kind == 3) {
      groupNotes.push_back({3, tick, lane, 0});
      tick += 240;
    } else if (kind == 1) {
      // A single note followed by a hammer-on 120 ticks later in another lane.
      groupNotes.push_back({3, tick, lane, 0});
      groupNotes.push_back({3, tick + 120, (lane + 1 + next() % 4) % 5, 0});
      tick += 360;
    } else if (kind == 2) {
      const int size = 2 + next() % 2;
      for (int k = 0; k < size; ++k) groupNotes.push_back({3, tick, (lane + k) % 5, 0});
      tick += 240;
    } else if (kind == 4) {
      const int length = 480 + 240 * (next() % 3);
      groupNotes.push_back({3, tick, lane, length});
      tick += length + 240;
    } else {
      groupNotes.push_back({3, tick, lane, 0});
      groupNotes.push_back({3, tick, (lane + 2) % 5, 0});
      tick += 240;
    }
    if (made + static_cast<int>(groupNotes.size()) > noteCount)
      groupNotes.resize(static_cast<std::size_t>(noteCount - made));
    for (const ChartNoteSpec& n : groupNotes) chart.notes.push_back(n);
    if (allDifficulties && group % 4 == 0) {
      for (int d = 0; d < 3; ++d) {
        for (const ChartNoteSpec& n : groupNotes) chart.notes.push_back({d, n.tick, n.lane, n.tickDuration});
      }
    }
    if (phrase && !groupNotes.empty()) {
      const float start = chart.Seconds(groupStart) - 0.01f;
      const float end = chart.Seconds(groupNotes.back().tick) + 0.01f;
      chart.Phrase(start, end - start);
    }
    made += static_cast<int>(groupNotes.size());
    ++group;
  }
  return chart;
}

} // namespace test
