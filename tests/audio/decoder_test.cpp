// WAV and Ogg opening: every sample format, and damaged files refused.

#include "audio/engine/decoder.h"
#include "audio_fixtures.h"
#include "base/file_io.h"
#include "formats/binary_io.h"

#include <cstring>

namespace audio_test {
namespace {

// Each char becomes one byte, so strings built with an explicit length keep their embedded NULs.
std::vector<std::uint8_t> ToBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Decodes from an in-memory copy of the bytes; the refusal test expects decoder to stay null
// whenever this fails.
Result Open(const std::vector<std::uint8_t>& bytes, std::unique_ptr<Decoder>& decoder) {
  return OpenDecoder(MemorySource(bytes), decoder);
}

std::vector<float> ReadAll(Decoder& decoder) {
  std::vector<float> all;
  // Read fills up to 1000 frames and returns how many it wrote, so the loop ends on the first 0.
  std::vector<float> block(1000 * static_cast<std::size_t>(decoder.Format().channels));
  while (std::size_t got = decoder.Read(block.data(), 1000)) {
    all.insert(all.end(), block.begin(),
               block.begin() + static_cast<std::ptrdiff_t>(got * static_cast<std::size_t>(decoder.Format().channels)));
  }
  return all;
}

// A WAV file built chunk by chunk, so tests can break any field.
struct WavBuilder {
  // WAV format tag: 1 is integer PCM, 3 is IEEE float, 2 is an ADPCM tag the decoder refuses.
  std::uint16_t tag = 1;
  std::uint16_t channels = 2;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
  // When derived, this is channels*bits/8, e.g. 2*16/8 = 4 bytes per frame.
  std::int32_t blockAlign = -1; // -1: derived
  std::uint32_t formatSize = 16;
  std::int64_t dataSizeField = -1; // -1: the real size
  std::size_t frames = 100;
  // Extensible writes tag 0xFFFE and a 40-byte fmt chunk carrying valid bits, a channel mask and
  // the sub-format GUID.
  bool extensible = false;
  std::uint16_t subTag = 1;
  // When false, the last GUID byte changes, so the sub-format is no longer recognised.
  bool guidOk = true;
  std::string before; // chunks placed before "fmt "

  std::vector<std::uint8_t> Build() const {
    formats::ByteWriter w;
    w.Bytes("RIFF", 4);
    // Placeholder RIFF size, patched at the end once the total length is known.
    w.U32(0);
    w.Bytes("WAVE", 4);
    w.Bytes(before.data(), before.size());
    w.Bytes("fmt ", 4);
    // Unless the chunk is extensible, formatSize is written as declared, so 14 claims fewer bytes
    // than the 16 written and 5000 claims far more than the padding below supplies.
    std::uint32_t size = extensible ? 40 : formatSize;
    w.U32(size);
    w.U16(extensible ? 0xFFFE : tag);
    w.U16(channels);
    w.U32(rate);
    std::uint16_t align =
        blockAlign >= 0 ? static_cast<std::uint16_t>(blockAlign) : static_cast<std::uint16_t>(channels * bits / 8);
    w.U32(rate * align);
    w.U16(align);
    w.U16(bits);
    if (extensible) {
      // cbSize 22, then valid bits, channel mask 3 and the sub-format's first two bytes, followed
      // by the fixed GUID tail.
      w.U16(22);
      w.U16(bits);
      w.U32(3);
      w.U16(subTag);
      const std::uint8_t tail[14] = {
          0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, guidOk ? std::uint8_t(0x71) : std::uint8_t(0x72)};
      w.Bytes(tail, sizeof tail);
    } else {
      // Zero padding from byte 16 up to the declared size, capped at 64, so a 5000-byte claim runs
      // into the data chunk.
      for (std::uint32_t i = 16; i < size && i < 64; ++i) w.U8(0);
    }
    // The real payload length, 100 frames * 4 bytes = 400 with the defaults.
    std::size_t bytes = frames * align;
    w.Bytes("data", 4);
    // dataSizeField only changes the header; the payload written below is always the real length.
    w.U32(dataSizeField >= 0 ? static_cast<std::uint32_t>(dataSizeField) : static_cast<std::uint32_t>(bytes));
    // A byte pattern of i*7 mod 256, so samples are not constant.
    for (std::size_t i = 0; i < bytes; ++i) w.U8(static_cast<std::uint8_t>(i * 7));
    // The RIFF size counts everything after its own 8-byte header.
    w.PatchU32(4, static_cast<std::uint32_t>(w.Size() - 8));
    return w.Data();
  }
};

TEST(WavDecoder, EverySampleFormatReadsBackWithinItsPrecision) {
  struct Case {
    WavSampleFormat format;
    int channels;
    float tolerance;
  };
  const Case cases[] = {
      {WavSampleFormat::Pcm8, 1, 1.0f / 100}, {WavSampleFormat::Pcm8, 2, 1.0f / 100},
      {WavSampleFormat::Pcm16, 1, 1e-4f},     {WavSampleFormat::Pcm16, 2, 1e-4f},
      {WavSampleFormat::Pcm24, 2, 1e-6f},     {WavSampleFormat::Pcm32, 2, 1e-7f},
      {WavSampleFormat::Float32, 1, 0.0f},    {WavSampleFormat::Float32, 2, 0.0f},
  };
  for (const Case& c : cases) {
    // The trace label packs the case as format*10 + channels.
    SCOPED_TRACE(static_cast<int>(c.format) * 10 + c.channels);
    std::vector<float> samples = Sine(997.0, 3000, c.channels, 0.9f, 22050);
    // For stereo this scales only the left channel; for mono it alters every other frame.
    for (std::size_t i = 0; i < samples.size(); i += 2) samples[i] *= -0.5f; // channels differ
    std::unique_ptr<Decoder> decoder;
    // Float32 has tolerance 0, so its round trip must be bit-exact.
    ASSERT_EQ(Open(EncodeWav(samples, c.channels, 22050, c.format), decoder), Result::Ok);
    EXPECT_EQ(decoder->Format().channels, c.channels);
    EXPECT_EQ(decoder->Format().sampleRate, 22050);
    EXPECT_EQ(decoder->Format().lengthFrames, 3000u);
    std::vector<float> read = ReadAll(*decoder);
    ASSERT_EQ(read.size(), samples.size());
    for (std::size_t i = 0; i < read.size(); ++i) ASSERT_NEAR(read[i], samples[i], c.tolerance) << i;
    // Seeking lands on the exact frame.
    ASSERT_TRUE(decoder->Seek(1234));
    float frame[2];
    ASSERT_EQ(decoder->Read(frame, 1), 1u);
    // One frame is read after the seek; frame has room for two channels and only the first is
    // compared.
    EXPECT_NEAR(frame[0], samples[1234 * static_cast<std::size_t>(c.channels)], c.tolerance);
  }
}

TEST(WavDecoder, WalksUnknownAndOddSizedChunksAndReadsExtensibleFormat) {
  WavBuilder odd;
  // A LIST chunk of declared size 3 holding "abc" plus one pad byte (12 bytes in all), so the
  // walker must round the odd size up to reach "fmt ".
  odd.before = std::string(
      "LIST\x03\x00\x00\x00"
      "abc\0",
      12); // odd size, one pad byte
  std::unique_ptr<Decoder> decoder;
  ASSERT_EQ(Open(odd.Build(), decoder), Result::Ok);
  EXPECT_EQ(decoder->Format().lengthFrames, 100u);

  WavBuilder extensible;
  extensible.extensible = true;
  // 24-bit stereo derives align 6; the 200 samples checked below are 100 frames * 2 channels.
  extensible.bits = 24;
  ASSERT_EQ(Open(extensible.Build(), decoder), Result::Ok);
  EXPECT_EQ(decoder->Format().channels, 2);
  EXPECT_EQ(ReadAll(*decoder).size(), 200u);

  WavBuilder trailingPartialFrame; // a data size that is not whole frames
  // 397 bytes at 4 bytes per frame is 99 whole frames and one leftover byte, which must be
  // dropped.
  trailingPartialFrame.dataSizeField = 100 * 4 - 3;
  ASSERT_EQ(Open(trailingPartialFrame.Build(), decoder), Result::Ok);
  EXPECT_EQ(decoder->Format().lengthFrames, 99u);
}

TEST(WavDecoder, DamagedOrUnsupportedFilesAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Result expected;
  };
  auto build = [](auto change) {
    WavBuilder b;
    change(b);
    return b.Build();
  };
  std::vector<std::uint8_t> good = WavBuilder().Build();
  // The data chunk still claims 400 bytes, but the last 50 are gone.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 50);
  // 30 bytes ends 10 bytes into the fmt chunk's body.
  std::vector<std::uint8_t> cutInHeader(good.begin(), good.begin() + 30);
  std::vector<std::uint8_t> wrongMagic = good;
  std::memcpy(wrongMagic.data() + 8, "WAVX", 4);
  // 36 bytes is the 12-byte RIFF header plus the 24-byte fmt chunk, ending exactly where "data"
  // would start.
  std::vector<std::uint8_t> noData(good.begin(), good.begin() + 36);
  // A "junk" chunk declaring 0x7FFFFFFF bytes with nothing after it.
  std::vector<std::uint8_t> hugeChunk = ToBytes(std::string("RIFF\0\0\0\0WAVEjunk\xff\xff\xff\x7f", 20));

  const Case cases[] = {
      {"empty", {}, Result::Format},
      {"riff only", ToBytes("RIFF"), Result::Format},
      {"wrong form", wrongMagic, Result::Format},
      {"not riff", ToBytes("MThd this is not audio at all"), Result::Format},
      {"truncated data", truncated, Result::FileEof},
      {"cut in header", cutInHeader, Result::FileBad},
      {"no data chunk", noData, Result::FileBad},
      {"chunk past the end", hugeChunk, Result::FileBad},
      {"data size 0xFFFFFFFF", build([](WavBuilder& b) { b.dataSizeField = 0xFFFFFFFFll; }), Result::FileEof},
      {"zero channels", build([](WavBuilder& b) {
         // Derived align would be 0 here, so it is set to 2 to keep this case about the channel
         // count.
         b.channels = 0;
         b.blockAlign = 2;
       }),
       Result::FileBad},
      {"six channels", build([](WavBuilder& b) { b.channels = 6; }), Result::Unsupported},
      {"rate zero", build([](WavBuilder& b) { b.rate = 0; }), Result::Unsupported},
      {"rate absurd", build([](WavBuilder& b) { b.rate = 0xFFFFFFFFu; }), Result::Unsupported},
      {"12-bit", build([](WavBuilder& b) {
         b.bits = 12;
         // 12-bit stereo would derive an align of 3, so 4 is given explicitly.
         b.blockAlign = 4;
       }),
       Result::Unsupported},
      {"64-bit float", build([](WavBuilder& b) {
         b.tag = 3;
         b.bits = 64;
       }),
       Result::Unsupported},
      {"ADPCM", build([](WavBuilder& b) { b.tag = 2; }), Result::Unsupported},
      {"block align lies", build([](WavBuilder& b) { b.blockAlign = 3; }), Result::FileBad},
      {"block align zero", build([](WavBuilder& b) { b.blockAlign = 0; }), Result::FileBad},
      {"format chunk short", build([](WavBuilder& b) { b.formatSize = 14; }), Result::FileBad},
      {"format chunk huge", build([](WavBuilder& b) { b.formatSize = 5000; }), Result::FileBad},
      {"extensible, other GUID", build([](WavBuilder& b) {
         b.extensible = true;
         b.guidOk = false;
       }),
       Result::Unsupported},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Decoder> decoder;
    EXPECT_EQ(Open(c.bytes, decoder), c.expected) << c.name;
    // Every refused open must leave the output pointer null.
    EXPECT_EQ(decoder, nullptr) << c.name;
  }
}

TEST(OggDecoder, ReadsLengthFormatAndSeeksExactly) {
  test::TempDir dir;
  std::string path = dir.File("tone.ogg");
  // 30000 stereo frames at 32000 Hz; the length must come back exactly despite lossy coding.
  ASSERT_TRUE(WriteOggTone(path, 440.0, 30000, 2, 32000));
  std::unique_ptr<Decoder> decoder;
  ASSERT_EQ(OpenDecoder(OpenFileSource(path), decoder), Result::Ok);
  EXPECT_EQ(decoder->Format().channels, 2);
  EXPECT_EQ(decoder->Format().sampleRate, 32000);
  EXPECT_EQ(decoder->Format().lengthFrames, 30000u);
  std::vector<float> all = ReadAll(*decoder);
  ASSERT_EQ(all.size(), 60000u);
  ASSERT_TRUE(decoder->Seek(12345));
  float frame[2];
  ASSERT_EQ(decoder->Read(frame, 1), 1u);
  // After the seek, the frame must equal the same frame of the full decode bit for bit.
  EXPECT_FLOAT_EQ(frame[0], all[2 * 12345]);
  EXPECT_NEAR(DominantFrequency(ExtractChannel(all, 2, 0), 32000), 440.0, 2.0);
}

TEST(OggDecoder, DamagedFilesFailOrEndEarlyWithoutCrashing) {
  test::TempDir dir;
  std::string path = dir.File("tone.ogg");
  ASSERT_TRUE(WriteOggTone(path, 440.0, 20000, 1, 44100));
  std::vector<std::uint8_t> good;
  ASSERT_TRUE(base::ReadFileBytes(path, good));

  std::unique_ptr<Decoder> decoder;
  // 40 bytes stops inside the header pages.
  std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 40);
  EXPECT_NE(Open(headerOnly, decoder), Result::Ok);
  EXPECT_NE(Open(ToBytes("OggS but then nothing that makes sense"), decoder), Result::Ok);

  // Cut in the audio pages: either refused or decodes what is there.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 2 / 3));
  if (Open(cut, decoder) == Result::Ok) {
    // The tone is 20000 mono frames, so a cut file may yield at most 20000 samples.
    EXPECT_LE(ReadAll(*decoder).size(), 20000u);
  }

  // Flipped bytes in the middle of the audio.
  std::vector<std::uint8_t> flipped = good;
  // 200 bytes from the middle are XORed with 0x5A.
  for (std::size_t i = good.size() / 2; i < good.size() / 2 + 200; ++i) flipped[i] ^= 0x5A;
  if (Open(flipped, decoder) == Result::Ok) {
    std::vector<float> all = ReadAll(*decoder);
    // Whatever decodes from corrupt pages must hold no NaN or infinity.
    for (float v : all) ASSERT_TRUE(std::isfinite(v));
  }
}

} // namespace
} // namespace audio_test
