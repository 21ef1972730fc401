// An animation list ("animation.dat") from arbitrary bytes, read by a morph
// object without a model, then every animation played a little: frame
// ranges, rates and keys of any value must not overflow or loop forever.

#include "fuzz_file.h"

#include "model/morph_object.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratch("animation.dat", data, size);
  CMorphObject object(nullptr, nullptr);
  if (!object.ReadAnimationList(path)) std::abort();
  const std::size_t count = object.Animations().size();
  for (std::size_t i = 0; i < count && i < 16; ++i) {
    const model::MorphAnimation& animation = object.Animations()[i];
    if (animation.last < animation.first) std::abort();
    object.Play(static_cast<int>(i), (i & 1) != 0, 1.5f);
    for (int step = 0; step < 4; ++step) object.Update(0.25f);
  }
  return 0;
}
