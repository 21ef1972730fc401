/*
 * Parses a Standard MIDI File into MidiFile: the header's format and ticks per beat, then each
 * MTrk chunk as a list of events with absolute ticks. ReadMidiFile walks the chunks with a reader
 * over the whole file and hands ReadTrack one chunk's bytes together with its file offset, so
 * error messages name byte offsets in the file. Running status lives inside ReadTrack, so it
 * resets with each track. Only formats 0 and 1 with ticks-per-beat timing are accepted.
 */
#include "song/import/midi_file.h"

#include "formats/binary_io.h"

#include <cstring>

namespace song::import {
namespace {

// Meta and system-exclusive payloads beyond this are skipped, not stored
// (the importer reads only names, tempos and time signatures).
constexpr std::size_t kMaxStoredPayload = 1024;

// Most significant byte first, so 00 00 01 E0 gives 480.
std::uint32_t BigEndian(formats::ByteReader& in, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | in.U8();
  return value;
}

// A variable-length quantity: at most four bytes of seven bits.
bool ReadVarLength(formats::ByteReader& in, std::uint32_t& value) {
  // A set high bit means another byte follows. For example, 81 48 gives (1 << 7) | 0x48 = 200. A
  // fourth byte that still has its high bit set, or running out of input, yields false.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (in.AtEnd()) return false;
    const std::uint8_t byte = in.U8();
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

std::string TrackError(std::size_t track, std::size_t offset, const char* what) {
  return "track " + std::to_string(track) + " is broken at byte " + std::to_string(offset) + ": " + what;
}

ReadResult ReadTrack(std::span<const std::uint8_t> chunk, std::size_t chunkOffset, std::size_t index,
                     MidiTrack& track) {
  formats::ByteReader in(chunk);
  // Ticks are the running sum of delta times, kept in 64 bits so that many large deltas cannot
  // wrap.
  std::int64_t tick = 0;
  std::uint8_t runningStatus = 0;
  bool named = false;
  while (!in.AtEnd()) {
    const std::size_t eventOffset = chunkOffset + in.Offset();
    auto broken = [&](const char* what) { return ReadResult::Failure(TrackError(index, eventOffset, what)); };
    std::uint32_t delta = 0;
    if (!ReadVarLength(in, delta)) return broken("bad delta time");
    tick += delta;
    if (in.AtEnd()) return broken("event missing after its delta time");
    MidiEvent event;
    event.tick = tick;
    std::uint8_t status = in.U8();
    if (status < 0x80) {
      if (runningStatus == 0) return broken("data byte without a status");
      // Running status: the byte just read is the first data byte, so the reader steps back one
      // byte and the earlier status is reused.
      status = runningStatus;
      in.Seek(in.Offset() - 1);
    }
    event.status = status;
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
      if (status == 0xFF) {
        if (in.AtEnd()) return broken("meta event without a type");
        event.data1 = in.U8();
      }
      std::uint32_t length = 0;
      if (!ReadVarLength(in, length)) return broken("bad event length");
      if (length > in.Remaining()) return broken("event runs past the end of the track");
      // Larger payloads are skipped and leave the payload empty, so an over-long track name is
      // stored as an empty name.
      if (length <= kMaxStoredPayload) {
        event.payload.resize(length);
        in.Bytes(event.payload.data(), length);
      } else {
        in.Skip(length);
      }
      // System messages cancel running status; meta events leave it be.
      if (status != 0xFF) runningStatus = 0;
      // Only the first track-name event names the track.
      if (status == 0xFF && event.data1 == kMetaTrackName && !named) {
        track.name = event.payload;
        named = true;
      }
      const bool end = status == 0xFF && event.data1 == kMetaEndOfTrack;
      track.events.push_back(std::move(event));
      // Bytes after End of Track in the chunk are ignored.
      if (end) break;
      continue;
    }
    if (status >= 0xF0) return broken("system message inside a track");
    runningStatus = status;
    // Program change (Cn) and channel pressure (Dn) carry one data byte. The other channel
    // messages carry two.
    const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (in.Remaining() < static_cast<std::size_t>(dataBytes)) return broken("event runs past the end of the track");
    event.data1 = in.U8();
    if (dataBytes == 2) event.data2 = in.U8();
    if ((event.data1 | event.data2) & 0x80) return broken("data byte above 127");
    track.events.push_back(std::move(event));
  }
  return ReadResult::Success();
}

} // namespace

ReadResult ReadMidiFile(std::span<const std::uint8_t> bytes, MidiFile& out) {
  out = MidiFile{};
  formats::ByteReader in(bytes);
  char id[4] = {};
  // 14 bytes is the smallest possible header chunk: a 4-byte id, a 4-byte length and 6 bytes of
  // fields.
  if (bytes.size() < 14 || !in.Bytes(id, 4) || std::memcmp(id, "MThd", 4) != 0) {
    return ReadResult::Failure("not a MIDI file (no MThd header)");
  }
  const std::uint32_t headerLength = BigEndian(in, 4);
  if (headerLength < 6 || headerLength > in.Remaining()) return ReadResult::Failure("MIDI header has a bad length");
  out.format = static_cast<int>(BigEndian(in, 2));
  const std::uint32_t declaredTracks = BigEndian(in, 2);
  const std::uint32_t division = BigEndian(in, 2);
  // Header bytes beyond the six fields read here are skipped.
  in.Skip(headerLength - 6);
  if (out.format > 1) return ReadResult::Failure("MIDI format " + std::to_string(out.format) + " is not supported");
  // With the top bit set, division counts SMPTE frames rather than ticks per beat.
  if (division & 0x8000) return ReadResult::Failure("MIDI files timed in SMPTE frames are not supported");
  if (division == 0) return ReadResult::Failure("MIDI header gives 0 ticks per beat");
  out.ticksPerBeat = static_cast<int>(division);
  // Each track needs at least its 8-byte chunk header.
  if (!in.Fits(declaredTracks, 8)) return ReadResult::Failure("MIDI header names more tracks than the file holds");
  out.tracks.reserve(declaredTracks);
  // Stops once the declared number of tracks has been read, so any chunks after that are never
  // looked at.
  while (in.Remaining() >= 8 && out.tracks.size() < declaredTracks) {
    const std::size_t chunkStart = in.Offset();
    in.Bytes(id, 4);
    const std::uint32_t length = BigEndian(in, 4);
    if (length > in.Remaining()) {
      return ReadResult::Failure(TrackError(out.tracks.size(), chunkStart, "chunk runs past the end of the file"));
    }
    std::span<const std::uint8_t> chunk = bytes.subspan(in.Offset(), length);
    const std::size_t chunkOffset = in.Offset();
    in.Skip(length);
    // An unknown chunk is skipped only after its length is checked against the file, and it does
    // not count toward the declared tracks.
    if (std::memcmp(id, "MTrk", 4) != 0) continue; // unknown chunks are skipped
    MidiTrack track;
    ReadResult read = ReadTrack(chunk, chunkOffset, out.tracks.size(), track);
    if (!read) return read;
    out.tracks.push_back(std::move(track));
  }
  if (out.tracks.size() < declaredTracks) {
    return ReadResult::Failure("MIDI header names " + std::to_string(declaredTracks) + " tracks, the file holds " +
                               std::to_string(out.tracks.size()));
  }
  return ReadResult::Success();
}

} // namespace song::import
