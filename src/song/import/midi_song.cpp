// notes.mid to ImportedSong: tempo and time signatures from every track, the
// notes of the guitar track paired on and off per key, and the markers
// (forced hammer-on and strum, tap, Star Power) laid over the notes.

#include "song/import/song_readers.h"

#include "base/text.h"

#include <algorithm>
#include <map>

namespace song::import {
namespace {

constexpr int kKeys = 128;

bool IsGuitarKey(int key) {
  for (int base : kMidiDifficultyBase) {
    if (key >= base && key < base + kImportLanes) return true;
  }
  return false;
}

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Note spans of one track per key. A note-on on a key already sounding ends
// the sounding note there (a note on the same tick is the same note written
// twice) and the next note-off is taken as the earlier note's own; a
// note-off with nothing sounding is ignored; notes still sounding at the end
// of the track end where they start.
std::array<std::vector<Span>, kKeys> PairNotes(const MidiTrack& track) {
  std::array<std::vector<Span>, kKeys> spans;
  std::array<std::int64_t, kKeys> open;
  open.fill(-1);
  std::array<int, kKeys> pendingOffs{};
  for (const MidiEvent& event : track.events) {
    if (event.status >= 0xF0) continue;
    const int key = event.data1;
    if (event.IsNoteOn()) {
      if (open[key] >= 0) {
        ++pendingOffs[key];
        if (open[key] == event.tick) continue; // written twice: one note
        spans[key].push_back({open[key], event.tick});
      }
      open[key] = event.tick;
    } else if (event.IsNoteOff()) {
      if (open[key] < 0) continue;
      if (pendingOffs[key] > 0) {
        --pendingOffs[key];
        continue;
      }
      spans[key].push_back({open[key], event.tick});
      open[key] = -1;
    }
  }
  for (int key = 0; key < kKeys; ++key) {
    if (open[key] >= 0) spans[key].push_back({open[key], open[key]});
    std::sort(spans[key].begin(), spans[key].end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  }
  return spans;
}

// Spans of one key never overlap (a new note-on ends the sounding one), so
// sorted by start the only span that can cover a tick is the last one
// starting at or before it.
bool Covers(const std::vector<Span>& markers, std::int64_t tick) {
  auto after =
      std::upper_bound(markers.begin(), markers.end(), tick, [](std::int64_t t, const Span& m) { return t < m.start; });
  if (after == markers.begin()) return false;
  const Span& m = *(after - 1);
  return tick < m.end || tick == m.start;
}

std::string TrackLabel(const MidiTrack& track, std::size_t index) {
  return track.name.empty() ? "track " + std::to_string(index) : "track '" + track.name + "'";
}

} // namespace

int FindGuitarTrack(const MidiFile& file) {
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    const std::string name = base::ToUpper(file.tracks[i].name);
    if (name == "PART GUITAR" || name == "T1 GEMS") return static_cast<int>(i);
  }
  int best = -1;
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    std::size_t count = 0;
    for (const MidiEvent& event : file.tracks[i].events) {
      if (event.IsNoteOn() && IsGuitarKey(event.data1)) ++count;
    }
    if (count > bestCount) {
      bestCount = count;
      best = static_cast<int>(i);
    }
  }
  return best;
}

ReadResult SongFromMidi(const MidiFile& file, ImportedSong& out) {
  out = ImportedSong{};
  out.resolution = file.ticksPerBeat;
  for (const MidiTrack& track : file.tracks) {
    for (const MidiEvent& event : track.events) {
      if (event.IsMeta(kMetaTempo) && event.payload.size() >= 3) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(event.payload.data());
        const std::uint32_t micros = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        if (micros > 0) out.tempos.push_back({event.tick, static_cast<double>(micros)});
      } else if (event.IsMeta(kMetaTimeSignature) && event.payload.size() >= 2) {
        const int numerator = static_cast<std::uint8_t>(event.payload[0]);
        const int power = static_cast<std::uint8_t>(event.payload[1]);
        if (numerator > 0 && power < 8) out.timeSignatures.push_back({event.tick, numerator, 1 << power});
      }
    }
  }
  std::stable_sort(out.tempos.begin(), out.tempos.end(),
                   [](const SourceTempo& a, const SourceTempo& b) { return a.tick < b.tick; });
  std::stable_sort(out.timeSignatures.begin(), out.timeSignatures.end(),
                   [](const SourceTimeSignature& a, const SourceTimeSignature& b) { return a.tick < b.tick; });

  const int guitar = FindGuitarTrack(file);
  if (guitar < 0) return ReadResult::Failure("no track holds guitar notes (keys 60-64, 72-76, 84-88, 96-100)");
  const MidiTrack& track = file.tracks[static_cast<std::size_t>(guitar)];
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    if (static_cast<int>(i) == guitar) continue;
    const MidiTrack& other = file.tracks[i];
    const bool hasNotes =
        std::any_of(other.events.begin(), other.events.end(), [](const MidiEvent& e) { return e.IsNoteOn(); });
    if (hasNotes) out.skipped.push_back("skipped " + TrackLabel(other, i) + " (not the guitar part)");
  }

  const auto spans = PairNotes(track);
  const auto& starPower = spans[kMidiStarPowerKey].empty() ? spans[kMidiLegacyStarPowerKey] : spans[kMidiStarPowerKey];
  const auto& taps = spans[kMidiTapKey];
  std::size_t otherNotes = 0;
  for (int key = 0; key < kKeys; ++key) {
    bool used = IsGuitarKey(key) || key == kMidiTapKey || key == kMidiStarPowerKey ||
                (key == kMidiLegacyStarPowerKey && spans[kMidiStarPowerKey].empty());
    for (int base : kMidiDifficultyBase) {
      used = used || key == base + kMidiForceHopoOffset || key == base + kMidiForceStrumOffset;
    }
    if (!used) otherNotes += spans[key].size();
  }
  if (otherNotes > 0) {
    out.skipped.push_back("ignored " + std::to_string(otherNotes) +
                          " notes of the guitar track outside the note, marker and Star Power keys");
  }
  for (int d = 0; d < kImportDifficulties; ++d) {
    const int base = kMidiDifficultyBase[static_cast<std::size_t>(d)];
    const auto& forceHopo = spans[static_cast<std::size_t>(base + kMidiForceHopoOffset)];
    const auto& forceStrum = spans[static_cast<std::size_t>(base + kMidiForceStrumOffset)];
    auto& notes = out.notes[static_cast<std::size_t>(d)];
    for (int lane = 0; lane < kImportLanes; ++lane) {
      for (const Span& span : spans[static_cast<std::size_t>(base + lane)]) {
        SourceNote note;
        note.tick = span.start;
        note.length = span.end - span.start;
        note.lane = lane;
        if (Covers(forceStrum, span.start)) {
          note.force = NoteForce::Strum;
        } else if (Covers(forceHopo, span.start)) {
          note.force = NoteForce::Hopo;
        }
        note.tap = Covers(taps, span.start);
        notes.push_back(note);
      }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const SourceNote& a, const SourceNote& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.lane < b.lane;
    });
    for (const Span& phrase : starPower) {
      out.phrases[static_cast<std::size_t>(d)].push_back({phrase.start, phrase.end - phrase.start});
    }
  }
  return ReadResult::Success();
}

ReadResult ReadMidiSong(std::span<const std::uint8_t> bytes, ImportedSong& out) {
  MidiFile file;
  ReadResult read = ReadMidiFile(bytes, file);
  if (!read) {
    out = ImportedSong{};
    return read;
  }
  return SongFromMidi(file, out);
}

} // namespace song::import
