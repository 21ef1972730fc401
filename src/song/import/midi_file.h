#pragma once
// Standard MIDI file reading (formats 0 and 1, ticks-per-beat timing): the
// chunks, tracks and events that the song importer needs. Every length read
// from the file is checked against the bytes that remain, so a damaged file
// is refused with the track and byte where it breaks.

#include "song/import/imported_song.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace song::import {

struct MidiEvent {
  std::int64_t tick = 0;
  std::uint8_t status = 0; // 0x80..0xEF channel messages, 0xFF meta, 0xF0/0xF7 system exclusive
  std::uint8_t data1 = 0;  // key or controller (channel messages), meta type (0xFF)
  std::uint8_t data2 = 0;  // velocity or value
  std::string payload;     // meta and system-exclusive bytes (text, tempo, time signature)

  int Kind() const { return status & 0xF0; }
  bool IsNoteOn() const { return Kind() == 0x90 && data2 > 0; }
  bool IsNoteOff() const { return Kind() == 0x80 || (Kind() == 0x90 && data2 == 0); }
  bool IsMeta(std::uint8_t type) const { return status == 0xFF && data1 == type; }
};

struct MidiTrack {
  std::string name;              // the first track-name meta event, if any
  std::vector<MidiEvent> events; // in file order, ticks absolute
};

struct MidiFile {
  int format = 0;
  int ticksPerBeat = 0;
  std::vector<MidiTrack> tracks;
};

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaLyric = 0x05;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaTimeSignature = 0x58;

ReadResult ReadMidiFile(std::span<const std::uint8_t> bytes, MidiFile& out);

} // namespace song::import
