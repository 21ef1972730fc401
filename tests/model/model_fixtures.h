#pragma once
// Model and morph files made in code for the model tests, and a fixture
// that writes them with their images into a temporary game folder served by
// a resource manager on the recording device.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/asset_codec.h"
#include "formats/tam.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace test {

// A material record whose slots name texture table entries (-1: none).
inline formats::MaterialRecord MaterialWith(std::string name,
                                            std::array<std::int32_t, 7> slots = {-1, -1, -1, -1, -1, -1, -1}) {
  formats::MaterialRecord m;
  m.name = std::move(name);
  m.diffuse = {255, 255, 255};
  m.textureSlots = slots;
  return m;
}

// Builds a mesh face by face. Every vertex gets the coordinate and normal
// given with it; corners refer to them by vertex index.
class MeshBuilder {
public:
  explicit MeshBuilder(formats::Vec3f pivot = {}) { mesh_.pivot = pivot; }

  MeshBuilder& Vertex(float x, float y, float z, float u = 0, float v = 0,
                      formats::PackedNormal normal = formats::EncodeNormal(0, 0, 1)) {
    mesh_.vertices.push_back({x, y, z});
    uvs_.push_back({u, v});
    normals_.push_back(normal);
    return *this;
  }
  // A face of three vertex indices (in source winding) with a material.
  MeshBuilder& Face(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint16_t material) {
    const auto corner = static_cast<std::uint32_t>(mesh_.cornerVertex.size());
    mesh_.cornerVertex.insert(mesh_.cornerVertex.end(), {a, b, c});
    if (mesh_.groups.empty() || mesh_.groups.back().material != material) {
      formats::FaceGroup group;
      group.material = material;
      mesh_.groups.push_back(group);
    }
    mesh_.groups.back().faces.push_back({corner + 2, corner + 1, corner});
    ++mesh_.faceCount;
    return *this;
  }
  MeshBuilder& NoUVs() {
    withUVs_ = false;
    return *this;
  }
  MeshBuilder& NoNormals() {
    withNormals_ = false;
    return *this;
  }
  // Gives one corner its own coordinate (a texture seam).
  MeshBuilder& CornerUV(std::size_t corner, float u, float v) {
    seams_[corner] = {u, v};
    return *this;
  }

  formats::MeshRecord Build() const {
    formats::MeshRecord mesh = mesh_;
    if (withUVs_) {
      mesh.hasUV = 1;
      mesh.uvs = uvs_;
      mesh.cornerUV = mesh.cornerVertex;
      for (const auto& [corner, uv] : seams_) {
        mesh.cornerUV[corner] = static_cast<std::uint32_t>(mesh.uvs.size());
        mesh.uvs.push_back(uv);
      }
    }
    if (withNormals_) {
      mesh.hasNormals = 1;
      mesh.normals = normals_;
      mesh.cornerNormal = mesh.cornerVertex;
    }
    return mesh;
  }

private:
  formats::MeshRecord mesh_;
  std::vector<formats::Vec2f> uvs_;
  std::vector<formats::PackedNormal> normals_;
  std::map<std::size_t, formats::Vec2f> seams_;
  bool withUVs_ = true;
  bool withNormals_ = true;
};

// One triangle in the z = 0 plane of the file, at x offset `x`.
inline formats::MeshRecord TriangleAt(float x, std::uint16_t material) {
  return MeshBuilder()
      .Vertex(x, 0, 0, 0, 0)
      .Vertex(x + 1, 0, 0, 1, 0)
      .Vertex(x, 1, 0, 0, 1)
      .Face(0, 1, 2, material)
      .Build();
}

class ModelFixture : public ::testing::Test {
protected:
  ModelFixture() : settings(nullptr, dir.Path(), dir.Path()), resources(&settings, dir.Path()) {}

  std::string WriteModel(const std::string& name, const formats::TmdFile& file) {
    return dir.Write(name, formats::WriteTmd(file));
  }
  CModel* Load(const formats::TmdFile& file, bool withMaterials = true, bool ignorePivots = false,
               const std::string& name = "MODELS/model.tmd") {
    WriteModel(name, file);
    return GetModel(resources, device, name, {}, ignorePivots, withMaterials, true);
  }
  std::string Image(const std::string& name, std::uint32_t argb = 0xFFFF0000u, bool alpha = false) {
    return WriteSolidPng(dir, "MODELS/" + name, 4, argb, alpha);
  }

  TempDir dir;
  render::NullDevice device;
  CSettings settings;
  CRefManager resources;
};

} // namespace test
