#pragma once
// Loading an exported model file the way the game will. The game's CModel
// is not built yet, so the check reads the file through the format reader
// (which refuses every inconsistent index and count the loader relies on);
// LoadThroughCModel is where the CModel load and its comparison go.

#include "formats/binary_io.h"
#include "formats/tmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// Reads an exported .tmd file; fails the test when it does not read back.
inline formats::TmdFile ReadExportedTmd(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  formats::TmdFile file;
  std::string error;
  EXPECT_TRUE(formats::ReadFileBytes(path, bytes)) << path;
  EXPECT_TRUE(formats::ReadTmd(bytes, file, &error)) << error;
  return file;
}

// The check of an exported model as the game loads it: to be replaced by a
// CModel load (model/ is not there yet) comparing its subsets, vertex count
// and bounding box with `expected`. Until then: the file reads back equal
// to what the exporter built.
inline void LoadThroughCModel(const std::string& path, const formats::TmdFile& expected) {
  formats::TmdFile loaded = ReadExportedTmd(path);
  EXPECT_EQ(loaded, expected);
}

} // namespace test
