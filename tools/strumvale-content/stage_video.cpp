// STAGE/VIDEO/screen.avi: the clip the stage's video screen shows. A dark
// stage with five equaliser columns in the fret colours pumping to a
// 120 BPM beat, a sweeping light and a pulsing floor glow; four seconds that
// loop seamlessly (every motion has a period that divides the clip).

#include "art_common.h"
#include "generators.h"
#include "platform/file_system.h"
#include "platform/video_decoder.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace content {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFramesPerSecond = 25;
constexpr double kSeconds = 4.0;
// The last frame of a stream is never shown by a looping video, so the clip
// carries one frame more than it shows.
constexpr int kFrames = static_cast<int>(kSeconds * kFramesPerSecond) + 1;

void SetRgb(cairo_t* cr, std::uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

void DrawFrame(Canvas& canvas, const Canvas& backdrop, double t) {
  cairo_t* cr = canvas.cr();
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, backdrop.Surface(), 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  const double beat = std::fmod(t * 2.0, 1.0); // 120 BPM
  const double kick = std::exp(-beat * 5.0);
  const double tau = 2.0 * std::numbers::pi;

  // A light sweeping across once per clip.
  const double sweep = kWidth * (0.5 + 0.45 * std::sin(tau * t / kSeconds));
  art::Glow(cr, sweep, 30, 120, art::kAmber, 0.25 + 0.15 * kick);

  static constexpr std::uint32_t kColumns[] = {art::kFretGreen, art::kFretRed, art::kFretYellow, art::kFretBlue,
                                               art::kFretOrange};
  const double columnWidth = 36, gap = 12;
  const double left = (kWidth - 5 * columnWidth - 4 * gap) / 2;
  const double floor = kHeight - 34;
  for (int i = 0; i < 5; ++i) {
    // Each column moves with its own period (whole cycles per clip) and
    // jumps on the beat.
    const double wave = 0.5 + 0.5 * std::sin(tau * (t * (i + 1) / kSeconds) + i * 1.3);
    const double level = std::clamp(0.25 + 0.45 * wave + 0.3 * kick * ((i % 2) ? 0.7 : 1.0), 0.0, 1.0);
    const int segments = 10;
    const int lit = static_cast<int>(std::lround(level * segments));
    const double x = left + i * (columnWidth + gap);
    for (int s = 0; s < segments; ++s) {
      const double y = floor - (s + 1) * 11.0;
      art::RoundedRect(cr, x, y, columnWidth, 8, 2);
      SetRgb(cr, kColumns[i], s < lit ? 0.95 : 0.12);
      cairo_fill(cr);
    }
    if (lit > 0) art::Glow(cr, x + columnWidth / 2, floor - lit * 11.0, 26, kColumns[i], 0.35);
  }
  // The floor line pulses with the kick.
  art::Glow(cr, kWidth / 2.0, floor + 6, 150, art::kOrange, 0.2 + 0.35 * kick);
  cairo_rectangle(cr, 20, floor + 4, kWidth - 40, 2);
  SetRgb(cr, art::kHotYellow, 0.5 + 0.5 * kick);
  cairo_fill(cr);
  cairo_surface_flush(canvas.Surface());
}

} // namespace

void WriteStageVideo(Output& out) {
  Canvas backdrop(kWidth, kHeight);
  art::DrawStage(backdrop.cr(), kWidth, kHeight, 31);
  cairo_surface_flush(backdrop.Surface());

  // The encoder writes to a file of its own; its bytes then go through the
  // output like every other file.
  std::error_code error;
  const std::filesystem::path temporary =
      std::filesystem::temp_directory_path(error) /
      ("strumvale-screen-" + std::to_string(static_cast<long long>(::getpid())) + ".avi");
  std::string reason;
  {
    auto encoder = platform::VideoEncoder::Create(temporary.string(), kWidth, kHeight, kFramesPerSecond, "mpeg4",
                                                  1500000, &reason);
    if (!encoder) {
      out.Fail("STAGE/VIDEO/screen.avi: " + reason);
      return;
    }
    Canvas frame(kWidth, kHeight);
    for (int i = 0; i < kFrames; ++i) {
      DrawFrame(frame, backdrop, static_cast<double>(i) / kFramesPerSecond);
      const std::vector<std::uint32_t> texels = frame.Texels();
      if (!encoder->AddFrame(texels.data(), kWidth)) {
        out.Fail("STAGE/VIDEO/screen.avi: encoding failed");
        return;
      }
    }
    if (!encoder->Finish()) out.Fail("STAGE/VIDEO/screen.avi: cannot finish the file");
  }
  std::ifstream file(temporary, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  std::filesystem::remove(temporary, error);
  if (bytes.empty()) {
    out.Fail("STAGE/VIDEO/screen.avi: nothing written");
    return;
  }
  out.Write("STAGE/VIDEO/screen.avi", bytes);
}

} // namespace content
