#pragma once
// A small rigged glTF written by the tests, and Assimp's own reading of a
// rigged file posed at a time (bone offsets and keyframes straight from
// the importer, without the exporter host), to compare exported skinned
// meshes and animations against.

#include "exporters/common/host_math.h"
#include "real_files.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test {

// A strip of four levels of two vertices along +Y, skinned to the joints
// "Root" (y = 0), "Mid" (y = 1) and "Tip" (y = 2). Over two seconds "Mid"
// turns 90 degrees about Z and "Root" moves 0.5 along X. The mesh node sits
// at x = 5 (ignored by skinning) and "Mid" rests turned by 30 degrees, so
// its rest pose differs from its bind pose.
inline std::string GltfRiggedStrip() {
  std::vector<std::uint8_t> buffer;
  for (int level = 0; level < 4; ++level) {
    for (float x : {-0.25f, 0.25f}) {
      for (float f : {x, static_cast<float>(level), 0.0f}) Append(buffer, f);
    }
  }
  const std::uint8_t joints[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}};
  const float weights[4][4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
  for (int v = 0; v < 8; ++v) {
    for (std::uint8_t j : joints[v / 2]) Append(buffer, j);
  }
  for (int v = 0; v < 8; ++v) {
    for (float w : weights[v / 2]) Append(buffer, w);
  }
  for (int level = 0; level < 3; ++level) {
    const std::uint16_t a = static_cast<std::uint16_t>(2 * level);
    for (std::uint16_t i :
         {a, std::uint16_t(a + 1), std::uint16_t(a + 3), std::uint16_t(a + 3), std::uint16_t(a + 2), a}) {
      Append(buffer, i);
    }
  }
  // Inverse bind matrices (column-major): translations by -y of each joint.
  for (float y : {0.0f, 1.0f, 2.0f}) {
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -y, 0.0f, 1.0f}) {
      Append(buffer, f);
    }
  }
  for (float t : {0.0f, 1.0f, 2.0f}) Append(buffer, t);
  for (float degrees : {0.0f, 45.0f, 90.0f}) {
    float half = degrees * 3.14159265f / 360.0f;
    for (float f : {0.0f, 0.0f, std::sin(half), std::cos(half)}) Append(buffer, f);
  }
  for (float x : {0.0f, 0.25f, 0.5f}) {
    for (float f : {x, 0.0f, 0.0f}) Append(buffer, f);
  }
  const float rest = 30.0f * 3.14159265f / 360.0f;
  return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1]}],
  "nodes": [
    {"name": "Strip", "mesh": 0, "skin": 0, "translation": [5, 0, 0]},
    {"name": "Root", "children": [2]},
    {"name": "Mid", "translation": [0, 1, 0], "rotation": [0, 0, )" +
         std::to_string(std::sin(rest)) + ", " + std::to_string(std::cos(rest)) + R"(], "children": [3]},
    {"name": "Tip", "translation": [0, 1, 0]}
  ],
  "skins": [{"joints": [1, 2, 3], "inverseBindMatrices": 4, "skeleton": 1}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
  "animations": [{"name": "Bend", "channels": [
      {"sampler": 0, "target": {"node": 2, "path": "rotation"}},
      {"sampler": 1, "target": {"node": 1, "path": "translation"}}],
    "samplers": [{"input": 5, "output": 6}, {"input": 5, "output": 7}]}],
  "buffers": [{"byteLength": )" +
         std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + Base64(buffer) + R"("}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 96},
    {"buffer": 0, "byteOffset": 96, "byteLength": 32},
    {"buffer": 0, "byteOffset": 128, "byteLength": 128},
    {"buffer": 0, "byteOffset": 256, "byteLength": 36},
    {"buffer": 0, "byteOffset": 292, "byteLength": 192},
    {"buffer": 0, "byteOffset": 484, "byteLength": 12},
    {"buffer": 0, "byteOffset": 496, "byteLength": 48},
    {"buffer": 0, "byteOffset": 544, "byteLength": 36}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3", "min": [-0.25, 0, 0], "max": [0.25, 3, 0]},
    {"bufferView": 1, "componentType": 5121, "count": 8, "type": "VEC4"},
    {"bufferView": 2, "componentType": 5126, "count": 8, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5123, "count": 18, "type": "SCALAR"},
    {"bufferView": 4, "componentType": 5126, "count": 3, "type": "MAT4"},
    {"bufferView": 5, "componentType": 5126, "count": 3, "type": "SCALAR", "min": [0], "max": [2]},
    {"bufferView": 6, "componentType": 5126, "count": 3, "type": "VEC4"},
    {"bufferView": 7, "componentType": 5126, "count": 3, "type": "VEC3"}
  ]
})";
}

// Assimp's reading of a rigged file: vertices of its skinned meshes posed
// by the first animation at a time, each Σ weight × bone global × offset ×
// vertex, in the exporters' stored frame (Z up, then x, z, y).
class AssimpPose {
public:
  explicit AssimpPose(const std::string& path) {
    scene_ = importer_.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                          aiProcess_ValidateDataStructure);
    if (!scene_ || !scene_->mRootNode) return;
    int upAxis = 1;
    zUp_ = scene_->mMetaData && scene_->mMetaData->Get("UpAxis", upAxis) && upAxis == 2;
  }
  bool Ok() const { return scene_ && scene_->mRootNode && scene_->mNumAnimations > 0; }

  std::vector<exporters::Point3> Posed(double seconds) const {
    const aiAnimation& clip = *scene_->mAnimations[0];
    const double perSecond = clip.mTicksPerSecond > 0 ? clip.mTicksPerSecond : 25.0;
    const double time = seconds * perSecond;
    std::vector<exporters::Point3> out;
    for (unsigned m = 0; m < scene_->mNumMeshes; ++m) {
      const aiMesh& mesh = *scene_->mMeshes[m];
      if (mesh.mNumBones == 0) continue;
      std::vector<aiVector3D> sum(mesh.mNumVertices, aiVector3D(0, 0, 0));
      for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const aiNode* node = scene_->mRootNode->FindNode(bone.mName);
        if (!node) continue;
        const aiMatrix4x4 skin = Global(*node, clip, time) * bone.mOffsetMatrix;
        for (unsigned w = 0; w < bone.mNumWeights; ++w) {
          sum[bone.mWeights[w].mVertexId] +=
              (skin * mesh.mVertices[bone.mWeights[w].mVertexId]) * bone.mWeights[w].mWeight;
        }
      }
      for (const aiVector3D& p : sum) {
        // Y up becomes Z up as (x, -z, y); stored as (x, z, y) of that.
        out.push_back(zUp_ ? exporters::Point3{p.x, p.z, p.y} : exporters::Point3{p.x, p.y, -p.z});
      }
    }
    return out;
  }

private:
  static aiVector3D Lerp(const aiVectorKey* keys, unsigned count, double time) {
    if (time <= keys[0].mTime) return keys[0].mValue;
    for (unsigned i = 0; i + 1 < count; ++i) {
      if (time < keys[i + 1].mTime) {
        float s = static_cast<float>((time - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime));
        return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * s;
      }
    }
    return keys[count - 1].mValue;
  }

  static aiQuaternion Slerp(const aiQuatKey* keys, unsigned count, double time) {
    if (time <= keys[0].mTime) return keys[0].mValue;
    for (unsigned i = 0; i + 1 < count; ++i) {
      if (time < keys[i + 1].mTime) {
        float s = static_cast<float>((time - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime));
        aiQuaternion out;
        aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, s);
        return out.Normalize();
      }
    }
    return keys[count - 1].mValue;
  }

  static aiMatrix4x4 Local(const aiNode& node, const aiAnimation& clip, double time) {
    for (unsigned c = 0; c < clip.mNumChannels; ++c) {
      const aiNodeAnim& channel = *clip.mChannels[c];
      if (channel.mNodeName != node.mName) continue;
      aiVector3D scale, position;
      aiQuaternion rotation;
      node.mTransformation.Decompose(scale, rotation, position);
      if (channel.mNumPositionKeys) position = Lerp(channel.mPositionKeys, channel.mNumPositionKeys, time);
      if (channel.mNumScalingKeys) scale = Lerp(channel.mScalingKeys, channel.mNumScalingKeys, time);
      if (channel.mNumRotationKeys) rotation = Slerp(channel.mRotationKeys, channel.mNumRotationKeys, time);
      return aiMatrix4x4(scale, rotation, position);
    }
    return node.mTransformation;
  }

  static aiMatrix4x4 Global(const aiNode& node, const aiAnimation& clip, double time) {
    aiMatrix4x4 m = Local(node, clip, time);
    for (const aiNode* p = node.mParent; p; p = p->mParent) m = Local(*p, clip, time) * m;
    return m;
  }

  Assimp::Importer importer_;
  const aiScene* scene_ = nullptr;
  bool zUp_ = false;
};

} // namespace test
