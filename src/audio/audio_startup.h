#pragma once
// Starting the sound system, and the rule for start-up errors: any failure of
// the start-up calls prints the engine's error and ends the process with
// exit code -1. The exit goes through a replaceable function so the rule can
// be tested.

#include "audio/engine/system.h"

#include <memory>

// The oldest engine version the game runs with.
constexpr unsigned kRequiredAudioVersion = 0x00010000;
// Channels the game's system mixes.
constexpr int kAudioChannels = 32;

using AudioExitFunction = void (*)(int code);
// Sets the function CheckAudio ends the process with; returns the previous
// one. The default is std::exit.
AudioExitFunction SetAudioExitFunction(AudioExitFunction exit);

// For any result but Ok: writes "FMOD error! (code) text" to standard output
// and ends the process with -1. Returns true for Ok (and when a replaced exit
// function returns).
bool CheckAudio(audio::engine::Result result);

// Writes the old-version message to standard output and returns false when
// `found` is older than `required`.
bool CheckAudioVersion(unsigned found, unsigned required = kRequiredAudioVersion);

// Creates the system, checks its version and, when it is new enough, starts
// it with kAudioChannels channels. Errors of these calls go through
// CheckAudio; an old version only prints and leaves the system not started.
std::unique_ptr<audio::engine::System> InitAudio(const audio::engine::InitOptions& options = {});
