/*
 * Wraps FFmpeg for reading and writing video. Open and OpenMemory build a decoder State, from a
 * path or from bytes behind a custom AVIOContext whose callbacks are MemoryReader; Prepare then
 * picks the best video stream, checks its size, rate and length, and opens its codec. DecodeFrame
 * pulls pictures in order through NextPicture, rewinds when an earlier frame is asked for, and
 * converts the chosen picture to BGRA with swscale. VideoEncoder::Create sets up container,
 * stream, codec, frame and a BGRA-to-YUV converter and writes the header; AddFrame converts, sends
 * and drains each frame, and Finish flushes and writes the trailer once. Each State destructor
 * frees whatever was allocated, so a failure at any step just drops the state.
 */
#include "platform/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// FFmpeg's own messages about broken input would flood the trace; failures
// are reported through the return values instead.
void QuietenFfmpeg() {
  // call_once sets the log level a single time, even when decoders and encoders are opened from
  // several threads.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Bytes in memory read through an AVIOContext.
struct MemoryReader {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;

  // Read callback: copies up to `size` bytes from the current position, with a negative size taken
  // as 0; no bytes left gives AVERROR_EOF. Example: 100 bytes at position 90 with size 32768
  // copies 10, and the next call returns EOF.
  static int Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    std::size_t left = reader->bytes.size() - reader->position;
    std::size_t count = std::min(left, static_cast<std::size_t>(std::max(size, 0)));
    if (count == 0) return AVERROR_EOF;
    std::memcpy(buffer, reader->bytes.data() + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
  }
  // Seek callback. AVSEEK_SIZE asks only for the length; otherwise the offset is counted from the
  // start, the current position or the end, and the AVSEEK_FORCE bit is ignored. A target outside
  // 0..size gives -1 and leaves the position unchanged. Example: size 100, position 40, SEEK_CUR
  // -50 gives -10 and fails.
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    const auto size = static_cast<std::int64_t>(reader->bytes.size());
    if (whence & AVSEEK_SIZE) return size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        base = 0;
        break;
      case SEEK_CUR:
        base = static_cast<std::int64_t>(reader->position);
        break;
      case SEEK_END:
        base = size;
        break;
      default:
        return -1;
    }
    // Checking the offset first keeps base + offset from overflowing int64, since both then lie
    // within plus or minus size.
    if (offset > size || offset < -size) return -1;
    std::int64_t target = base + offset;
    if (target < 0 || target > size) return -1;
    reader->position = static_cast<std::size_t>(target);
    return target;
  }
};

} // namespace

// Owns every FFmpeg object of one decoder. stream is the index of the chosen video stream.
// draining is set once the demuxer is exhausted and the codec has been sent its end-of-stream
// packet.
struct VideoDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  bool draining = false;
  // memory must outlive io and format, whose callbacks point into it; members are destroyed after
  // the destructor body runs, so it goes last.
  std::unique_ptr<MemoryReader> memory;
  AVIOContext* io = nullptr;

  ~State() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    // With AVFMT_FLAG_CUSTOM_IO set, closing the input leaves pb to its owner, so io and its
    // buffer are freed afterwards. The buffer is taken from io because FFmpeg may have replaced
    // the one it was given.
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

namespace {

// Stores the reason when the caller asked for one. The unique_ptr<State> still held by the caller
// then frees anything already set up.
std::unique_ptr<VideoDecoder> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return nullptr;
}

// Video containers only, read from the one file: playlists and other
// formats that name further files or addresses (HLS, concat, ...) are not
// probed, and nothing but the file itself is opened.
constexpr const char* kContainers =
    "avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo,m4v,h264,hevc,flv,ogg,asf,nut,ivf,"
    "yuv4mpegpipe,gif";

// Both whitelists go in as options, and the dictionary is freed whether or not the open succeeds.
// On failure FFmpeg frees the context itself.
int OpenInput(AVFormatContext** format, const char* path, const char* protocols) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kContainers, 0);
  av_dict_set(&options, "protocol_whitelist", protocols, 0);
  int result = avformat_open_input(format, path, nullptr, &options);
  av_dict_free(&options);
  return result;
}

} // namespace

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Prepare(std::unique_ptr<State> state, std::string* error) {
  AVFormatContext* format = state->format;
  // Probes packets to fill in codec parameters and rates that the header alone may not give.
  if (avformat_find_stream_info(format, nullptr) < 0) return Fail(error, "no stream information");
  const AVCodec* codec = nullptr;
  // av_find_best_stream also returns the stream's decoder in `codec`, and a stream without one is
  // refused.
  int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return Fail(error, "no video stream FFmpeg can decode");
  AVStream* video = format->streams[stream];
  AVCodecParameters* parameters = video->codecpar;
  // Each side must lie in 1..kMaxSide before any buffer is sized from it.
  if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
      parameters->height > kMaxSide) {
    return Fail(error, "unusable picture size");
  }

  VideoInfo info;
  info.width = parameters->width;
  info.height = parameters->height;
  // The average rate is preferred; r_frame_rate is used when the average is missing or has a zero
  // part.
  AVRational rate =
      video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0 ? video->avg_frame_rate : video->r_frame_rate;
  info.rate = rate.num;
  info.scale = rate.den;
  // Whole frames per second, as the frame timing counts them: a stream
  // slower than one frame a second (or with no rate) cannot be played.
  if (info.rate <= 0 || info.scale <= 0 || info.rate / info.scale <= 0) return Fail(error, "frame rate of 0");
  // Length is taken from the container's frame count if it has one, else from the stream duration
  // converted to frames, else from the file duration in AV_TIME_BASE units. Example: a stream
  // duration of 90000 in time base 1/90000 at 25/1 fps rescales to 25 frames.
  info.frameCount = video->nb_frames;
  if (info.frameCount <= 0 && video->duration > 0 && video->time_base.den > 0) {
    info.frameCount = av_rescale_q(video->duration, video->time_base, av_inv_q(rate));
  }
  if (info.frameCount <= 0 && format->duration > 0) {
    info.frameCount = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate));
  }
  // At most kMaxFrames (2^24) frames are accepted.
  if (info.frameCount <= 0 || info.frameCount > kMaxFrames) return Fail(error, "unknown or unusable length");

  state->codec = avcodec_alloc_context3(codec);
  if (!state->codec || avcodec_parameters_to_context(state->codec, parameters) < 0) return Fail(error, "codec set-up");
  // A single decoding thread; frame threading would hold back pictures for several frames.
  state->codec->thread_count = 1;
  if (avcodec_open2(state->codec, codec, nullptr) < 0) return Fail(error, "cannot open the decoder");
  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->frame || !state->packet) return Fail(error, "out of memory");
  state->stream = stream;

  // The constructor is private, hence new rather than make_unique.
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(std::move(state)));
  decoder->info_ = info;
  return decoder;
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path, std::string* error) {
  QuietenFfmpeg();
  auto state = std::make_unique<State>();
  // Only the "file" protocol is allowed, so the path opens nothing but a local file.
  if (OpenInput(&state->format, path.c_str(), "file") < 0) {
    // FFmpeg has already freed the context on failure; clearing the pointer keeps ~State from
    // closing it again.
    state->format = nullptr;
    return Fail(error, "cannot open " + path);
  }
  return Prepare(std::move(state), error);
}

std::unique_ptr<VideoDecoder> VideoDecoder::OpenMemory(std::vector<std::uint8_t> bytes, std::string* error) {
  QuietenFfmpeg();
  auto state = std::make_unique<State>();
  state->memory = std::make_unique<MemoryReader>();
  state->memory->bytes = std::move(bytes);
  // A 32 KiB read buffer, allocated with av_malloc because the AVIOContext takes it over.
  constexpr int kBufferSize = 1 << 15;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
  if (!buffer) return Fail(error, "out of memory");
  // write_flag 0 and no write callback make the context read-only; the reader is the opaque
  // pointer handed to Read and Seek.
  state->io = avio_alloc_context(buffer, kBufferSize, 0, state->memory.get(), &MemoryReader::Read, nullptr,
                                 &MemoryReader::Seek);
  if (!state->io) {
    // Until avio_alloc_context succeeds the buffer belongs to nothing, so it is freed here by
    // hand.
    av_free(buffer);
    return Fail(error, "out of memory");
  }
  state->format = avformat_alloc_context();
  if (!state->format) return Fail(error, "out of memory");
  state->format->pb = state->io;
  // The custom IO flag marks pb as the caller's, so closing the input leaves io for ~State to
  // free.
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Bytes in memory open no protocol at all ("none" names none).
  if (OpenInput(&state->format, nullptr, "none") < 0) {
    state->format = nullptr; // freed by FFmpeg on failure
    return Fail(error, "not a video file");
  }
  return Prepare(std::move(state), error);
}

// Seeks to timestamp 0 of the stream, first with av_seek_frame, then with avformat_seek_file
// allowing any timestamp up to 0. On success the codec's buffered frames are dropped and counting
// starts again at frame 0.
bool VideoDecoder::Rewind() {
  State& s = *state_;
  if (av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(s.format, s.stream, INT64_MIN, 0, 0, 0) < 0) {
    return false;
  }
  avcodec_flush_buffers(s.codec);
  s.draining = false;
  next_ = 0;
  return true;
}

// Receive first, then send. On EAGAIN the next packet of the chosen stream is fed to the codec and
// other streams are skipped. At the demuxer's end a null packet makes the codec give up what it
// holds; after that, EAGAIN or EOF ends the stream.
bool VideoDecoder::NextPicture() {
  State& s = *state_;
  for (;;) {
    int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
      // A picture of another size than the stream declared would not fit
      // the buffers made for it: it counts as a frame but is not shown.
      ++next_;
      if (s.frame->width == info_.width && s.frame->height == info_.height) return true;
      av_frame_unref(s.frame);
      continue;
    }
    if (received != AVERROR(EAGAIN)) return false; // the end, or an error
    if (s.draining) return false;
    int read = av_read_frame(s.format, s.packet);
    if (read < 0) {
      s.draining = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      int sent = avcodec_send_packet(s.codec, s.packet);
      // Broken packets (AVERROR_INVALIDDATA) and EAGAIN are passed over and reading goes on; any
      // other send error ends decoding.
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av_packet_unref(s.packet);
        return false;
      }
    }
    // Packets of other streams are released here as well.
    av_packet_unref(s.packet);
  }
}

// Rejects indexes outside 0..frameCount-1, a null buffer, and a pitch under width * 4 bytes; width
// 640 needs a pitch of at least 2560.
bool VideoDecoder::DecodeFrame(std::int64_t index, std::uint8_t* pixels, std::size_t pitch) {
  if (index < 0 || index >= info_.frameCount || !pixels || pitch < std::size_t(info_.width) * 4) return false;
  // Frames before next_ are already consumed, so an earlier index costs a rewind and decoding from
  // frame 0 again.
  if (index < next_ && !Rewind()) return false;
  State& s = *state_;
  bool have = false;
  // Each pass consumes at least one frame and advances next_, and the loop stops right after frame
  // `index`, which stays in s.frame. Example: next_ 3 and index 5 decode frames 3, 4 and 5, but
  // only 5 is converted.
  while (next_ <= index) {
    av_frame_unref(s.frame);
    have = NextPicture();
    if (!have) return false;
  }
  // The scaler is reused while the source format stays the same; source and target share the
  // stream's size, so only the pixel format is converted.
  s.scaler = sws_getCachedContext(s.scaler, info_.width, info_.height, static_cast<AVPixelFormat>(s.frame->format),
                                  info_.width, info_.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) return false;
  std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(pitch), 0, 0, 0};
  // sws_scale returns the number of rows written, and anything short of the full height counts as
  // failure.
  int rows = sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, info_.height, planes, strides);
  return have && rows == info_.height;
}

// --- Encoder -------------------------------------------------------------------

struct VideoEncoder::State {
  // Owns the encoder's FFmpeg objects. pts counts frames sent, in the codec time base of 1/fps.
  // headerWritten tells Finish whether a trailer is due.
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::int64_t pts = 0;
  bool headerWritten = false;

  ~State() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      // Formats with AVFMT_NOFILE never opened pb, so only the others close it.
      if (!(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

// An encoder destroyed without Finish is flushed and given its trailer here, and the result is
// lost.
VideoEncoder::~VideoEncoder() { Finish(); }

std::unique_ptr<VideoEncoder> VideoEncoder::Create(const std::string& path, int width, int height, int framesPerSecond,
                                                   const std::string& codecName, int bitRate, std::string* error) {
  QuietenFfmpeg();
  auto fail = [error](const std::string& why) -> std::unique_ptr<VideoEncoder> {
    if (error) *error = why;
    return nullptr;
  };
  // Sides must be even because 4:2:0 chroma halves both; 641x480, for instance, is refused.
  if (width <= 0 || height <= 0 || width % 2 || height % 2 || framesPerSecond <= 0) return fail("bad video size");
  auto state = std::make_unique<State>();
  // The container is chosen from the path's extension.
  if (avformat_alloc_output_context2(&state->format, nullptr, nullptr, path.c_str()) < 0 || !state->format) {
    return fail("no container for " + path);
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
  if (!codec) return fail("no encoder " + codecName);
  state->stream = avformat_new_stream(state->format, nullptr);
  state->codec = avcodec_alloc_context3(codec);
  if (!state->stream || !state->codec) return fail("out of memory");
  AVCodecContext* c = state->codec;
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, framesPerSecond};
  c->framerate = AVRational{framesPerSecond, 1};
  // MJPEG gets the full-range YUVJ420P format; every other codec gets YUV420P.
  c->pix_fmt = codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  c->bit_rate = bitRate;
  // One key frame every framesPerSecond frames, i.e. one a second.
  c->gop_size = framesPerSecond;
  c->thread_count = 1;
  // Containers that keep codec headers globally get them as extradata rather than in each key
  // frame.
  if (state->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return fail("cannot open encoder " + codecName);
  if (avcodec_parameters_from_context(state->stream->codecpar, c) < 0) return fail("codec parameters");
  // avformat_write_header may change the stream time base, which is why Drain rescales packet
  // times from the codec's base to the stream's.
  state->stream->time_base = c->time_base;
  state->stream->avg_frame_rate = c->framerate;
  if (!(state->format->oformat->flags & AVFMT_NOFILE) &&
      avio_open(&state->format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    return fail("cannot write " + path);
  }
  if (avformat_write_header(state->format, nullptr) < 0) return fail("cannot write the header");
  state->headerWritten = true;
  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->frame || !state->packet) return fail("out of memory");
  state->frame->format = c->pix_fmt;
  state->frame->width = width;
  state->frame->height = height;
  // Allocates planes for the format and size set above; alignment 0 lets FFmpeg choose.
  if (av_frame_get_buffer(state->frame, 0) < 0) return fail("out of memory");
  // BGRA in and the codec's YUV format out at the same size: colour conversion only, no resizing.
  state->scaler =
      sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, c->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!state->scaler) return fail("no colour converter");
  return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(state)));
}

// Writes every packet the codec has ready. Without flush, EAGAIN means the codec wants more frames
// and ends the loop with success; with flush, the loop runs until EOF. Packet times move from
// codec to stream time base before the interleaved write.
bool VideoEncoder::Drain(bool flush) {
  State& s = *state_;
  for (;;) {
    int got = avcodec_receive_packet(s.codec, s.packet);
    if (got == AVERROR(EAGAIN) && !flush) return true;
    if (got == AVERROR_EOF) return true;
    if (got < 0) return false;
    av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
    s.packet->stream_index = s.stream->index;
    if (av_interleaved_write_frame(s.format, s.packet) < 0) return false;
  }
}

bool VideoEncoder::AddFrame(const std::uint32_t* pixels, std::size_t pitchInPixels) {
  if (finished_ || !pixels) return false;
  State& s = *state_;
  // The codec may still reference the previous frame's buffers; make_writable gives the frame its
  // own buffers first if so.
  if (av_frame_make_writable(s.frame) < 0) return false;
  const std::uint8_t* source[4] = {reinterpret_cast<const std::uint8_t*>(pixels), nullptr, nullptr, nullptr};
  // The pitch is given in pixels of four bytes each, so 800 pixels is a stride of 3200 bytes.
  int strides[4] = {static_cast<int>(pitchInPixels * 4), 0, 0, 0};
  sws_scale(s.scaler, source, strides, 0, s.codec->height, s.frame->data, s.frame->linesize);
  // Timestamps count up by one in the 1/fps time base, so frame n is shown at n/fps seconds.
  s.frame->pts = s.pts++;
  if (avcodec_send_frame(s.codec, s.frame) < 0) return false;
  return Drain(false);
}

bool VideoEncoder::Finish() {
  // finished_ is set before any work, so a failed Finish is not repeated by the destructor and
  // AddFrame refuses frames from then on.
  if (finished_) return true;
  finished_ = true;
  State& s = *state_;
  // A null frame puts the codec into draining mode, and Drain(true) writes out the packets it held
  // back.
  bool ok = avcodec_send_frame(s.codec, nullptr) >= 0 && Drain(true);
  // The trailer is written even when draining failed, and both results are combined.
  if (s.headerWritten) ok = av_write_trailer(s.format) == 0 && ok;
  return ok;
}

} // namespace platform
