// CMorphModel from arbitrary bytes, then a few blends and tag transforms
// between arbitrary frames.

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/morph_model.h"
#include "render/null/null_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static render::NullDevice device;
  CMorphModel morph(nullptr, nullptr);
  if (morph.LoadFromBytes(device, std::span<const std::uint8_t>(data, size), {})) {
    // Frames are passed at the frame count and seven beyond it, and the tag loop runs up to
    // Tags().size() inclusive, so each lookup is also asked for one index past its range.
    const std::uint32_t last = morph.FrameCount();
    morph.Refresh(last, 0, 0.5f);
    morph.Refresh(0, last + 7, 0.25f);
    for (std::size_t tag = 0; tag <= morph.Tags().size(); ++tag) morph.TagTransform(tag, last, 1, 0.5f);
    // A negative index and 2^40 test the stored-frame lookup with values far outside any frame
    // range.
    morph.StoredFrameIndex(-5);
    morph.StoredFrameIndex(INT64_C(1) << 40);
    morph.Draw(device, render::Matrix::Identity(), nullptr, {0, 0, 1});
  }
  // The device is static, so its records are cleared on every input to keep them from piling up.
  device.ClearRecords();
  return 0;
}
