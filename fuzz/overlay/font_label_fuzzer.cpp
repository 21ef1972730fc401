// Reads arbitrary bytes as a font width file and lays arbitrary text out
// with it: widths, glyph cells, word wrap and buffers must stay in bounds.
// Input: two control bytes, then the width file and the label text
// separated by the first zero byte.

#include "fuzz_file.h"

#include <cstring>
#include <string>

#include "overlay/text_label.h"
#include "render/font.h"
#include "render/image.h"
#include "render/image_write.h"
#include "render/material.h"
#include "render/null/null_device.h"

namespace {

struct Fixture {
  Fixture() {
    render::Image image;
    render::CreateImage(64, 64, render::PixelFormat::X8R8G8B8, 1, 1, image);
    const std::vector<std::uint8_t> png = render::EncodePng(image);
    const std::string path = fuzz::WriteScratch("font.png", png.data(), png.size());
    material.LoadBase(device, path, false, 0);
  }
  render::NullDevice device;
  CMaterial material;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  const float size_factor = float(data[1]) / 32.0f;
  data += 2;
  size -= 2;
  const std::uint8_t* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t fileSize = split ? std::size_t(split - data) : size;
  const std::string text = split ? std::string(reinterpret_cast<const char*>(split + 1), size - fileSize - 1) : "";

  CFont font(fuzz::WriteScratch("font.ini", data, fileSize));
  for (int cell = -1; cell <= 256; ++cell) font.GetAdvance(cell);
  font.SetLetterSpacing(float(int(control & 7)) - 4);
  font.SetExtraSpacing(int(control >> 3 & 3));
  CTextLabel label(fixture.device, &fixture.material, &font, text, 100, 100, size_factor, control >> 5 & 3,
                   (control & 0x80) != 0);
  if (control & 0x40) label.SetWrap(float(control) * 2);
  label.Draw(fixture.device);
  label.SetText(text + "\n" + text);
  label.Draw(fixture.device);
  fixture.device.ClearRecords();
  return 0;
}
