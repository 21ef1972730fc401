// PNG decoding through libpng. Every colour type and depth becomes 8-bit
// BGRA: palettes and grey are expanded, 16-bit channels keep their high
// byte, and a tRNS chunk becomes an alpha channel. No gamma is applied: the
// texels are the file's own values.

#include "render/image_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace render {
namespace {

struct PngState {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  char message[128] = {};
  std::jmp_buf jump;
};

PngState& State(png_structp png) { return *static_cast<PngState*>(png_get_error_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  PngState& state = State(png);
  std::snprintf(state.message, sizeof state.message, "%s", message ? message : "unknown error");
  std::longjmp(state.jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state->bytes.size() - state->pos) png_error(png, "file is truncated");
  std::memcpy(data, state->bytes.data() + state->pos, length);
  state->pos += length;
}

// The part that libpng may leave by longjmp: it owns no C++ objects, so
// nothing is skipped but libpng's own frames. `rows` is sized by the caller
// once the header has been read (through `readHeader`).
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0, height = 0;
  bool alpha = false;
};

bool ReadHeader(PngJob& job, PngState& state) {
  if (setjmp(state.jump)) return false;
  png_set_sig_bytes(job.png, 0);
  png_set_user_limits(job.png, kMaxImageSize, kMaxImageSize);
  // Ancillary chunks (text, profiles) never grow past a few megabytes.
  png_set_chunk_malloc_max(job.png, 8u << 20);
  png_read_info(job.png, job.info);
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(job.png, job.info, &job.width, &job.height, &depth, &colorType, &interlace, nullptr, nullptr);
  const bool trns = png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
  job.alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job.png);
  if (trns) png_set_tRNS_to_alpha(job.png);
  if (depth == 16) png_set_strip_16(job.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(job.png);
  png_set_bgr(job.png);
  if (!job.alpha) png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  if (png_get_rowbytes(job.png, job.info) != std::size_t(job.width) * 4) png_error(job.png, "unexpected row layout");
  return true;
}

bool ReadRows(PngJob& job, PngState& state, png_bytepp rows) {
  if (setjmp(state.jump)) return false;
  png_read_image(job.png, rows);
  return true;
}

} // namespace

bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
  PngState state;
  state.bytes = bytes;
  PngJob job;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (!job.png) {
    error = "PNG: out of memory";
    return false;
  }
  job.info = png_create_info_struct(job.png);
  png_set_read_fn(job.png, &state, OnRead);
  bool ok = job.info != nullptr && ReadHeader(job, state);
  Image image;
  if (ok && !DecodableSize(job.width, job.height)) {
    std::snprintf(state.message, sizeof state.message, "bad size %u x %u", unsigned(job.width), unsigned(job.height));
    ok = false;
  }
  if (ok && !CreateDecodedImage(job.width, job.height, job.alpha, image)) {
    std::snprintf(state.message, sizeof state.message, "cannot create the image");
    ok = false;
  }
  if (ok) {
    std::vector<png_bytep> rows(job.height);
    for (png_uint_32 y = 0; y < job.height; ++y) rows[y] = image.Level(0).data() + std::size_t(y) * job.width * 4;
    ok = ReadRows(job, state, rows.data());
  }
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  if (!ok) {
    error = std::string("PNG: ") + (state.message[0] ? state.message : "cannot decode");
    return false;
  }
  out = std::move(image);
  return true;
}

} // namespace render
