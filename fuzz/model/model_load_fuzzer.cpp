// CModel from arbitrary bytes: must either load or refuse, never crash, and
// a loaded model must draw within its buffers.

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/model.h"
#include "render/null/null_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static render::NullDevice device;
  CModel model(nullptr, nullptr);
  if (model.LoadFromBytes(device, std::span<const std::uint8_t>(data, size), {}, (size & 1) != 0, false)) {
    model.Draw(device, render::Matrix::Identity(), {0, 0, 1});
    for (const render::Record* draw : device.Draws()) {
      if (draw->kind == render::RecordKind::DrawIndexed && draw->primitiveCount == 0) __builtin_trap();
    }
  }
  device.ClearRecords();
  return 0;
}
