#pragma once
// Ogg Vorbis encoding through libvorbisenc with everything that could vary
// between runs fixed: the stream serial number, the quality and the
// comment block. The same samples always give the same bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace content::songs {

struct VorbisTags {
  std::string title;
  std::string artist;
};

// `interleaved` holds `channels` (1 or 2) values per frame in -1..1;
// `quality` is libvorbis' VBR quality (-0.1 .. 1). Empty on failure.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, int channels, int sampleRate,
                                          float quality, std::uint32_t serial, const VorbisTags& tags = {});

} // namespace content::songs
