/*
 * Maps each Result to a fixed English sentence for error messages; the strings are literals with
 * static storage, so a caller can keep the pointer and never frees it.
 */
#include "audio/engine/result.h"

namespace audio::engine {

const char* ErrorString(Result result) {
  // There is no default case, so a value that matches no case falls out of the switch to the
  // generic text below.
  switch (result) {
    case Result::Ok:
      return "No errors.";
    case Result::BadCommand:
      return "Tried to call a function on an object that does not allow this type of call.";
    case Result::ChannelAlloc:
      return "Error trying to allocate a channel.";
    case Result::FileBad:
      return "Error loading file.";
    case Result::FileEof:
      return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
    case Result::FileNotFound:
      return "File not found.";
    case Result::Format:
      return "Unknown or unrecognised sound file format.";
    case Result::Unsupported:
      return "Unsupported sound format (channel count, sample size or encoding).";
    case Result::Initialized:
      return "The sound system is already initialised.";
    case Result::InvalidHandle:
      return "An invalid channel or object handle was used (the channel stopped or was reused).";
    case Result::InvalidParam:
      return "An invalid parameter was passed to this function.";
    case Result::Memory:
      return "Not enough memory or resources.";
    case Result::NotInitialized:
      return "The sound system has not been initialised.";
    case Result::Output:
      return "Error opening or using the audio output.";
  }
  // Reached for a value outside the listed enumerators, such as a Result cast from an unknown
  // number.
  return "Unknown error.";
}

} // namespace audio::engine
