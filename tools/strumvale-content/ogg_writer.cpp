/*
 * Encodes interleaved float samples into an in-memory Ogg Vorbis stream with libvorbis VBR.
 * EncodeOggVorbis checks the options, then writes the three header packets and flushes them onto
 * pages. It then feeds the samples in chunks of 1024 frames, turning each analysed block into
 * packets and the packets into pages, which AppendPage copies into the output. A zero-frame write
 * ends the stream, the remaining pages are flushed, and the libogg and libvorbis state is cleared
 * before the bytes are returned.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace content {
namespace {

// A page in the file is its header bytes followed at once by its body bytes.
void AppendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<std::uint8_t> EncodeOggVorbis(const std::vector<float>& samples, const OggVorbisOptions& options) {
  const int channels = options.channels;
  // A trailing partial frame is rejected: 3 samples with 2 channels leave 3 % 2 = 1, so the result
  // is empty.
  if (channels < 1 || channels > 2 || options.sampleRate < 8000 || samples.size() % std::size_t(channels) != 0)
    return {};
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, options.sampleRate, options.quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, options.serial);

  std::vector<std::uint8_t> out;
  ogg_packet header;
  ogg_packet commentPacket;
  ogg_packet codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  const std::size_t frames = samples.size() / std::size_t(channels);
  constexpr std::size_t kChunk = 1024;
  bool ended = false;
  for (std::size_t start = 0; !ended;) {
    // Once every frame is submitted, count becomes 0. For example, 2500 frames go in as 1024,
    // 1024, 452 and then 0.
    const std::size_t count = std::min(kChunk, frames - start);
    if (count == 0) {
      // Writing zero frames tells libvorbis the input is over, so it emits the final blocks and
      // the end-of-stream packet.
      vorbis_analysis_wrote(&dsp, 0); // end of stream
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(start + i) * std::size_t(channels) + std::size_t(c)];
      vorbis_analysis_wrote(&dsp, int(count));
      start += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // The flush pushes out any partly filled last page, and the loop then stops even if no page
    // carried the end-of-stream flag.
    if (count == 0) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      ended = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

} // namespace content
