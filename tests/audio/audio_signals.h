/*
 * Builds interleaved float test signals in memory and streams generated audio into an Ogg Vorbis
 * file. Sine and Constant return whole buffers in which each frame's channel samples sit next to
 * each other. WriteOgg instead pulls audio from a caller's callback 4096 frames at a time, so a
 * long file never has to fit in memory. WriteOggTone supplies a sine callback that takes its phase
 * from the absolute frame index, so chunk boundaries leave no seams. WriteOgg keeps the order
 * libvorbis needs: encoder setup, the three header packets flushed to their own pages, then
 * analysis blocks until the end-of-stream page is written.
 */
#pragma once
// Generated test signals and an Ogg Vorbis writer (libvorbisenc), for the
// sound tests, benchmarks and fuzzer seeds.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace audio_test {

// `frames` frames of a sine (same in every channel).
inline std::vector<float> Sine(double frequency, std::size_t frames, int channels = 1, float amplitude = 0.5f,
                               int rate = 44100) {
  // The buffer holds frames*channels samples, and frame i, channel c sits at index i*channels+c.
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    // The phase comes from the absolute frame index over the rate, so 441 Hz at 44100 completes
    // one period every 100 frames.
    float v =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
  }
  return out;
}

// Every one of the frames*channels samples equals value; zero frames gives an empty vector.
inline std::vector<float> Constant(float value, std::size_t frames, int channels = 1) {
  return std::vector<float>(frames * static_cast<std::size_t>(channels), value);
}

// Writes an Ogg Vorbis file frame block by block from `generate` (which
// fills `frames` interleaved frames starting at frame `start`).
inline bool WriteOgg(const std::string& path, int channels, int rate, std::size_t totalFrames,
                     const std::function<void(std::size_t start, std::size_t frames, float* out)>& generate) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  // VBR quality 0.4; if setup fails, only the file has been opened so far and it is closed before
  // returning false.
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
    std::fclose(file);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // The Ogg stream serial number is a fixed constant.
  ogg_stream_init(&stream, 1234);
  ogg_packet header, headerComment, headerCode;
  // Vorbis needs its identification, comment and codebook headers first; flushing forces them onto
  // pages of their own before any audio page.
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) {
    std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file);
    std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file);
  }
  std::vector<float> chunk;
  std::size_t done = 0;
  bool eos = false;
  while (!eos) {
    // n is capped at 4096, and it becomes 0 once done reaches totalFrames, which selects the
    // end-of-input branch.
    std::size_t n = std::min<std::size_t>(4096, totalFrames - done);
    if (n > 0) {
      chunk.resize(n * static_cast<std::size_t>(channels));
      generate(done, n, chunk.data());
      // libvorbis takes one buffer per channel, so the interleaved chunk is split channel by
      // channel.
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = chunk[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      // Writing 0 frames marks the end of input, after which the encoder emits a final page
      // flagged end-of-stream that ends the loop; with totalFrames 0 the first pass comes straight
      // here.
      vorbis_analysis_wrote(&dsp, 0);
    }
    // blockout returns 1 while a complete block is ready; each block goes through analysis and
    // bitrate management before packets come out.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        // pageout only returns full pages, so packets wait here until a page fills or the stream
        // ends.
        while (ogg_stream_pageout(&stream, &page) != 0) {
          std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file);
          std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // Encoder state is torn down in the reverse order of its setup.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  // A failed close is reported as false even after every page was written.
  return std::fclose(file) == 0;
}

inline bool WriteOggTone(const std::string& path, double frequency, std::size_t frames, int channels = 2,
                         int rate = 44100) {
  // The lambda captures by reference, which holds because WriteOgg calls it only before it
  // returns.
  return WriteOgg(path, channels, rate, frames, [&](std::size_t start, std::size_t n, float* out) {
    for (std::size_t i = 0; i < n; ++i) {
      // With a fixed amplitude of 0.5, the samples match Sine(frequency, frames, channels, 0.5f,
      // rate) before encoding.
      float v = 0.5f * static_cast<float>(
                           std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(start + i) / rate));
      for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
  });
}

} // namespace audio_test
