/*
 * Builds skinned meshes and animations in memory for the skin tests, and gives them tolerance
 * checks. TsmBuilder gathers bones, vertices, triangles, tags and a scale into a TsmFile, and
 * Bytes serialises it. AnimationOf and CountingAnimation fill a TsaFile. Every matrix passes
 * through RecordOf, so rotations reach the files quantised, and Quantised reproduces that.
 * SkinFixture writes both kinds into its temporary folder, and tests then load them by path
 * through its resource manager.
 */
#pragma once
// Skinned meshes and animations made in code: bones from matrices, vertices
// from influences, .tsa samples from per-bone matrices, and a fixture that
// writes them into a temporary game folder served by a resource manager on
// the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/asset_codec.h"
#include "formats/tsa.h"
#include "formats/tsm.h"
#include "render/math.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace test {

// The stored record of a matrix whose upper 3 x 3 is a rotation: rows 0, 1,
// 2 become axisX, axisY, axisZ, row 3 the translation.
inline formats::TransformRecord RecordOf(const render::Matrix& m) {
  // Row 3 goes straight into the translation, while the rotation rows go through
  // EncodeRotationRows and are quantised, so decoding gives back Quantised(m) rather than m.
  formats::TransformRecord record;
  record.translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
  formats::EncodeRotationRows(
      {formats::Vec3f{m.m[0][0], m.m[0][1], m.m[0][2]}, formats::Vec3f{m.m[1][0], m.m[1][1], m.m[1][2]},
       formats::Vec3f{m.m[2][0], m.m[2][1], m.m[2][2]}},
      record);
  return record;
}

inline render::Matrix RotateYThenMove(float degrees, render::Vec3 translation) {
  render::Matrix m = render::RotationY(render::DegreesToRadians(degrees));
  m.m[3][0] = translation.x;
  m.m[3][1] = translation.y;
  m.m[3][2] = translation.z;
  return m;
}

// The matrix a record decodes to (rotation quantised to 1 / 32767).
inline render::Matrix Quantised(const render::Matrix& m) {
  // Starts from a copy, so row 3 and the fourth column stay as given and only the 3 x 3 is
  // replaced by the decoded rows; compare against this whenever the expected matrix has gone
  // through a file.
  render::Matrix q = m;
  const formats::TransformRecord record = RecordOf(m);
  const auto rows = formats::DecodeRotationRows(record);
  for (int r = 0; r < 3; ++r) {
    q.m[r][0] = rows[r].x;
    q.m[r][1] = rows[r].y;
    q.m[r][2] = rows[r].z;
  }
  return q;
}

struct InfluenceSpec {
  std::uint32_t bone;
  render::Vec3 offset;
  float weight;
  render::Vec3 normal{0, 1, 0};
};

class TsmBuilder {
public:
  // Parent is the file index of another bone, earlier or later, or -1 for a root; the bind local
  // is stored through RecordOf and is therefore quantised.
  TsmBuilder& Bone(std::string name, std::int32_t parent, const render::Matrix& local) {
    formats::TsmBone bone;
    bone.name = std::move(name);
    bone.parent = parent;
    bone.bind = RecordOf(local);
    file_.bones.push_back(bone);
    return *this;
  }
  // Each vertex adds one texture coordinate and one influence count, and appends its influences to
  // a flat list; the counts are what split that list back into vertices, in order.
  TsmBuilder& Vertex(const std::vector<InfluenceSpec>& influences, float s = 0, float t = 0) {
    Mesh().texCoords.push_back({s, t});
    Mesh().influenceCounts.push_back(static_cast<std::uint32_t>(influences.size()));
    for (const InfluenceSpec& spec : influences) {
      formats::TsmInfluence influence;
      influence.bone = spec.bone;
      influence.offset = {spec.offset.x, spec.offset.y, spec.offset.z};
      // Normals are encoded in the source's z-up order.
      influence.normal = formats::EncodeNormal(spec.normal.x, spec.normal.z, spec.normal.y);
      influence.weight = spec.weight;
      Mesh().influences.push_back(influence);
    }
    return *this;
  }
  TsmBuilder& Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t material = -1) {
    Mesh().triangles.push_back({{a, b, c}, material});
    return *this;
  }
  TsmBuilder& NewMesh(std::string name) {
    formats::TsmMesh mesh;
    mesh.name = std::move(name);
    file_.meshes.push_back(mesh);
    return *this;
  }
  TsmBuilder& Scale(float scale) {
    file_.scale = scale;
    return *this;
  }
  TsmBuilder& Tag(std::string name) {
    file_.tags.push_back({std::move(name), {}});
    return *this;
  }
  formats::TsmFile& File() { return file_; }
  std::vector<std::uint8_t> Bytes() const { return formats::WriteTsm(file_); }

private:
  // Vertices and triangles go to the last mesh added, and a mesh named body is created on first
  // use, so single-mesh tests never call NewMesh.
  formats::TsmMesh& Mesh() {
    if (file_.meshes.empty()) NewMesh("body");
    return file_.meshes.back();
  }
  formats::TsmFile file_;
};

// A .tsa of `bones` whose sample f gives bone b the local matrix
// frames[f][b].
inline formats::TsaFile AnimationOf(const std::vector<std::string>& bones,
                                    const std::vector<std::vector<render::Matrix>>& frames,
                                    std::uint32_t compression = 0) {
  // Samples are laid out frame by frame, each frame's matrices in bone-name order, and sample f is
  // stamped with frame number f; each inner vector must hold one matrix per bone name.
  formats::TsaFile file;
  file.compression = compression;
  file.frameTotal = static_cast<std::int32_t>(frames.size());
  file.boneNames = bones;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    file.sampleFrames.push_back(static_cast<std::uint32_t>(f));
    for (const render::Matrix& m : frames[f]) file.boneSamples.push_back(RecordOf(m));
  }
  return file;
}

// Every frame moves bone 0 to x = frame number, the other bones stay at the
// identity.
inline formats::TsaFile CountingAnimation(const std::vector<std::string>& bones, std::uint32_t frames,
                                          std::uint32_t compression = 0) {
  // Needs at least one bone name, because slot 0 of every frame is written; frame f puts bone 0 at
  // x = f before any mesh scale.
  std::vector<std::vector<render::Matrix>> samples(frames, std::vector<render::Matrix>(bones.size(), render::Matrix{}));
  for (std::uint32_t f = 0; f < frames; ++f) samples[f][0] = render::Translation(static_cast<float>(f), 0, 0);
  return AnimationOf(bones, samples, compression);
}

inline void ExpectNear(render::Vec3 actual, render::Vec3 expected, float tolerance, const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectMatrixNear(const render::Matrix& a, const render::Matrix& b, float tolerance,
                             const std::string& what = {}) {
  // All sixteen entries are checked, including row 3's translation, and each failure is labelled
  // with its row and column.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

class SkinFixture : public ::testing::Test {
protected:
  // Members are initialised in declaration order, so dir must come first: settings and resources
  // both read dir.Path(), and resources keeps the address of settings, which is built just before
  // it.
  SkinFixture() : settings(nullptr, dir.Path(), dir.Path()), resources(&settings, dir.Path()) {}

  std::string WriteMesh(const std::string& name, const TsmBuilder& builder) { return dir.Write(name, builder.Bytes()); }
  std::string WriteAnimation(const std::string& name, const formats::TsaFile& file) {
    return dir.Write(name, formats::WriteTsa(file));
  }

  TempDir dir;
  render::NullDevice device;
  CSettings settings;
  CRefManager resources;
};

} // namespace test
