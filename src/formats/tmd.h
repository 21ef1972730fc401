#pragma once
// Model files (.tmd): one static model of triangle meshes with materials and
// texture names, plus the lights, helpers and splines exported with it. The
// file has no magic number and no version; it starts with the scale.

#include "formats/model_content.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

struct TmdFile : ModelContent {
  friend bool operator==(const TmdFile&, const TmdFile&) = default;
};

// Parses a whole .tmd file. Returns false with a message in `error` (when
// given) for a truncated or inconsistent file; `out` is then unspecified.
bool ReadTmd(std::span<const std::uint8_t> bytes, TmdFile& out, std::string* error = nullptr);
std::vector<std::uint8_t> WriteTmd(const TmdFile& file);

} // namespace formats
