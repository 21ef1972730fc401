// Long streams: several minutes of WAV and Ogg play through with memory
// that does not grow with their length.

#include "audio_fixtures.h"
#include "formats/binary_io.h"

#include <fstream>

namespace audio_test {
namespace {

// Resident memory of this process in bytes.
std::size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return static_cast<std::size_t>(std::stoul(line.substr(6))) * 1024;
  }
  return 0;
}

// Writes a 16-bit stereo WAV of a 220 Hz tone without holding it in memory.
void WriteLongWav(const std::string& path, std::size_t frames) {
  formats::ByteWriter header;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(frames * 4);
  header.Bytes("RIFF", 4);
  header.U32(36 + dataSize);
  header.Bytes("WAVEfmt ", 8);
  header.U32(16);
  header.U16(1);
  header.U16(2);
  header.U32(44100);
  header.U32(44100 * 4);
  header.U16(4);
  header.U16(16);
  header.Bytes("data", 4);
  header.U32(dataSize);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.Data().data()), static_cast<std::streamsize>(header.Size()));
  std::vector<std::int16_t> block(2 * 4410);
  for (std::size_t start = 0; start < frames; start += 4410) {
    std::size_t n = std::min<std::size_t>(4410, frames - start);
    for (std::size_t i = 0; i < n; ++i) {
      auto v = static_cast<std::int16_t>(10000 *
                                         std::sin(2 * std::numbers::pi * 220 * static_cast<double>(start + i) / 44100));
      block[2 * i] = block[2 * i + 1] = v;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * 4));
  }
}

using LongStreamTest = SilentSystemTest;

TEST_F(LongStreamTest, MinutesOfWavAndOggPlayWithBoundedMemory) {
  const std::size_t wavFrames = 44100 * 60 * 4; // 4 minutes, 42 MB on disk, 85 MB as floats
  const std::size_t oggFrames = 44100 * 60 * 3;
  std::string wav = dir_.File("long.wav");
  std::string ogg = dir_.File("long.ogg");
  WriteLongWav(wav, wavFrames);
  ASSERT_TRUE(WriteOggTone(ogg, 330, oggFrames, 2));

  const std::size_t before = ResidentBytes();
  Sound* backing = Load(wav, kLoopOff | kCreateStream);
  Sound* guitar = Load(ogg, kLoopOff | kCreateStream);
  unsigned lengthMs = 0;
  backing->GetLength(lengthMs);
  EXPECT_EQ(lengthMs, 240000u);
  guitar->GetLength(lengthMs);
  EXPECT_EQ(lengthMs, 180000u);
  Channel a = Play(backing);
  Channel b = Play(guitar);
  std::size_t peak = 0;
  std::vector<float> out(44100 * 2);
  for (std::size_t second = 0; second < 241; ++second) {
    ASSERT_EQ(system_->Advance(44100, out.data()), Result::Ok);
    if (second % 20 == 5) {
      peak = std::max(peak, ResidentBytes());
      std::vector<float> left = ExtractChannel(out, 2, 0);
      // The sum of the two tones while both play, then the backing alone.
      EXPECT_GT(Rms(left), 0.2f) << second;
    }
    if (second == 100) {
      std::uint64_t position = 0;
      a.GetPositionPcm(position);
      EXPECT_EQ(position, 101u * 44100);
      b.GetPositionPcm(position);
      EXPECT_EQ(position, 101u * 44100);
    }
  }
  bool playing = true;
  EXPECT_EQ(a.IsPlaying(playing), Result::InvalidHandle);
  EXPECT_EQ(b.IsPlaying(playing), Result::InvalidHandle);
  const std::size_t growth = peak - std::min(peak, before);
  RecordProperty("resident_growth_bytes", std::to_string(growth));
  EXPECT_LT(growth, std::size_t{24} << 20) << "resident memory grew with the song";
}

} // namespace
} // namespace audio_test
