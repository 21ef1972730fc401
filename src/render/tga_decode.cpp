// TGA decoding: true-colour (15, 16, 24, 32 bits), grey (8 bits, or 16 with
// alpha) and colour-mapped (8 or 16-bit indices into a 15, 16, 24 or 32-bit
// map) images, raw or run-length coded, bottom-up unless the descriptor says
// top-down. 32-bit texels and 16-bit grey keep their alpha; 15/16-bit colour
// is opaque whatever its top bit holds. Indices past the map's end read
// entry 0. Runs may not go past the image or the file.

#include "render/image_decode.h"

#include "formats/binary_io.h"

#include <vector>

namespace render {
namespace {

bool Fail(std::string& error, const char* reason) {
  error = std::string("TGA: ") + reason;
  return false;
}

// Channels of a texel of `bits` bits: 1 grey, 2 grey + alpha, 3 colour
// (`packed` for 5-5-5), 4 colour + alpha; 0 for an unsupported depth.
int ChannelCount(int bits, bool grey, bool& packed) {
  packed = false;
  switch (bits) {
    case 8:
      return 1;
    case 16:
      if (grey) return 2;
      packed = true;
      return 3;
    case 15:
      packed = true;
      return 3;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

// Converts one stored texel to BGRA.
void ToBgra(const std::uint8_t* s, int channels, bool packed, std::uint8_t* d) {
  if (packed) {
    const unsigned v = unsigned(s[0]) | (unsigned(s[1]) << 8);
    d[0] = std::uint8_t((v & 31) * 255 / 31);
    d[1] = std::uint8_t(((v >> 5) & 31) * 255 / 31);
    d[2] = std::uint8_t(((v >> 10) & 31) * 255 / 31);
    d[3] = 0xFF;
    return;
  }
  switch (channels) {
    case 1:
    case 2:
      d[0] = d[1] = d[2] = s[0];
      d[3] = channels == 2 ? s[1] : 0xFF;
      return;
    default:
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = channels == 4 ? s[3] : 0xFF;
      return;
  }
}

} // namespace

bool DecodeTga(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
  formats::ByteReader r(bytes);
  const std::uint8_t idLength = r.U8();
  const std::uint8_t mapType = r.U8();
  const std::uint8_t imageType = r.U8();
  r.U16(); // first map entry: indices are read from entry 0
  const std::uint16_t mapLength = r.U16();
  const std::uint8_t mapBits = r.U8();
  r.U16(); // origin
  r.U16();
  const std::uint16_t width = r.U16();
  const std::uint16_t height = r.U16();
  const std::uint8_t bits = r.U8();
  const std::uint8_t descriptor = r.U8();
  if (r.Failed()) return Fail(error, "file is truncated");
  if (mapType > 1) return Fail(error, "unsupported colour map");
  const bool mapped = mapType == 1;
  if (mapped ? (imageType != 1 && imageType != 9)
             : (imageType != 2 && imageType != 3 && imageType != 10 && imageType != 11))
    return Fail(error, "unsupported image type");
  if (mapped && bits != 8 && bits != 16) return Fail(error, "unsupported index size");
  const bool rle = imageType >= 9;
  bool packed = false;
  const int channels = mapped ? ChannelCount(mapBits, false, packed) : ChannelCount(bits, (imageType & 7) == 3, packed);
  if (channels == 0) return Fail(error, "unsupported bit count");
  if (!DecodableSize(width, height))
    return Fail(error, ("bad size " + std::to_string(width) + " x " + std::to_string(height)).c_str());

  r.Skip(idLength);
  std::vector<std::uint8_t> map;
  const std::size_t entryBytes = packed ? 2 : std::size_t(channels);
  if (mapped) {
    if (mapLength == 0) return Fail(error, "empty colour map");
    map.resize(std::size_t(mapLength) * entryBytes);
    if (!r.Bytes(map.data(), map.size())) return Fail(error, "file is truncated");
  }

  // Bytes per stored texel (or index), and a first check that the file can
  // hold the texels at all: a run covers at most 128.
  const std::size_t stored = (std::size_t(bits) + 7) / 8;
  const std::uint64_t texels = std::uint64_t(width) * height;
  const std::uint64_t needed = rle ? (texels + 127) / 128 * (1 + stored) : texels * stored;
  if (needed > r.Remaining()) return Fail(error, "file is truncated");

  Image image;
  if (!CreateDecodedImage(width, height, channels == 2 || channels == 4, image))
    return Fail(error, "cannot create the image");
  std::uint8_t* dst = image.Level(0).data();
  const bool topDown = (descriptor & 0x20) != 0;
  std::uint8_t texel[4] = {0, 0, 0, 0};
  unsigned runLeft = 0;
  bool repeat = false;
  for (std::uint64_t i = 0; i < texels; ++i) {
    bool readTexel = true;
    if (rle) {
      if (runLeft == 0) {
        const std::uint8_t head = r.U8();
        runLeft = 1u + (head & 0x7F);
        repeat = (head & 0x80) != 0;
      } else if (repeat) {
        readTexel = false;
      }
      --runLeft;
    }
    if (readTexel) {
      std::uint8_t raw[4] = {0, 0, 0, 0};
      if (!r.Bytes(raw, stored)) return Fail(error, "file is truncated");
      if (mapped) {
        std::size_t index = stored == 1 ? raw[0] : std::size_t(raw[0]) | (std::size_t(raw[1]) << 8);
        if (index >= mapLength) index = 0;
        ToBgra(map.data() + index * entryBytes, channels, packed, texel);
      } else {
        ToBgra(raw, channels, packed, texel);
      }
    }
    const std::uint64_t x = i % width, y = i / width;
    std::uint8_t* d = dst + ((topDown ? y : height - 1 - y) * width + x) * 4;
    for (int c = 0; c < 4; ++c) d[c] = texel[c];
  }
  if (r.Failed()) return Fail(error, "file is truncated");
  out = std::move(image);
  return true;
}

} // namespace render
