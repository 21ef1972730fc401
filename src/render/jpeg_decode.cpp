// JPEG decoding through libjpeg-turbo, to 8-bit BGRA (always opaque). Grey
// files become grey texels; Adobe CMYK and YCCK files are shown with each
// colour channel scaled by K. Data that ends early or breaks off inside a
// scan is an error, not a grey-filled picture, and a file cannot ask for
// more memory or more progressive scans than a game texture needs.

#include "render/image_decode.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <vector>

namespace render {
namespace {

// Limits a hostile file cannot pass: libjpeg allocates coefficient buffers
// for progressive files and would loop over any number of scans.
constexpr long kMaxJpegMemory = 512L << 20;
constexpr int kMaxJpegScans = 500;

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (!err->message[0]) (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings are silent, except those that mean the picture is incomplete.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) OnError(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
    OnError(cinfo);
  }
}

// Channel x scaled by k (both 0..255), rounded.
std::uint8_t ScaleByK(unsigned x, unsigned k) {
  const unsigned t = x * k + 128;
  return std::uint8_t((t + (t >> 8)) >> 8);
}

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
};

// Reads the header and picks the output colour space. libjpeg leaves by
// longjmp on any error: this frame and Decode own no C++ objects.
bool ReadHeader(JpegJob& job, std::span<const std::uint8_t> bytes) {
  if (setjmp(job.err.jump)) return false;
  jpeg_mem_src(&job.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&job.cinfo, TRUE);
  const bool cmyk = job.cinfo.jpeg_color_space == JCS_CMYK || job.cinfo.jpeg_color_space == JCS_YCCK;
  job.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

// Decodes into `texels`, rows of `width` BGRA texels, `height` of them.
bool Decode(JpegJob& job, std::uint8_t* texels, std::uint8_t* cmykRow, JDIMENSION width, JDIMENSION height) {
  if (setjmp(job.err.jump)) return false;
  jpeg_start_decompress(&job.cinfo);
  const bool cmyk = job.cinfo.out_color_space == JCS_CMYK;
  if (job.cinfo.output_components != 4) ERREXIT(&job.cinfo, JERR_CONVERSION_NOTIMPL);
  if (job.cinfo.output_width != width || job.cinfo.output_height != height) ERREXIT(&job.cinfo, JERR_EMPTY_IMAGE);
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    std::uint8_t* row = texels + std::size_t(job.cinfo.output_scanline) * width * 4;
    JSAMPROW target = cmyk ? cmykRow : row;
    if (jpeg_read_scanlines(&job.cinfo, &target, 1) != 1) ERREXIT(&job.cinfo, JERR_INPUT_EOF);
    if (!cmyk) continue;
    // Adobe files store inverted CMYK: each byte is the amount of light.
    for (JDIMENSION x = 0; x < width; ++x) {
      const std::uint8_t* s = cmykRow + std::size_t(x) * 4;
      row[x * 4 + 0] = ScaleByK(s[2], s[3]);
      row[x * 4 + 1] = ScaleByK(s[1], s[3]);
      row[x * 4 + 2] = ScaleByK(s[0], s[3]);
      row[x * 4 + 3] = 0xFF;
    }
  }
  jpeg_finish_decompress(&job.cinfo);
  return true;
}

} // namespace

bool DecodeJpeg(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
  JpegJob job{};
  job.cinfo.err = jpeg_std_error(&job.err.mgr);
  job.err.mgr.error_exit = OnError;
  job.err.mgr.emit_message = OnMessage;
  job.progress.progress_monitor = OnProgress;
  jpeg_create_decompress(&job.cinfo);
  job.cinfo.progress = &job.progress;
  job.cinfo.mem->max_memory_to_use = kMaxJpegMemory;

  bool ok = ReadHeader(job, bytes);
  Image image;
  if (ok && !DecodableSize(job.cinfo.image_width, job.cinfo.image_height)) {
    std::snprintf(job.err.message, sizeof job.err.message, "bad size %u x %u", unsigned(job.cinfo.image_width),
                  unsigned(job.cinfo.image_height));
    ok = false;
  }
  // Every 8 x 8 block takes at least one bit of coded data.
  if (ok && std::uint64_t(job.cinfo.image_width) * job.cinfo.image_height / 512 > bytes.size()) {
    std::snprintf(job.err.message, sizeof job.err.message, "file is truncated");
    ok = false;
  }
  if (ok && !CreateDecodedImage(job.cinfo.image_width, job.cinfo.image_height, false, image)) {
    std::snprintf(job.err.message, sizeof job.err.message, "cannot create the image");
    ok = false;
  }
  if (ok) {
    std::vector<std::uint8_t> cmykRow(std::size_t(job.cinfo.image_width) * 4);
    ok = Decode(job, image.Level(0).data(), cmykRow.data(), image.width, image.height);
  }
  jpeg_destroy_decompress(&job.cinfo);
  if (!ok) {
    error = std::string("JPEG: ") + (job.err.message[0] ? job.err.message : "cannot decode");
    return false;
  }
  out = std::move(image);
  return true;
}

} // namespace render
