// Writes a few small WAV and Ogg files as a starting corpus for the fuzzers.

#include "audio/engine/wav_writer.h"
#include "audio_signals.h"

#include <cstdio>

int main(int argc, char** argv) {
  // Exits with 2 and a usage line unless both directories are given.
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_audio_seeds WAV_DIR OGG_DIR\n");
    return 2;
  }
  using namespace audio::engine;
  // A slash is appended to each directory so the file names below can be added directly.
  std::string wavDir = std::string(argv[1]) + "/";
  std::string oggDir = std::string(argv[2]) + "/";
  const WavSampleFormat formats[] = {WavSampleFormat::Pcm8, WavSampleFormat::Pcm16, WavSampleFormat::Pcm24,
                                     WavSampleFormat::Pcm32, WavSampleFormat::Float32};
  int n = 0;
  // Five sample formats, each in mono and stereo, give ten WAV files at 22,050 Hz: Pcm8 mono is
  // seed0 and Float32 stereo is seed9.
  for (WavSampleFormat format : formats) {
    for (int channels = 1; channels <= 2; ++channels) {
      WriteWavFile(wavDir + "seed" + std::to_string(n++) + ".wav", audio_test::Sine(440, 300, channels), channels,
                   22050, format);
    }
  }
  audio_test::WriteOggTone(oggDir + "mono.ogg", 440, 2000, 1, 22050);
  audio_test::WriteOggTone(oggDir + "stereo.ogg", 330, 3000, 2, 44100);
  return 0;
}
