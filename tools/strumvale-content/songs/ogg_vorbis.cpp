/*
 * Encodes interleaved float samples into one in-memory Ogg Vorbis stream. Encoder holds the
 * libvorbis and libogg state and clears whatever was set up when it leaves scope, so each early
 * return cleans up. EncodeOggVorbis sets up VBR encoding and the tags, writes the three header
 * packets, then feeds audio in blocks. After each block it calls Drain, which turns finished
 * packets into pages appended to the output. An empty result means bad arguments or a failed init.
 */
#include "ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace content::songs {
namespace {

void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Owns the libvorbis state of one encoding and frees it in every case.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // These flags record which later inits succeeded, so the destructor clears only those; info and
  // comment are set up in the constructor and are always cleared.
  bool dspReady = false;
  bool streamReady = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (streamReady) ogg_stream_clear(&stream);
    if (dspReady) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Moves every finished packet into pages.
  void Drain(std::vector<std::uint8_t>& out) {
    ogg_packet packet;
    ogg_page page;
    // Blockout returns 1 while a full block is ready; pageout emits only full pages, and the rest
    // waits for the final flush.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) Append(out, page);
      }
    }
  }
};

} // namespace

std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, int channels, int sampleRate,
                                          float quality, std::uint32_t serial, const VorbisTags& tags) {
  std::vector<std::uint8_t> out;
  if (channels < 1 || channels > 2 || sampleRate <= 0) return out;
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, channels, sampleRate, quality) != 0) return out;
  if (!tags.title.empty()) vorbis_comment_add_tag(&e.comment, "TITLE", tags.title.c_str());
  if (!tags.artist.empty()) vorbis_comment_add_tag(&e.comment, "ARTIST", tags.artist.c_str());
  if (vorbis_analysis_init(&e.dsp, &e.info) != 0) return out;
  vorbis_block_init(&e.dsp, &e.block);
  e.dspReady = true;
  ogg_stream_init(&e.stream, static_cast<int>(serial));
  e.streamReady = true;

  ogg_packet header, commentPacket, codebooks;
  // Flushing here puts the headers on their own pages, so audio starts on a fresh page as Ogg
  // Vorbis requires.
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &commentPacket);
  ogg_stream_packetin(&e.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page)) Append(out, page);

  // A trailing partial frame is dropped: 7 stereo values give 3 frames. 10000 frames go in as
  // 4096, 4096 and 1808.
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  constexpr std::size_t kBlock = 4096;
  for (std::size_t at = 0; at < frames; at += kBlock) {
    const std::size_t count = std::min(kBlock, frames - at);
    float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(count));
    for (int c = 0; c < channels; ++c) {
      const float* source = interleaved.data() + at * static_cast<std::size_t>(channels) + c;
      for (std::size_t n = 0; n < count; ++n) buffer[c][n] = source[n * static_cast<std::size_t>(channels)];
    }
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(count));
    e.Drain(out);
  }
  // Writing zero frames marks the end of input so the last packets come out; the flush then emits
  // the partly filled final page.
  vorbis_analysis_wrote(&e.dsp, 0);
  e.Drain(out);
  while (ogg_stream_flush(&e.stream, &page)) Append(out, page);
  return out;
}

} // namespace content::songs
