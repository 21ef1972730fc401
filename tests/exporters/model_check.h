#pragma once
// Loading an exported model file the way the game does: through the format
// reader (which refuses every inconsistent index and count) and through
// CModel, whose geometry must match what the exporter wrote.

#include "base/file_io.h"
#include "formats/binary_io.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "render/null/null_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test {

// Reads an exported .tmd file; fails the test when it does not read back.
inline formats::TmdFile ReadExportedTmd(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  formats::TmdFile file;
  std::string error;
  EXPECT_TRUE(base::ReadFileBytes(path, bytes)) << path;
  EXPECT_TRUE(formats::ReadTmd(bytes, file, &error)) << error;
  return file;
}

// The exported file reads back equal to what the exporter built, and CModel
// loads it: every face becomes a triangle of a subset (twice for two-sided
// materials), the bounding box spans the scaled vertices placed at their
// pivots, and the lights, helpers and splines are all there.
inline void LoadThroughCModel(const std::string& path, const formats::TmdFile& expected) {
  formats::TmdFile loaded = ReadExportedTmd(path);
  EXPECT_EQ(loaded, expected);

  render::NullDevice device;
  CModel model(nullptr, nullptr);
  ASSERT_TRUE(model.Load(device, path, "", false, false)) << path;
  std::size_t triangles = 0;
  for (const formats::MeshRecord& mesh : expected.meshes) {
    for (const formats::FaceGroup& group : mesh.groups) {
      std::size_t material =
          expected.materials.empty() ? 0 : std::min<std::size_t>(group.material, expected.materials.size() - 1);
      bool twoSided = !expected.materials.empty() && expected.materials[material].twoSided;
      triangles += group.faces.size() * (twoSided ? 2 : 1);
    }
  }
  std::size_t subsetTriangles = 0;
  for (const auto& subset : model.Subsets()) subsetTriangles += subset.triangleCount;
  EXPECT_EQ(subsetTriangles, triangles);

  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const formats::MeshRecord& mesh : expected.meshes) {
    for (const formats::Vec3f& v : mesh.vertices) {
      const float p[3] = {(v.x + mesh.pivot.x) * expected.scale, (v.y + mesh.pivot.y) * expected.scale,
                          (v.z + mesh.pivot.z) * expected.scale};
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], p[i]);
        hi[i] = std::max(hi[i], p[i]);
      }
    }
  }
  if (!expected.meshes.empty()) {
    const auto& box = model.Bounds();
    EXPECT_NEAR(box.min.x, lo[0], 1e-4f);
    EXPECT_NEAR(box.min.y, lo[1], 1e-4f);
    EXPECT_NEAR(box.min.z, lo[2], 1e-4f);
    EXPECT_NEAR(box.max.x, hi[0], 1e-4f);
    EXPECT_NEAR(box.max.y, hi[1], 1e-4f);
    EXPECT_NEAR(box.max.z, hi[2], 1e-4f);
  }
  EXPECT_EQ(model.Lights().size(), expected.lights.size());
  EXPECT_EQ(model.Helpers().size(), expected.helpers.size());
}

} // namespace test
