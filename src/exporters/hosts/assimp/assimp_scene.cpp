#include "exporters/hosts/assimp/assimp_scene.h"

#include "base/path.h"
#include "base/text.h"
#include "exporters/common/text.h"
#include "exporters/hosts/assimp/assimp_rig.h"
#include "exporters/hosts/assimp/assimp_stage.h"

#include <assimp/BaseImporter.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

namespace exporters::assimp_host {

using memory::MemoryMaterial;
using memory::MemoryNode;
using memory::MemoryObject;
using memory::MemoryScene;

namespace {

constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                  aiProcess_GenSmoothNormals | aiProcess_ValidateDataStructure;
constexpr float kSmoothingAngleDegrees = 80.0f;
// Embedded images larger than this are not written out.
constexpr std::uint64_t kMaxEmbeddedTexels = std::uint64_t{1} << 26;

// Only the importers of the formats the content tools take are kept: every
// other loader is one more parser a hostile file could reach (Assimp tries
// every loader on a file whose extension it does not know).
void KeepSupportedLoaders(Assimp::Importer& importer) {
  static const std::set<std::string> kSupported{"gltf", "glb", "fbx", "obj", "3ds", "dae", "zae"};
  std::vector<Assimp::BaseImporter*> unwanted;
  for (std::size_t i = 0; i < importer.GetImporterCount(); ++i) {
    Assimp::BaseImporter* loader = importer.GetImporter(i);
    if (!loader) continue;
    std::set<std::string> extensions;
    loader->GetExtensionList(extensions);
    bool keep =
        std::any_of(extensions.begin(), extensions.end(), [](const std::string& e) { return kSupported.count(e) > 0; });
    if (!keep) unwanted.push_back(loader);
  }
  for (Assimp::BaseImporter* loader : unwanted) {
    // The importer frees only the loaders it still holds.
    if (importer.UnregisterLoader(loader) == aiReturn_SUCCESS) delete loader;
  }
}

void Configure(Assimp::Importer& importer) {
  KeepSupportedLoaders(importer);
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, kSmoothingAngleDegrees);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
}

// Assimp matrices transform column vectors; the host's rows are their
// columns.
Matrix3 ToMatrix(const aiMatrix4x4& m) {
  return {{m.a1, m.b1, m.c1}, {m.a2, m.b2, m.c2}, {m.a3, m.b3, m.c3}, {m.a4, m.b4, m.c4}};
}

Point3 ToPoint(const aiVector3D& v) { return {v.x, v.y, v.z}; }
Color ToColor(const aiColor3D& c) { return {c.r, c.g, c.b}; }

// Y up becomes Z up: (x, y, z) → (x, −z, y), a quarter turn about X.
const Matrix3 kYUpToZUp({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0});

std::string SafeFileName(std::string name) {
  for (char& c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) c = '_';
  }
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "texture" + name;
  return name;
}

std::string FromAiString(const aiString& s) { return std::string(s.C_Str(), s.length); }

bool WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// An uncompressed embedded image as a 32-bit top-down TGA (its texels are
// already stored blue, green, red, alpha).
bool WriteTga(const std::string& path, const aiTexture& texture) {
  std::vector<std::uint8_t> bytes(18, 0);
  bytes[2] = 2; // uncompressed true colour
  bytes[12] = static_cast<std::uint8_t>(texture.mWidth & 0xFF);
  bytes[13] = static_cast<std::uint8_t>((texture.mWidth >> 8) & 0xFF);
  bytes[14] = static_cast<std::uint8_t>(texture.mHeight & 0xFF);
  bytes[15] = static_cast<std::uint8_t>((texture.mHeight >> 8) & 0xFF);
  bytes[16] = 32;
  bytes[17] = 0x28; // 8 alpha bits, top-left origin
  const std::size_t texels = std::size_t{texture.mWidth} * texture.mHeight;
  for (std::size_t i = 0; i < texels; ++i) {
    const aiTexel& t = texture.pcData[i];
    bytes.insert(bytes.end(), {t.b, t.g, t.r, t.a});
  }
  return WriteBytes(path, bytes.data(), bytes.size());
}

class Builder {
public:
  Builder(const aiScene& ai, const std::string& stem, bool fbx, const LoadOptions& options, LoadResult& result)
      : ai_(ai), stem_(stem), options_(options), result_(result), scene_(*result.scene), fbx_(fbx) {}

  void Build() {
    frame_ = ZIsUp() ? Matrix3::Identity() : kYUpToZUp;
    if (ai_.mMetaData) {
      aiString format;
      if (ai_.mMetaData->Get("SourceAsset_Format", format))
        fbx_ |= FromAiString(format).find("FBX") != std::string::npos;
    }
    for (unsigned i = 0; i < ai_.mNumLights; ++i) lights_[FromAiString(ai_.mLights[i]->mName)] = ai_.mLights[i];
    for (unsigned i = 0; i < ai_.mNumCameras; ++i) cameras_.insert(FromAiString(ai_.mCameras[i]->mName));
    for (unsigned i = 0; i < ai_.mNumMaterials; ++i) materials_.push_back(&MakeMaterial(*ai_.mMaterials[i], i));
    BuildNodes();
    ApplyStage(ai_, links_, scene_, result_.warnings);
    RigOptions rig;
    rig.clip = options_.animation;
    if (!ApplyRig(ai_, links_, scene_, rig, result_.warnings, result_.error)) result_.scene.reset();
  }

private:
  bool ZIsUp() const {
    int upAxis = 1;
    return ai_.mMetaData && ai_.mMetaData->Get("UpAxis", upAxis) && upAxis == 2;
  }

  MemoryMaterial& MakeMaterial(const aiMaterial& source, unsigned index) {
    aiString name;
    std::string materialName = source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0
                                   ? FromAiString(name)
                                   : "Material #" + std::to_string(index);
    MemoryMaterial& m = scene_.AddMaterial(materialName);
    aiColor3D c;
    if (source.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS) m.diffuse = ToColor(c);
    if (source.Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS) m.ambient = ToColor(c);
    if (source.Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) m.specular = ToColor(c);
    if (source.Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) m.selfIllum = ToColor(c);
    float shininess = 0.0f;
    if (source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess)) {
      // A specular exponent; the engine's power is glossiness × 100.
      m.shininess = std::clamp(shininess / 100.0f, 0.0f, 1.0f);
      m.shinStrength = shininess > 0.0f ? 1.0f : 0.0f;
    }
    float strength = 0.0f;
    if (source.Get(AI_MATKEY_SHININESS_STRENGTH, strength) == AI_SUCCESS && std::isfinite(strength)) {
      m.shinStrength = strength;
    }
    int twoSided = 0;
    if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) m.twoSided = twoSided != 0;

    const std::pair<aiTextureType, int> slots[] = {
        {aiTextureType_DIFFUSE, kMapDiffuse},       {aiTextureType_BASE_COLOR, kMapDiffuse},
        {aiTextureType_OPACITY, kMapOpacity},       {aiTextureType_EMISSIVE, kMapSelfIllum},
        {aiTextureType_REFLECTION, kMapReflection}, {aiTextureType_NORMALS, kMapBump},
        {aiTextureType_HEIGHT, kMapBump},
    };
    for (const auto& [type, slot] : slots) {
      if (m.GetSubTexmap(slot) || source.GetTextureCount(type) == 0) continue;
      aiString path;
      if (source.GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) continue;
      m.SetMap(slot, &scene_.AddBitmap(TextureName(FromAiString(path))));
    }
    return m;
  }

  // The file name a material refers to: an embedded image's written name,
  // or the path as given.
  std::string TextureName(const std::string& path) {
    auto [texture, index] = ai_.GetEmbeddedTextureAndIndex(path.c_str());
    if (!texture || index < 0) return path;
    auto known = embeddedNames_.find(index);
    if (known != embeddedNames_.end()) return known->second;
    std::string hint(texture->achFormatHint, strnlen(texture->achFormatHint, sizeof texture->achFormatHint));
    const bool compressed = texture->mHeight == 0;
    std::string extension = compressed ? SafeFileName(hint.empty() ? std::string("bin") : hint) : "tga";
    std::string name = texture->mFilename.length > 0 ? base::FileNamePart(FromAiString(texture->mFilename)) : "";
    name = name.empty() ? stem_ + "_texture" + std::to_string(index) + "." + extension : SafeFileName(name);
    if (name.find('.') == std::string::npos) name += "." + extension;
    embeddedNames_[index] = name;
    WriteEmbedded(*texture, name);
    return name;
  }

  void WriteEmbedded(const aiTexture& texture, const std::string& name) {
    if (options_.textureDirectory.empty()) return;
    std::string path = (std::filesystem::path(options_.textureDirectory) / name).string();
    bool ok = false;
    if (texture.mHeight == 0) {
      ok = texture.pcData && WriteBytes(path, texture.pcData, texture.mWidth);
    } else if (std::uint64_t{texture.mWidth} * texture.mHeight <= kMaxEmbeddedTexels && texture.mWidth <= 0xFFFF &&
               texture.mHeight <= 0xFFFF && texture.pcData) {
      ok = WriteTga(path, texture);
    }
    if (ok) {
      result_.writtenTextures.push_back(path);
    } else {
      result_.warnings.push_back("embedded texture " + name + " could not be written");
    }
  }

  std::string UserText(const aiNode& node) const {
    const aiMetadata* meta = node.mMetaData;
    if (!meta) return {};
    for (unsigned i = 0; i < meta->mNumProperties; ++i) {
      std::string key = FromAiString(meta->mKeys[i]);
      aiString text;
      if ((key == "UDP3DSMAX" || key == "UserProperties") && meta->Get(i, text)) return FromAiString(text);
    }
    // FBX files carry many importer properties as metadata; only the user
    // properties above are the artist's.
    if (fbx_) return {};
    std::string out;
    for (unsigned i = 0; i < meta->mNumProperties; ++i) {
      std::string key = FromAiString(meta->mKeys[i]);
      std::string value;
      const aiMetadataEntry& entry = meta->mValues[i];
      if (!entry.mData) continue;
      switch (entry.mType) {
        case AI_BOOL:
          value = *static_cast<bool*>(entry.mData) ? "1" : "0";
          break;
        case AI_INT32:
          value = std::to_string(*static_cast<std::int32_t*>(entry.mData));
          break;
        case AI_UINT64:
          value = std::to_string(*static_cast<std::uint64_t*>(entry.mData));
          break;
        case AI_FLOAT:
          value = Format("%g", static_cast<double>(*static_cast<float*>(entry.mData)));
          break;
        case AI_DOUBLE:
          value = Format("%g", *static_cast<double*>(entry.mData));
          break;
        case AI_AISTRING:
          value = FromAiString(*static_cast<aiString*>(entry.mData));
          break;
        default:
          continue;
      }
      out += key + " = " + value + "\r\n";
    }
    return out;
  }

  void BuildNodes() {
    const aiNode* root = ai_.mRootNode;
    if (!root) return;
    struct Pending {
      const aiNode* node;
      MemoryNode* parent;
      Matrix3 after; // applied after the node's own transform
    };
    std::vector<Pending> stack;
    const Matrix3 rootTM = ToMatrix(root->mTransformation) * frame_;
    if (root->mNumMeshes > 0) {
      MemoryNode& node = MakeNode(*root, scene_.Root(), rootTM);
      links_.push_back({root, &node, frame_});
      for (unsigned i = root->mNumChildren; i-- > 0;) stack.push_back({root->mChildren[i], &node, Matrix3()});
    } else {
      for (unsigned i = root->mNumChildren; i-- > 0;) stack.push_back({root->mChildren[i], &scene_.Root(), rootTM});
    }
    while (!stack.empty()) {
      Pending pending = stack.back();
      stack.pop_back();
      if (!pending.node) continue;
      MemoryNode& node =
          MakeNode(*pending.node, *pending.parent, ToMatrix(pending.node->mTransformation) * pending.after);
      links_.push_back({pending.node, &node, pending.after});
      for (unsigned i = pending.node->mNumChildren; i-- > 0;) {
        stack.push_back({pending.node->mChildren[i], &node, Matrix3()});
      }
    }
  }

  MemoryNode& MakeNode(const aiNode& source, MemoryNode& parent, const Matrix3& localTM) {
    std::string name = FromAiString(source.mName);
    MemoryNode& node = parent.AddChild(name);
    node.localTM = localTM;
    node.userProps = UserText(source);
    if (source.mNumMeshes > 0) {
      MakeMesh(source, node);
    } else if (auto light = lights_.find(name); light != lights_.end()) {
      MakeLight(*light->second, node);
    } else if (cameras_.count(name)) {
      node.object = MemoryObject::MakeOther(0x20, {0x1001, 0});
    } else {
      node.object = MemoryObject::MakeHelper(kDummyClassId);
    }
    return node;
  }

  void MakeLight(const aiLight& light, MemoryNode& node) {
    int type = kOmniLight;
    if (light.mType == aiLightSource_SPOT) type = kFreeSpotLight;
    if (light.mType == aiLightSource_DIRECTIONAL) type = kDirectionalLight;
    Color color = ToColor(light.mColorDiffuse);
    float intensity = std::max({color.r, color.g, color.b});
    if (intensity > 1.0f && std::isfinite(intensity)) {
      color = {color.r / intensity, color.g / intensity, color.b / intensity};
    } else {
      intensity = 1.0f;
    }
    node.object = MemoryObject::MakeLight(type, color, intensity);
    // A light points down its negative Z row.
    Point3 z = -Normalize(ToPoint(light.mDirection));
    if (Length(z) == 0.0f) z = {0, 0, 1};
    Point3 x = Normalize(Cross({0, 1, 0}, z));
    if (Length(x) < 0.5f) x = Normalize(Cross({1, 0, 0}, z));
    Point3 y = Cross(z, x);
    node.objectOffset = Matrix3(x, y, z, ToPoint(light.mPosition));
  }

  void MakeMesh(const aiNode& source, MemoryNode& node) {
    std::vector<const aiMesh*> meshes;
    for (unsigned i = 0; i < source.mNumMeshes; ++i) {
      unsigned index = source.mMeshes[i];
      if (index < ai_.mNumMeshes && ai_.mMeshes[index]) meshes.push_back(ai_.mMeshes[index]);
    }
    bool anyUV = false, anyUV2 = false, anyColor = false, allNormals = !meshes.empty();
    for (const aiMesh* m : meshes) {
      anyUV |= m->HasTextureCoords(0);
      anyUV2 |= m->HasTextureCoords(1);
      anyColor |= m->HasVertexColors(0);
      allNormals &= m->HasNormals();
    }
    TriMesh mesh;
    std::vector<Mtl*> slots;
    for (const aiMesh* m : meshes) {
      Mtl* material = m->mMaterialIndex < materials_.size() ? materials_[m->mMaterialIndex] : nullptr;
      auto slotIt = std::find(slots.begin(), slots.end(), material);
      std::uint16_t slot = static_cast<std::uint16_t>(slotIt - slots.begin());
      if (slotIt == slots.end()) slots.push_back(material);
      const std::uint32_t base = static_cast<std::uint32_t>(mesh.verts.size());
      for (unsigned v = 0; v < m->mNumVertices; ++v) {
        mesh.verts.push_back(ToPoint(m->mVertices[v]));
        if (allNormals) mesh.specifiedNormals.push_back(Normalize(ToPoint(m->mNormals[v])));
        if (anyUV) mesh.maps[1].verts.push_back(m->HasTextureCoords(0) ? ToPoint(m->mTextureCoords[0][v]) : Point3{});
        if (anyUV2) mesh.maps[2].verts.push_back(m->HasTextureCoords(1) ? ToPoint(m->mTextureCoords[1][v]) : Point3{});
        if (anyColor) {
          aiColor4D c = m->HasVertexColors(0) ? m->mColors[0][v] : aiColor4D(1, 1, 1, 1);
          mesh.maps[0].verts.push_back({c.r, c.g, c.b});
        }
      }
      for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) continue;
        if (face.mIndices[0] >= m->mNumVertices || face.mIndices[1] >= m->mNumVertices ||
            face.mIndices[2] >= m->mNumVertices) {
          continue;
        }
        TriFace tri;
        tri.v = {base + face.mIndices[0], base + face.mIndices[1], base + face.mIndices[2]};
        tri.setMatID(slot);
        mesh.faces.push_back(tri);
        for (int channel = 0; channel <= TriMesh::kMaxMapChannel; ++channel) {
          if (!mesh.maps[static_cast<std::size_t>(channel)].verts.empty()) {
            mesh.maps[static_cast<std::size_t>(channel)].faces.push_back({tri.v});
          }
        }
      }
    }
    for (auto& map : mesh.maps) map.supported = !map.verts.empty();
    std::vector<std::uint32_t> groups = DeriveSmoothingGroups(mesh, mesh.specifiedNormals);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) mesh.faces[f].smGroup = groups[f];
    node.object = MemoryObject::MakeMesh(std::move(mesh));
    if (slots.size() == 1) {
      node.material = slots[0];
    } else if (slots.size() > 1) {
      node.material = &scene_.AddMultiMaterial(node.GetName() + " Multi", slots);
    }
  }

  const aiScene& ai_;
  std::string stem_;
  const LoadOptions& options_;
  LoadResult& result_;
  MemoryScene& scene_;
  bool fbx_;
  Matrix3 frame_;
  std::map<std::string, const aiLight*> lights_;
  std::set<std::string> cameras_;
  std::vector<Mtl*> materials_;
  std::map<int, std::string> embeddedNames_;
  std::vector<NodeLink> links_; // every node made, in walk order
};

LoadResult Convert(const aiScene* ai, Assimp::Importer& importer, const std::string& stem, bool fbx,
                   const LoadOptions& options) {
  LoadResult result;
  if (!ai || !ai->mRootNode || (ai->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
    const char* message = importer.GetErrorString();
    result.error = message && *message ? message : "the file holds no scene";
    return result;
  }
  result.scene = std::make_unique<MemoryScene>();
  Builder builder(*ai, stem, fbx, options, result);
  builder.Build();
  return result;
}

struct PointKey {
  std::uint32_t x, y, z;
  friend bool operator==(const PointKey&, const PointKey&) = default;
};

std::uint32_t Bits(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }
PointKey KeyOf(Point3 p) { return {Bits(p.x), Bits(p.y), Bits(p.z)}; }

struct PairKey {
  PointKey position;
  PointKey normal;
  friend bool operator==(const PairKey&, const PairKey&) = default;
};

struct KeyHash {
  std::size_t Mix(std::uint64_t h, std::uint32_t v) const { return (h ^ v) * 0x100000001B3ull; }
  std::size_t operator()(const PointKey& k) const { return Mix(Mix(Mix(0xCBF29CE484222325ull, k.x), k.y), k.z); }
  std::size_t operator()(const PairKey& k) const { return (*this)(k.position) * 31 + (*this)(k.normal); }
};

std::size_t FindRoot(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

} // namespace

std::vector<std::uint32_t> DeriveSmoothingGroups(const TriMesh& mesh, const std::vector<Point3>& normals) {
  const std::size_t faceCount = mesh.faces.size();
  if (normals.size() != mesh.verts.size()) return std::vector<std::uint32_t>(faceCount, 1);
  // Faces sharing a corner of equal position and normal are one region.
  std::vector<std::size_t> parent(faceCount);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::unordered_map<PairKey, std::size_t, KeyHash> firstFace;
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (std::uint32_t v : mesh.faces[f].v) {
      if (v >= mesh.verts.size()) continue;
      auto [it, inserted] = firstFace.try_emplace(PairKey{KeyOf(mesh.verts[v]), KeyOf(normals[v])}, f);
      if (!inserted) parent[FindRoot(parent, f)] = FindRoot(parent, it->second);
    }
  }
  std::vector<std::size_t> region(faceCount);
  std::unordered_map<std::size_t, std::size_t> regionIndex;
  for (std::size_t f = 0; f < faceCount; ++f) {
    region[f] = regionIndex.try_emplace(FindRoot(parent, f), regionIndex.size()).first->second;
  }
  // Regions meeting at a position must not share a bit.
  std::unordered_map<PointKey, std::vector<std::size_t>, KeyHash> regionsAt;
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (std::uint32_t v : mesh.faces[f].v) {
      if (v >= mesh.verts.size()) continue;
      std::vector<std::size_t>& list = regionsAt[KeyOf(mesh.verts[v])];
      if (std::find(list.begin(), list.end(), region[f]) == list.end()) list.push_back(region[f]);
    }
  }
  std::vector<std::vector<std::size_t>> neighbours(regionIndex.size());
  for (const auto& [key, list] : regionsAt) {
    for (std::size_t a : list) {
      for (std::size_t b : list) {
        if (a != b) neighbours[a].push_back(b);
      }
    }
  }
  std::vector<std::uint32_t> bits(regionIndex.size(), 0);
  for (std::size_t r = 0; r < bits.size(); ++r) {
    std::uint32_t used = 0;
    for (std::size_t n : neighbours[r]) used |= bits[n];
    bits[r] = used == 0xFFFFFFFFu ? (1u << (r % 32)) : (~used & (used + 1));
  }
  std::vector<std::uint32_t> groups(faceCount);
  for (std::size_t f = 0; f < faceCount; ++f) groups[f] = bits[region[f]];
  return groups;
}

void ApplySidecar(const Sidecar& sidecar, MemoryScene& scene, std::vector<std::string>& warnings) {
  if (sidecar.ambient) scene.ambient = *sidecar.ambient;
  if (sidecar.background) scene.background = *sidecar.background;
  for (const auto& [name, entry] : sidecar.materials) {
    bool found = false;
    for (const auto& material : scene.Materials()) {
      if (material->GetName() != name) continue;
      found = true;
      *static_cast<CustAttribContainer*>(material->AllocCustAttribContainer()) = entry.attributes;
    }
    if (!found) warnings.push_back("sidecar: material \"" + name + "\" is not in the scene");
  }
  std::set<std::string> seen;
  std::vector<MemoryNode*> stack{&scene.Root()};
  while (!stack.empty()) {
    MemoryNode* node = stack.back();
    stack.pop_back();
    for (int i = 0; i < node->NumberOfChildren(); ++i) stack.push_back(static_cast<MemoryNode*>(node->GetChildNode(i)));
    if (node == &scene.Root()) continue;
    auto it = sidecar.nodes.find(node->GetName());
    if (it == sidecar.nodes.end()) continue;
    seen.insert(it->first);
    if (it->second.hidden) node->hidden = *it->second.hidden;
    if (it->second.selected) node->selected = *it->second.selected;
    if (it->second.userText) node->userProps = *it->second.userText;
  }
  for (const auto& [name, entry] : sidecar.nodes) {
    if (!seen.count(name)) warnings.push_back("sidecar: node \"" + name + "\" is not in the scene");
  }
  for (const SidecarSpline& spline : sidecar.splines) {
    MemoryNode& node = scene.AddNode(spline.name);
    node.localTM = Matrix3::Translation(spline.position);
    SplineShape shape;
    shape.splines = spline.splines;
    node.object = MemoryObject::MakeSpline(std::move(shape));
    node.hidden = spline.flags.hidden.value_or(false);
    node.selected = spline.flags.selected.value_or(false);
    node.userProps = spline.flags.userText.value_or("");
  }
}

LoadResult LoadScene(const std::string& path, const LoadOptions& options) {
  Assimp::Importer importer;
  Configure(importer);
  const aiScene* ai = importer.ReadFile(path, kImportFlags);
  std::filesystem::path file(path);
  std::string extension = file.extension().string();
  bool fbx = base::EqualsNoCase(extension, ".fbx");
  LoadResult result = Convert(ai, importer, SafeFileName(file.stem().string()), fbx, options);
  if (!result.scene || !options.useSidecar) return result;
  Sidecar sidecar;
  std::string error;
  if (!LoadSidecar(path, sidecar, error)) {
    result.scene.reset();
    result.error = error;
    return result;
  }
  result.warnings.insert(result.warnings.end(), sidecar.warnings.begin(), sidecar.warnings.end());
  ApplySidecar(sidecar, *result.scene, result.warnings);
  return result;
}

LoadResult LoadSceneFromMemory(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                               const LoadOptions& options) {
  Assimp::Importer importer;
  Configure(importer);
  if (bytes.empty()) return {nullptr, "the file is empty", {}, {}};
  const aiScene* ai = importer.ReadFileFromMemory(bytes.data(), bytes.size(), kImportFlags, formatHint.c_str());
  return Convert(ai, importer, "embedded", base::EqualsNoCase(formatHint, "fbx"), options);
}

} // namespace exporters::assimp_host
