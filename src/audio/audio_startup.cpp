/*
 * Wraps audio engine start-up. Each engine result goes through CheckAudio, which prints the error
 * and calls an exit function that defaults to std::exit but can be replaced.
 */
#include "audio/audio_startup.h"

#include <cstdio>
#include <cstdlib>

namespace {

void ExitProcess(int code) { std::exit(code); }

AudioExitFunction g_exit = ExitProcess;

} // namespace

AudioExitFunction SetAudioExitFunction(AudioExitFunction exit) {
  AudioExitFunction previous = g_exit;
  // A null function restores the default. The previous function is returned so the caller can put
  // it back.
  g_exit = exit ? exit : ExitProcess;
  return previous;
}

bool CheckAudio(audio::engine::Result result) {
  if (result == audio::engine::Result::Ok) return true;
  std::printf("FMOD error! (%d) %s\n", static_cast<int>(result), audio::engine::ErrorString(result));
  std::fflush(stdout);
  // If the exit function returns, CheckAudio reports false and the caller carries on.
  g_exit(-1);
  return false;
}

bool CheckAudioVersion(unsigned found, unsigned required) {
  if (found >= required) return true;
  std::printf("Error!  You are using an old version of FMOD %08x.  This program requires %08x\n", found, required);
  std::fflush(stdout);
  return false;
}

std::unique_ptr<audio::engine::System> InitAudio(const audio::engine::InitOptions& options) {
  std::unique_ptr<audio::engine::System> system;
  // If creation fails and the exit function returns, the pointer may be empty.
  if (!CheckAudio(audio::engine::System::Create(system))) return system;
  unsigned version = 0;
  if (!CheckAudio(system->GetVersion(version))) return system;
  // An older engine version only prints a message. Init is then skipped, and the system is
  // returned without being initialised.
  if (CheckAudioVersion(version)) CheckAudio(system->Init(kAudioChannels, options));
  return system;
}
