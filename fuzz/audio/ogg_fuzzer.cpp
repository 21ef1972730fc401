/*
 * Hands arbitrary bytes to the shared sound fuzz routine, opening them with the Ogg decoder.
 */
#include "fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return audio_fuzz::Run(data, size, audio::engine::OpenOggDecoder);
}
