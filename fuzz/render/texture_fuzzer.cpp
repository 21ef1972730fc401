// Textures from arbitrary image files: the first byte is a control byte,
// the next two the little-endian length of the base picture; the rest is the
// alpha picture. Both load as textures and the alpha one is merged into the
// base (any formats and sizes); the base bytes are also loaded as a cube
// map, whose faces are split out of the file.

#include "fuzz_file.h"

#include "render/cube_texture.h"
#include "render/null/null_device.h"
#include "render/texture.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static render::NullDevice device;
  if (size < 3) return 0;
  const std::uint8_t control = data[0];
  const std::size_t baseSize = std::min<std::size_t>(size - 3, std::size_t(data[1]) | (std::size_t(data[2]) << 8));
  const std::uint8_t* base = data + 3;
  const std::string basePath = fuzz::WriteScratch("base.tex", base, baseSize);
  const std::string alphaPath = fuzz::WriteScratch("alpha.tex", base + baseSize, size - 3 - baseSize);

  CTexture texture, alpha;
  const bool keyed = (control & 2) != 0;
  if (texture.Load(device, basePath, keyed, 0xFFFF00FF) && alpha.Load(device, alphaPath, false, 0))
    texture.MergeAlpha(device, alpha, control & 1);

  CCubeTexture cube;
  if (cube.LoadFromFile(device, basePath)) cube.Invalidate();
  device.ClearRecords();
  return 0;
}
