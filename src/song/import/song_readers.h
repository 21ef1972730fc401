#pragma once
// The two community chart layouts read into an ImportedSong: "notes.mid"
// (a guitar track holding the four difficulties at their note ranges) and
// "notes.chart" (a sectioned text file). Both refuse damaged input with a
// message naming what is wrong and where.

#include "song/import/imported_song.h"
#include "song/import/midi_file.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace song::import {

// MIDI note layout of the guitar track: each difficulty's five lanes start
// at its base key; base + 5 forces a hammer-on, base + 6 a strum.
inline constexpr std::array<int, kImportDifficulties> kMidiDifficultyBase = {60, 72, 84, 96};
inline constexpr int kMidiForceHopoOffset = 5;
inline constexpr int kMidiForceStrumOffset = 6;
inline constexpr int kMidiStarPowerKey = 116;
inline constexpr int kMidiLegacyStarPowerKey = 103; // older files, when 116 is absent
inline constexpr int kMidiTapKey = 104;

ReadResult ReadMidiSong(std::span<const std::uint8_t> bytes, ImportedSong& out);
// The same from a parsed file; picks the guitar track (ReadMidiSong calls it).
ReadResult SongFromMidi(const MidiFile& file, ImportedSong& out);
// The index of the guitar track: the one named "PART GUITAR" (or the older
// "T1 GEMS"), else the track holding the most notes in the guitar ranges;
// -1 when no track holds any.
int FindGuitarTrack(const MidiFile& file);

ReadResult ReadChartSong(std::string_view text, ImportedSong& out);

} // namespace song::import
