/*
 * Builds standard MIDI file bytes in memory for tests. Each MidiTrackBuilder collects raw events
 * at absolute ticks. Chunk sorts them by tick, writes each as a variable-length delta followed by
 * its bytes, adds end-of-track, and wraps the result in an MTrk header with a big-endian length.
 * MidiFileBytes writes the MThd header with the format, the track count and the ticks per beat,
 * then appends each track's chunk in the given order.
 */
#pragma once
// Writes small standard MIDI files for the importer tests: tracks of
// absolute-tick events, encoded with delta times and running status off.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

class MidiTrackBuilder {
public:
  MidiTrackBuilder& Name(const std::string& name) { return Meta(0, 0x03, name); }
  // Tempo is meta type 0x51 with microseconds per beat in three big-endian bytes: 500000 gives
  // 0x07 0xA1 0x20.
  MidiTrackBuilder& Tempo(std::int64_t tick, std::uint32_t micros) {
    return Meta(
        tick, 0x51,
        std::string{static_cast<char>(micros >> 16), static_cast<char>(micros >> 8), static_cast<char>(micros)});
  }
  // power is the exponent of the denominator, so 2 means quarter notes (2^2 = 4); the last two
  // data bytes are fixed.
  MidiTrackBuilder& TimeSignature(std::int64_t tick, int numerator, int power) {
    return Meta(tick, 0x58, std::string{static_cast<char>(numerator), static_cast<char>(power), 24, 8});
  }
  // Note-on on channel 0 at velocity 100; Off writes 0x80 with velocity 0.
  MidiTrackBuilder& On(std::int64_t tick, int key) { return Event(tick, {0x90, std::uint8_t(key), 100}); }
  MidiTrackBuilder& Off(std::int64_t tick, int key) { return Event(tick, {0x80, std::uint8_t(key), 0}); }
  // Adds the on and the off; with length 0 both share a tick and keep the order they were added
  // in.
  MidiTrackBuilder& Note(std::int64_t tick, int key, std::int64_t length) {
    On(tick, key);
    return Off(tick + length, key);
  }
  // Meta event layout: 0xFF, the type, one length byte, then the data.
  MidiTrackBuilder& Meta(std::int64_t tick, std::uint8_t type, const std::string& data) {
    std::vector<std::uint8_t> bytes{0xFF, type, std::uint8_t(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return Event(tick, bytes);
  }
  MidiTrackBuilder& Event(std::int64_t tick, std::vector<std::uint8_t> bytes) {
    events_.push_back({tick, order_++, std::move(bytes)});
    return *this;
  }

  // The MTrk chunk, events in tick order (ties in the order added).
  std::vector<std::uint8_t> Chunk() const {
    auto events = events_;
    // stable_sort keeps events that share a tick in the order they were added, so an off added
    // after an on at the same tick stays after it.
    std::stable_sort(events.begin(), events.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
    std::vector<std::uint8_t> body;
    std::int64_t previous = 0;
    for (const Item& item : events) {
      // Each delta is measured from the previous event, the first one from tick 0; sorting makes
      // every delta zero or more.
      WriteVarLength(body, static_cast<std::uint32_t>(item.tick - previous));
      previous = item.tick;
      body.insert(body.end(), item.bytes.begin(), item.bytes.end());
    }
    // End-of-track meta event at delta 0, appended after every added event.
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    PutBigEndian(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
  }

  // Seven bits per byte, most significant group first, with the high bit set on every byte but the
  // last: 480 = 3 × 128 + 96 gives 0x83 0x60. Five bytes hold any 32-bit value.
  static void WriteVarLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[5];
    int count = 0;
    do {
      bytes[count++] = value & 0x7F;
      value >>= 7;
    } while (value != 0);
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bytes[i] | (i > 0 ? 0x80 : 0)));
  }
  // Writes the low `bytes` bytes of value, most significant first.
  static void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

private:
  struct Item {
    std::int64_t tick;
    int order;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Item> events_;
  int order_ = 0;
};

inline std::vector<std::uint8_t> MidiFileBytes(const std::vector<MidiTrackBuilder>& tracks, int ticksPerBeat,
                                               int format = 1) {
  // MThd header: its body is always 6 bytes long.
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  MidiTrackBuilder::PutBigEndian(out, static_cast<std::uint32_t>(format), 2);
  MidiTrackBuilder::PutBigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
  MidiTrackBuilder::PutBigEndian(out, static_cast<std::uint32_t>(ticksPerBeat), 2);
  for (const MidiTrackBuilder& track : tracks) {
    const auto chunk = track.Chunk();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

} // namespace test
