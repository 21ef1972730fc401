#pragma once
// Result codes, mode flags and the version of the sound engine.

#include <cstdint>

namespace audio::engine {

// Version of this engine as 0xMMmmpppp (major, minor, patch), the layout the
// game's start-up check compares against.
constexpr unsigned kEngineVersion = 0x00010000;

enum class Result : int {
  Ok = 0,
  BadCommand,   // the call makes no sense for this object
  ChannelAlloc, // no free channel and none of lower priority to take
  FileBad,      // the file is damaged or its sizes are inconsistent
  FileEof,      // the file ends before its header says it should
  FileNotFound,
  Format,        // not a WAV or Ogg Vorbis file
  Unsupported,   // a WAV or Ogg variant this engine does not play
  Initialized,   // Init called twice
  InvalidHandle, // a channel that stopped or was taken by another sound
  InvalidParam,
  Memory,
  NotInitialized,
  Output, // the audio output could not be opened or is of the wrong kind
};

// A short English description of a result.
const char* ErrorString(Result result);

// Mode flags of sounds. The numeric values are the ones the game's code and
// data use (one-shots 0x28, loops 0x2A, songs 0x29).
enum Mode : unsigned {
  kModeDefault = 0x00,
  kLoopOff = 0x01,
  kLoopNormal = 0x02,
  kMode2D = 0x08,
  kModeHardware = 0x20,
  kCreateStream = 0x80, // decode from disk while playing instead of loading
};

// The combinations the game plays sounds with.
inline constexpr unsigned kModeOneShot = kMode2D | kModeHardware;               // 0x28
inline constexpr unsigned kModeLooping = kLoopNormal | kMode2D | kModeHardware; // 0x2A
inline constexpr unsigned kModeSongStream = kLoopOff | kMode2D | kModeHardware; // 0x29

} // namespace audio::engine
