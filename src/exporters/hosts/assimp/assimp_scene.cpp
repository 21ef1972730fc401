#include "exporters/hosts/assimp/assimp_scene.h"

#include "base/file_io.h"
#include "base/path.h"
#include "base/text.h"
#include "exporters/common/text.h"
#include "exporters/hosts/assimp/alpha_textures.h"
#include "exporters/hosts/assimp/assimp_rig.h"
#include "exporters/hosts/assimp/assimp_stage.h"
#include "formats/binary_io.h"

#include <assimp/BaseImporter.h>
#include <assimp/GltfMaterial.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace exporters::assimp_host {

using memory::MemoryMaterial;
using memory::MemoryNode;
using memory::MemoryObject;
using memory::MemoryScene;

namespace {

// Normals missing from the file are made here (SmoothMissingNormals), not
// by Assimp, whose smoothing step grows with the square of the vertices
// sharing a position.
// Vertex joining (aiProcess_JoinIdenticalVertices) follows only where a mesh
// needs it (JoinWhereNeeded).
constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
constexpr float kSmoothingAngleDegrees = 80.0f;
// A position shared by more faces than this gets flat normals (no file needs
// more; a hostile one would make smoothing quadratic).
constexpr std::size_t kMaxSmoothedFacesPerPosition = 64;
// Input files larger than this are refused before Assimp reads them.
constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{1} << 30;
// Embedded images larger than this are not written out.
constexpr std::uint64_t kMaxEmbeddedTexels = std::uint64_t{1} << 26;
// Texture files larger than this are not read for their alpha.
constexpr std::size_t kMaxTextureFileBytes = std::size_t{256} << 20;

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

// Cancels an import that runs past its deadline (Assimp asks between its
// reading and post-processing steps) and passes progress on.
class DeadlineHandler final : public Assimp::ProgressHandler {
public:
  explicit DeadlineHandler(const LoadOptions& options)
      : deadline_(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(std::max(0.0, options.deadlineSeconds)))),
        progress_(options.progress) {}
  bool Update(float percentage) override {
    if (progress_) progress_(percentage);
    if (Clock::now() > deadline_) expired_ = true;
    return !expired_;
  }
  bool Expired() const { return expired_; }

private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline_;
  std::function<void(float)> progress_;
  bool expired_ = false;
};

void Configure(Assimp::Importer& importer) {
  KeepSupportedLoaders(importer);
  // Points and lines are kept apart from the triangles and counted when
  // they are dropped.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, 0);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
}

bool Finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteMatrix(const aiMatrix4x4& m) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) {
      if (!std::isfinite(m[r][c])) return false;
    }
  }
  return true;
}

// Image formats the game loads.
bool GameLoadsImage(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = base::ToUpper(name.substr(dot + 1));
  for (const char* known : {"PNG", "JPG", "JPEG", "BMP", "TGA", "DDS", "AVI"}) {
    if (extension == known) return true;
  }
  return false;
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
// Its inverse: a helper of a Y-up file takes it as its object offset, so its
// own up axis (Y in the file) is the host's up axis (Z).
const Matrix3 kZUpToYUp({1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0});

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

// An uncompressed embedded image as a 32-bit top-down TGA (its texels are
// already stored blue, green, red, alpha).
std::vector<std::uint8_t> TgaBytes(const aiTexture& texture) {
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
  return bytes;
}

// u' = u[0] u + u[1] v + u[2], v' = v[0] u + v[1] v + v[2].
struct UvTransform {
  std::array<float, 3> u{1, 0, 0};
  std::array<float, 3> v{0, 1, 0};
};

class Builder {
public:
  Builder(const aiScene& ai, const std::string& stem, const std::string& folder, bool fbx, const LoadOptions& options,
          LoadResult& result)
      : ai_(ai), stem_(stem), folder_(folder), options_(options), result_(result), scene_(*result.scene), fbx_(fbx) {}

  // False with result.error when the file holds values the exporter
  // cannot write.
  bool Build() {
    frame_ = ZIsUp() ? Matrix3::Identity() : kYUpToZUp;
    helperOffset_ = ZIsUp() ? Matrix3::Identity() : kZUpToYUp;
    if (ai_.mMetaData) {
      aiString format;
      if (ai_.mMetaData->Get("SourceAsset_Format", format)) {
        const std::string text = FromAiString(format);
        fbx_ |= text.find("FBX") != std::string::npos;
        gltf_ = text.find("glTF") != std::string::npos;
      }
    }
    if (fbx_ && options_.fbxUnitsToMetres) frame_ = Matrix3::Scale(Point3{1, 1, 1} * FbxMetresPerUnit()) * frame_;
    for (unsigned i = 0; i < ai_.mNumLights; ++i) lights_[FromAiString(ai_.mLights[i]->mName)] = ai_.mLights[i];
    for (unsigned i = 0; i < ai_.mNumCameras; ++i) cameras_.insert(FromAiString(ai_.mCameras[i]->mName));
    for (unsigned i = 0; i < ai_.mNumMaterials; ++i) materials_.push_back(&MakeMaterial(*ai_.mMaterials[i], i));
    BuildNodes();
    result_.droppedPrimitives = droppedPrimitives_;
    if (droppedPrimitives_ > 0) {
      result_.warnings.push_back(std::to_string(droppedPrimitives_) +
                                 " points and lines dropped (the model format holds triangles only)");
    }
    if (!error_.empty()) {
      result_.error = error_;
      result_.refused = true;
      return false;
    }
    ApplyStage(ai_, links_, scene_, options_.lightMapShells, result_.warnings);
    RigOptions rig;
    rig.clip = options_.animation;
    return ApplyRig(ai_, links_, scene_, rig, result_.warnings, result_.error);
  }

private:
  bool ZIsUp() const {
    int upAxis = 1;
    return ai_.mMetaData && ai_.mMetaData->Get("UpAxis", upAxis) && upAxis == 2;
  }

  // FBX files give centimetres per unit (UnitScaleFactor, 1 when absent).
  float FbxMetresPerUnit() const {
    double factor = 1.0;
    float single = 1.0f;
    if (ai_.mMetaData && !ai_.mMetaData->Get("UnitScaleFactor", factor)) {
      if (ai_.mMetaData->Get("UnitScaleFactor", single)) factor = single;
    }
    if (!std::isfinite(factor) || factor <= 0.0) factor = 1.0;
    return static_cast<float>(factor / 100.0);
  }

  void Warn(std::string text) { result_.warnings.push_back(std::move(text)); }

  void Refuse(const std::string& node, const char* what) {
    if (error_.empty()) error_ = "node \"" + node + "\" has a non-finite " + what;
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
    float roughness = 0.0f;
    float shininess = 0.0f;
    if (gltf_ && source.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS) {
      ApplyMetallicRoughness(source, roughness, m);
    } else if (source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess)) {
      // A specular exponent; the engine's power is glossiness × 100.
      m.shininess = std::clamp(shininess / 100.0f, 0.0f, 1.0f);
      m.shinStrength = shininess > 0.0f ? 1.0f : 0.0f;
    }
    float strength = 0.0f;
    if (!gltf_ && source.Get(AI_MATKEY_SHININESS_STRENGTH, strength) == AI_SUCCESS && std::isfinite(strength)) {
      m.shinStrength = strength;
    }
    int twoSided = 0;
    if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) m.twoSided = twoSided != 0;

    const std::pair<aiTextureType, int> slots[] = {
        {aiTextureType_DIFFUSE, kMapDiffuse},       {aiTextureType_BASE_COLOR, kMapDiffuse},
        {aiTextureType_OPACITY, kMapOpacity},       {aiTextureType_EMISSIVE, kMapSelfIllum},
        {aiTextureType_REFLECTION, kMapReflection},
    };
    unsigned uvSet = 0;
    uvTransforms_.emplace_back();
    for (const auto& [type, slot] : slots) {
      if (m.GetSubTexmap(slot) || source.GetTextureCount(type) == 0) continue;
      aiString path;
      if (source.GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) continue;
      m.SetMap(slot, &scene_.AddBitmap(TextureName(FromAiString(path))));
      if (slot == kMapDiffuse) uvSet = DiffuseUvSet(source, type, materialName);
    }
    uvSets_.push_back(uvSet);
    WarnUnusedMaps(source, materialName);
    if (gltf_) ApplyAlphaMode(source, materialName, m);
    return m;
  }

  // glTF describes a surface by metal and roughness: the highlight gets
  // sharper and stronger the smoother the surface, white on a dielectric
  // and the base colour on a metal.
  void ApplyMetallicRoughness(const aiMaterial& source, float roughness, MemoryMaterial& m) {
    float metallic = 1.0f; // glTF's default, as is roughness 1
    if (source.Get(AI_MATKEY_METALLIC_FACTOR, metallic) != AI_SUCCESS || !std::isfinite(metallic)) metallic = 1.0f;
    metallic = std::clamp(metallic, 0.0f, 1.0f);
    roughness = std::isfinite(roughness) ? std::clamp(roughness, 0.0f, 1.0f) : 1.0f;
    const float smooth = 1.0f - roughness;
    aiColor4D base(1, 1, 1, 1);
    if (source.Get(AI_MATKEY_BASE_COLOR, base) != AI_SUCCESS) {
      aiColor3D diffuse(1, 1, 1);
      source.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
      base = aiColor4D(diffuse.r, diffuse.g, diffuse.b, 1);
    }
    auto mix = [&](float c) { return 1.0f + (c - 1.0f) * metallic; };
    m.diffuse = {base.r, base.g, base.b};
    m.specular = {mix(base.r), mix(base.g), mix(base.b)};
    m.shininess = smooth * smooth;                                 // power 100 at roughness 0, 25 at 0.5
    m.shinStrength = smooth * smooth * (0.25f + 0.75f * metallic); // none at roughness 1
  }

  // The texture-coordinate set of the diffuse texture and its texture
  // transform (glTF's KHR_texture_transform), which is applied to that set's
  // coordinates; other formats' transforms are named in a warning.
  unsigned DiffuseUvSet(const aiMaterial& source, aiTextureType type, const std::string& materialName) {
    int set = 0;
    if (source.Get(AI_MATKEY_UVWSRC(type, 0), set) != AI_SUCCESS || set < 0 || set >= AI_MAX_NUMBER_OF_TEXTURECOORDS) {
      set = 0;
    }
    aiUVTransform transform;
    if (source.Get(AI_MATKEY_UVTRANSFORM(type, 0), transform) == AI_SUCCESS && !IsIdentity(transform)) {
      if (gltf_ && FiniteTransform(transform)) {
        uvTransforms_.back() = GltfUvTransform(transform);
      } else {
        Warn("material \"" + materialName + "\": its texture transform is not applied");
      }
    }
    return static_cast<unsigned>(set);
  }

  static bool IsIdentity(const aiUVTransform& t) {
    return t.mTranslation.x == 0 && t.mTranslation.y == 0 && t.mScaling.x == 1 && t.mScaling.y == 1 && t.mRotation == 0;
  }
  static bool FiniteTransform(const aiUVTransform& t) {
    return std::isfinite(t.mTranslation.x) && std::isfinite(t.mTranslation.y) && std::isfinite(t.mScaling.x) &&
           std::isfinite(t.mScaling.y) && std::isfinite(t.mRotation);
  }

  // The glTF transform as an affine map of the coordinates as Assimp gives
  // them (v flipped: v = 1 - v of the file). Assimp turns the file's
  // offset o, rotation r and scale s into a transform about the image
  // centre: scaling s, rotation -r, and a translation folding in o and the
  // change of origin; that is undone here. In the file's frame
  // uv' = T(o) R(r) S(s) uv with R(r) = [cos r, sin r; -sin r, cos r].
  static UvTransform GltfUvTransform(const aiUVTransform& t) {
    const double sx = t.mScaling.x, sy = t.mScaling.y, r = -static_cast<double>(t.mRotation);
    const double c = std::cos(r), s = std::sin(r);
    const double ox = t.mTranslation.x - 0.5 * sx * (-c + s + 1.0);
    const double oy = 0.5 * sy * (s + c - 1.0) + 1.0 - sy - t.mTranslation.y;
    UvTransform out;
    out.u = {static_cast<float>(c * sx), static_cast<float>(-s * sy), static_cast<float>(s * sy + ox)};
    out.v = {static_cast<float>(s * sx), static_cast<float>(c * sy), static_cast<float>(1.0 - c * sy - oy)};
    return out;
  }

  // A mesh's first-set coordinate with its material's texture transform.
  Point3 FirstSetUv(const aiMesh& m, unsigned set, unsigned v) const {
    Point3 uv = ToPoint(m.mTextureCoords[set][v]);
    if (m.mMaterialIndex >= uvTransforms_.size() || !uvTransforms_[m.mMaterialIndex]) return uv;
    const UvTransform& t = *uvTransforms_[m.mMaterialIndex];
    return {t.u[0] * uv.x + t.u[1] * uv.y + t.u[2], t.v[0] * uv.x + t.v[1] * uv.y + t.v[2], uv.z};
  }

  // The game's bump slot takes a model-space normal map; tangent-space
  // normal maps and height maps would light wrongly there.
  void WarnUnusedMaps(const aiMaterial& source, const std::string& materialName) {
    if (source.GetTextureCount(aiTextureType_NORMALS) > 0) {
      Warn("material \"" + materialName + "\": tangent-space normal map dropped (the game's bump slot is model-space)");
    }
    if (source.GetTextureCount(aiTextureType_HEIGHT) > 0) {
      Warn("material \"" + materialName + "\": height map dropped (the game's bump slot takes model-space normals)");
    }
    const std::pair<aiTextureType, const char*> unused[] = {
        {aiTextureType_SPECULAR, "specular"},
        {aiTextureType_SHININESS, "glossiness"},
        {aiTextureType_AMBIENT, "ambient"},
        {aiTextureType_LIGHTMAP, "light or occlusion"},
        {aiTextureType_METALNESS, "metalness"},
        {aiTextureType_DIFFUSE_ROUGHNESS, "roughness"},
        {aiTextureType_AMBIENT_OCCLUSION, "occlusion"},
        {aiTextureType_DISPLACEMENT, "displacement"},
    };
    for (const auto& [type, what] : unused) {
      if (source.GetTextureCount(type) > 0) {
        Warn("material \"" + materialName + "\": " + what + " map dropped (the model format has no slot for it)");
      }
    }
  }

  // glTF's alpha mode, carried by the texture the material names (see
  // alpha_textures.h).
  void ApplyAlphaMode(const aiMaterial& source, const std::string& materialName, MemoryMaterial& m) {
    aiString modeText;
    if (source.Get(AI_MATKEY_GLTF_ALPHAMODE, modeText) != AI_SUCCESS) return;
    const std::string text = FromAiString(modeText);
    AlphaUse use;
    use.mode = text == "MASK" ? AlphaMode::Mask : text == "BLEND" ? AlphaMode::Blend : AlphaMode::Opaque;
    aiColor4D base(1, 1, 1, 1);
    if (use.mode != AlphaMode::Opaque && source.Get(AI_MATKEY_BASE_COLOR, base) == AI_SUCCESS) use.factor = base.a;
    if (use.mode == AlphaMode::Mask) source.Get(AI_MATKEY_GLTF_ALPHACUTOFF, use.cutoff);
    aiString path;
    if ((source.GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS &&
         source.GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS) ||
        path.length == 0) {
      if (std::optional<AlphaTexture> made = UntexturedAlpha(stem_ + "_" + SafeFileName(materialName), use)) {
        m.SetMap(kMapDiffuse, &scene_.AddBitmap(UseAlphaTexture(std::move(*made))));
      }
      return;
    }
    // Materials sharing a texture and a use share the outcome: the image is
    // read and decoded once.
    const std::string key =
        FromAiString(path) + Format("|%d|%a|%a", static_cast<int>(use.mode), static_cast<double>(use.cutoff),
                                    static_cast<double>(use.factor));
    auto [known, fresh] = alphaOutcomes_.try_emplace(key);
    AlphaOutcome& outcome = known->second;
    if (fresh) {
      AlphaTexture made;
      std::vector<std::uint8_t> bytes;
      const std::string sourceName = SafeFileName(base::FileNamePart(TextureName(FromAiString(path))));
      outcome.result = TextureBytes(FromAiString(path), bytes) ? TextureForAlphaMode(bytes, sourceName, use, made)
                                                               : AlphaResult::Unreadable;
      if (outcome.result == AlphaResult::Rewritten) outcome.name = UseAlphaTexture(std::move(made));
    }
    if (outcome.result == AlphaResult::Rewritten) {
      m.SetMap(kMapDiffuse, &scene_.AddBitmap(outcome.name));
    } else if (outcome.result == AlphaResult::Unreadable && use.mode != AlphaMode::Opaque) {
      Warn("material \"" + materialName + "\": its texture cannot be read, so its alpha mode " + text +
           " is not applied (the game blends by the texture's own alpha)");
    }
  }

  // The bytes of a texture the file names: an embedded image (uncompressed
  // ones as a TGA) or the file beside the input.
  bool TextureBytes(const std::string& path, std::vector<std::uint8_t>& bytes) const {
    if (const aiTexture* texture = ai_.GetEmbeddedTexture(path.c_str()); texture) {
      if (!texture->pcData) return false;
      if (texture->mHeight == 0) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(texture->pcData);
        bytes.assign(data, data + texture->mWidth);
      } else if (std::uint64_t{texture->mWidth} * texture->mHeight <= kMaxEmbeddedTexels && texture->mWidth <= 0xFFFF &&
                 texture->mHeight <= 0xFFFF) {
        bytes = TgaBytes(*texture);
      }
      return !bytes.empty();
    }
    const std::string file = ResolveExternal(path);
    return !file.empty() && base::ReadFileBytes(file, bytes, kMaxTextureFileBytes);
  }

  // Keeps `made` to be written like an embedded image and returns the name
  // it is written under: equal images share one file; another image of the
  // same name gets a number.
  std::string UseAlphaTexture(AlphaTexture made) {
    std::string name = made.name;
    for (int n = 2;; ++n) {
      auto same = std::find_if(result_.embeddedTextures.begin(), result_.embeddedTextures.end(),
                               [&](const EmbeddedTexture& e) { return e.name == name; });
      if (same == result_.embeddedTextures.end()) break;
      if (same->bytes == made.bytes) return name;
      const std::size_t dot = made.name.rfind('.');
      name = made.name.substr(0, dot) + "_" + std::to_string(n) + made.name.substr(dot);
    }
    KeepBytes(name, std::move(made.bytes));
    return name;
  }

  // An external texture's file beside the input: the path as given, then
  // its file name alone; "" when neither exists.
  std::string ResolveExternal(std::string path) const {
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code ec;
    for (const std::filesystem::path& candidate :
         {std::filesystem::path(folder_) / path, std::filesystem::path(folder_) / base::FileNamePart(path)}) {
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
  }

  // The file name a material refers to: an embedded image's written name,
  // or the path as given.
  std::string TextureName(const std::string& path) {
    auto [texture, index] = ai_.GetEmbeddedTextureAndIndex(path.c_str());
    if (!texture || index < 0) return ExternalTextureName(path);
    auto known = embeddedNames_.find(index);
    if (known != embeddedNames_.end()) return known->second;
    std::string hint(texture->achFormatHint, strnlen(texture->achFormatHint, sizeof texture->achFormatHint));
    const bool compressed = texture->mHeight == 0;
    std::string extension = compressed ? SafeFileName(hint.empty() ? std::string("bin") : hint) : "tga";
    std::string name = texture->mFilename.length > 0 ? base::FileNamePart(FromAiString(texture->mFilename)) : "";
    name = name.empty() ? stem_ + "_texture" + std::to_string(index) + "." + extension : SafeFileName(name);
    if (name.find('.') == std::string::npos) name += "." + extension;
    // Two images of one name would overwrite each other.
    for (int n = 2; std::any_of(result_.embeddedTextures.begin(), result_.embeddedTextures.end(),
                                [&](const EmbeddedTexture& e) { return e.name == name; });
         ++n) {
      std::size_t dot = name.rfind('.');
      name = name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
    }
    embeddedNames_[index] = name;
    KeepEmbedded(*texture, name);
    return name;
  }

  std::string ExternalTextureName(const std::string& path) {
    const std::string name = base::FileNamePart(path);
    if (std::none_of(result_.externalTextures.begin(), result_.externalTextures.end(),
                     [&](const ExternalTexture& t) { return t.name == name; })) {
      result_.externalTextures.push_back({name, ResolveExternal(path)});
      if (!GameLoadsImage(name)) Warn("texture " + name + ": the game loads PNG, JPEG, BMP, TGA and DDS images only");
    }
    return path;
  }

  void KeepEmbedded(const aiTexture& texture, const std::string& name) {
    EmbeddedTexture out{name, {}};
    if (texture.mHeight == 0) {
      if (texture.pcData) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(texture.pcData);
        out.bytes.assign(bytes, bytes + texture.mWidth);
      }
    } else if (std::uint64_t{texture.mWidth} * texture.mHeight <= kMaxEmbeddedTexels && texture.mWidth <= 0xFFFF &&
               texture.mHeight <= 0xFFFF && texture.pcData) {
      out.bytes = TgaBytes(texture);
    }
    if (out.bytes.empty()) {
      Warn("embedded texture " + name + " is empty or too large and is not written");
      return;
    }
    if (!GameLoadsImage(name)) Warn("texture " + name + ": the game loads PNG, JPEG, BMP, TGA and DDS images only");
    KeepBytes(name, std::move(out.bytes));
  }

  // An image to be written next to the output: now when the caller gave a
  // folder, else by the caller (WriteEmbeddedTextures).
  void KeepBytes(const std::string& name, std::vector<std::uint8_t> bytes) {
    result_.embeddedTextures.push_back({name, std::move(bytes)});
    if (options_.textureDirectory.empty()) return;
    std::string path = (std::filesystem::path(options_.textureDirectory) / name).string();
    if (formats::WriteFileAtomic(path, result_.embeddedTextures.back().bytes)) {
      result_.writtenTextures.push_back(path);
    } else {
      Warn("embedded texture " + name + " could not be written");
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
    if (!FiniteMatrix(source.mTransformation)) Refuse(name, "transform");
    if (source.mNumMeshes > 0) {
      MakeMesh(source, node);
    } else if (auto light = lights_.find(name); light != lights_.end()) {
      MakeLight(*light->second, node);
    } else if (cameras_.count(name)) {
      node.object = MemoryObject::MakeOther(0x20, {0x1001, 0});
    } else {
      node.object = MemoryObject::MakeHelper(kDummyClassId);
      node.objectOffset = helperOffset_;
    }
    return node;
  }

  // The game's light multiplier. glTF gives candela (point and spot) and lux
  // (directional), folded into the colour by Assimp: a point light of 54.35
  // cd, what a 1000 W lamp of the usual authoring tools becomes, is 1; lux
  // are taken as they are. Other formats give a plain multiplier already.
  float LightMultiplier(const aiLight& light, Color& color) const {
    float intensity = std::max({color.r, color.g, color.b});
    if (!std::isfinite(intensity) || intensity <= 0.0f) {
      color = {1, 1, 1};
      return std::isfinite(intensity) ? 0.0f : 1.0f;
    }
    color = {color.r / intensity, color.g / intensity, color.b / intensity};
    if (gltf_ && light.mType != aiLightSource_DIRECTIONAL) intensity /= 54.35f;
    return intensity;
  }

  void MakeLight(const aiLight& light, MemoryNode& node) {
    int type = kOmniLight;
    if (light.mType == aiLightSource_SPOT) type = kFreeSpotLight;
    if (light.mType == aiLightSource_DIRECTIONAL) type = kDirectionalLight;
    if (light.mType == aiLightSource_AREA || light.mType == aiLightSource_AMBIENT ||
        light.mType == aiLightSource_UNDEFINED) {
      const char* kind = light.mType == aiLightSource_AREA      ? "an area light"
                         : light.mType == aiLightSource_AMBIENT ? "an ambient light"
                                                                : "a light of unknown type";
      Warn("light \"" + node.GetName() + "\" is " + kind + ", which the game lacks; exported as an omni light");
    }
    Color color = ToColor(light.mColorDiffuse);
    float intensity = LightMultiplier(light, color);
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
      anyUV |= m->HasTextureCoords(UvSet(*m));
      anyUV2 |= m->HasTextureCoords(SecondUvSet(*m));
      anyColor |= m->HasVertexColors(0);
      allNormals &= m->HasNormals();
      if (!FiniteMesh(*m, source)) return;
    }
    TriMesh mesh;
    std::vector<Mtl*> slots;
    for (const aiMesh* m : meshes) {
      Mtl* material = m->mMaterialIndex < materials_.size() ? materials_[m->mMaterialIndex] : nullptr;
      auto slotIt = std::find(slots.begin(), slots.end(), material);
      std::uint16_t slot = static_cast<std::uint16_t>(slotIt - slots.begin());
      if (slotIt == slots.end()) slots.push_back(material);
      const std::uint32_t base = static_cast<std::uint32_t>(mesh.verts.size());
      const unsigned uv = UvSet(*m), uv2 = SecondUvSet(*m);
      for (unsigned v = 0; v < m->mNumVertices; ++v) {
        mesh.verts.push_back(ToPoint(m->mVertices[v]));
        if (allNormals) mesh.specifiedNormals.push_back(Normalize(ToPoint(m->mNormals[v])));
        if (anyUV) mesh.maps[1].verts.push_back(m->HasTextureCoords(uv) ? FirstSetUv(*m, uv, v) : Point3{});
        if (anyUV2) {
          mesh.maps[2].verts.push_back(m->HasTextureCoords(uv2) ? ToPoint(m->mTextureCoords[uv2][v]) : Point3{});
        }
      }
      for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) {
          if (face.mNumIndices == 1 || face.mNumIndices == 2) ++droppedPrimitives_;
          continue;
        }
        if (face.mIndices[0] >= m->mNumVertices || face.mIndices[1] >= m->mNumVertices ||
            face.mIndices[2] >= m->mNumVertices) {
          continue;
        }
        TriFace tri;
        tri.v = {base + face.mIndices[0], base + face.mIndices[1], base + face.mIndices[2]};
        tri.setMatID(slot);
        mesh.faces.push_back(tri);
        for (int channel = 1; channel <= TriMesh::kMaxMapChannel; ++channel) {
          if (!mesh.maps[static_cast<std::size_t>(channel)].verts.empty()) {
            mesh.maps[static_cast<std::size_t>(channel)].faces.push_back({tri.v});
          }
        }
        if (anyColor) AddCornerColours(*m, face, mesh.maps[0]);
      }
    }
    for (auto& map : mesh.maps) map.supported = !map.verts.empty();
    std::vector<std::uint32_t> groups = allNormals ? DeriveSmoothingGroups(mesh, mesh.specifiedNormals)
                                                   : AngleSmoothingGroups(mesh, kSmoothingAngleDegrees);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) mesh.faces[f].smGroup = groups[f];
    node.object = MemoryObject::MakeMesh(std::move(mesh));
    if (slots.size() == 1) {
      node.material = slots[0];
    } else if (slots.size() > 1) {
      node.material = &scene_.AddMultiMaterial(node.GetName() + " Multi", slots);
    }
  }

  // Vertex colours are one map vertex per face corner, as the exporter
  // stores them.
  static void AddCornerColours(const aiMesh& m, const aiFace& face, MapChannel& channel) {
    const auto first = static_cast<std::uint32_t>(channel.verts.size());
    for (unsigned k = 0; k < 3; ++k) {
      aiColor4D c = m.HasVertexColors(0) ? m.mColors[0][face.mIndices[k]] : aiColor4D(1, 1, 1, 1);
      channel.verts.push_back({c.r, c.g, c.b});
    }
    channel.faces.push_back({{first, first + 1, first + 2}});
  }

  // The texture-coordinate set the mesh's diffuse texture uses, and the
  // other one kept as the second set.
  unsigned UvSet(const aiMesh& m) const { return m.mMaterialIndex < uvSets_.size() ? uvSets_[m.mMaterialIndex] : 0; }
  unsigned SecondUvSet(const aiMesh& m) const { return UvSet(m) == 0 ? 1 : 0; }

  bool FiniteMesh(const aiMesh& m, const aiNode& node) {
    const std::string name = FromAiString(node.mName);
    for (unsigned v = 0; v < m.mNumVertices; ++v) {
      if (!Finite(m.mVertices[v])) {
        Refuse(name, "vertex position");
        return false;
      }
      if (m.mNormals && !Finite(m.mNormals[v])) {
        Refuse(name, "normal");
        return false;
      }
      for (unsigned set = 0; set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
        if (m.mTextureCoords[set] && !Finite(m.mTextureCoords[set][v])) {
          Refuse(name, "texture coordinate");
          return false;
        }
      }
    }
    return true;
  }

  const aiScene& ai_;
  std::string stem_;
  std::string folder_;
  const LoadOptions& options_;
  LoadResult& result_;
  MemoryScene& scene_;
  bool fbx_;
  bool gltf_ = false;
  Matrix3 frame_;
  Matrix3 helperOffset_;
  std::vector<unsigned> uvSets_; // per material
  // Per material: the diffuse texture's transform, when it has one.
  std::vector<std::optional<UvTransform>> uvTransforms_;
  std::size_t droppedPrimitives_ = 0;
  std::string error_;
  std::map<std::string, const aiLight*> lights_;
  std::set<std::string> cameras_;
  std::vector<Mtl*> materials_;
  std::map<int, std::string> embeddedNames_;
  struct AlphaOutcome {
    AlphaResult result = AlphaResult::Unchanged;
    std::string name; // the texture written, when Rewritten
  };
  std::map<std::string, AlphaOutcome> alphaOutcomes_; // by texture path and use
  std::vector<NodeLink> links_;                       // every node made, in walk order
};

// A scene without meshes (lights and helpers only) is flagged incomplete by
// Assimp; it is still a scene.
LoadResult Convert(const aiScene* ai, Assimp::Importer& importer, const DeadlineHandler& deadline,
                   const std::string& stem, const std::string& folder, bool fbx, const LoadOptions& options) {
  LoadResult result;
  if (deadline.Expired()) {
    result.error = Format("the import took longer than %g seconds and was cancelled", options.deadlineSeconds);
    return result;
  }
  if (!ai || !ai->mRootNode) {
    const char* message = importer.GetErrorString();
    result.error = message && *message ? message : "the file holds no scene";
    return result;
  }
  result.scene = std::make_unique<MemoryScene>();
  Builder builder(*ai, stem, folder, fbx, options, result);
  if (!builder.Build()) result.scene.reset();
  return result;
}

struct PointKey {
  std::uint32_t x, y, z;
  friend auto operator<=>(const PointKey&, const PointKey&) = default;
};

std::uint32_t Bits(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }
PointKey KeyOf(Point3 p) { return {Bits(p.x), Bits(p.y), Bits(p.z)}; }

std::size_t FindRoot(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Vertices numbered by equal position (and, when normals are given, equal
// position and normal), -0 equal to +0: one sort of the vertices.
struct VertexGroups {
  std::vector<std::uint32_t> position; // per vertex
  std::vector<std::uint32_t> pair;     // per vertex, with normals
  std::size_t positionCount = 0;
  std::size_t pairCount = 0;
};

VertexGroups GroupVertices(const TriMesh& mesh, const std::vector<Point3>* normals) {
  struct Entry {
    PointKey position, normal;
    std::uint32_t vertex;
  };
  const std::size_t count = mesh.verts.size();
  std::vector<Entry> entries(count);
  for (std::size_t v = 0; v < count; ++v) {
    entries[v] = {KeyOf(mesh.verts[v]), normals ? KeyOf((*normals)[v]) : PointKey{}, static_cast<std::uint32_t>(v)};
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.position != b.position) return a.position < b.position;
    return a.normal < b.normal;
  });
  VertexGroups groups;
  groups.position.resize(count);
  if (normals) groups.pair.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool newPosition = i == 0 || entries[i].position != entries[i - 1].position;
    if (newPosition) ++groups.positionCount;
    if (newPosition || entries[i].normal != entries[i - 1].normal) ++groups.pairCount;
    groups.position[entries[i].vertex] = static_cast<std::uint32_t>(groups.positionCount - 1);
    if (normals) groups.pair[entries[i].vertex] = static_cast<std::uint32_t>(groups.pairCount - 1);
  }
  return groups;
}

// The corners (3f + c) at each position group, in face order: corners of
// group g are corners[start[g]] .. corners[start[g + 1] - 1].
struct CornersAt {
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> corners;
};

CornersAt CornersByPosition(const TriMesh& mesh, const VertexGroups& groups) {
  CornersAt at;
  at.start.assign(groups.positionCount + 1, 0);
  for (const TriFace& face : mesh.faces) {
    for (std::uint32_t v : face.v) {
      if (v < mesh.verts.size()) ++at.start[groups.position[v] + 1];
    }
  }
  for (std::size_t g = 0; g < groups.positionCount; ++g) at.start[g + 1] += at.start[g];
  at.corners.resize(at.start.back());
  std::vector<std::uint32_t> next(at.start.begin(), at.start.end() - 1);
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t v = mesh.faces[f].v[c];
      if (v < mesh.verts.size()) at.corners[next[groups.position[v]]++] = static_cast<std::uint32_t>(3 * f + c);
    }
  }
  return at;
}

// Smoothing bits for faces joined into regions (`parent`, a union-find
// forest): regions meeting at a position never share a bit. A position
// where very many regions meet is not considered (a hostile file would make
// this quadratic).
std::vector<std::uint32_t> ColourRegions(const TriMesh& mesh, std::vector<std::size_t>& parent,
                                         const CornersAt& cornersAt) {
  const std::size_t faceCount = mesh.faces.size();
  // Regions are numbered in the order of their first face.
  std::vector<std::uint32_t> region(faceCount), regionOfRoot(faceCount, kNone);
  std::uint32_t regionCount = 0;
  for (std::size_t f = 0; f < faceCount; ++f) {
    std::uint32_t& number = regionOfRoot[FindRoot(parent, f)];
    if (number == kNone) number = regionCount++;
    region[f] = number;
  }
  // Regions meeting at a position are neighbours; a region's bit only has to
  // avoid those of the neighbours numbered before it.
  std::vector<std::uint64_t> earlier; // (region << 32) | earlier neighbour
  std::vector<std::uint32_t> list;
  for (std::size_t g = 0; g + 1 < cornersAt.start.size(); ++g) {
    list.clear();
    for (std::uint32_t i = cornersAt.start[g]; i < cornersAt.start[g + 1]; ++i) {
      const std::uint32_t r = region[cornersAt.corners[i] / 3];
      if (list.size() <= kMaxSmoothedFacesPerPosition && std::find(list.begin(), list.end(), r) == list.end()) {
        list.push_back(r);
      }
    }
    if (list.size() > kMaxSmoothedFacesPerPosition) continue;
    for (std::uint32_t a : list) {
      for (std::uint32_t b : list) {
        if (b < a) earlier.push_back(std::uint64_t{a} << 32 | b);
      }
    }
  }
  std::sort(earlier.begin(), earlier.end());
  std::vector<std::uint32_t> bits(regionCount, 0);
  std::size_t e = 0;
  for (std::uint32_t r = 0; r < regionCount; ++r) {
    std::uint32_t used = 0;
    for (; e < earlier.size() && (earlier[e] >> 32) == r; ++e) used |= bits[static_cast<std::uint32_t>(earlier[e])];
    bits[r] = used == 0xFFFFFFFFu ? (1u << (r % 32)) : (~used & (used + 1));
  }
  std::vector<std::uint32_t> groups(faceCount);
  for (std::size_t f = 0; f < faceCount; ++f) groups[f] = bits[region[f]];
  return groups;
}

// Joins the scene's vertices when a mesh needs it (the joining step costs
// more than the rest of an indexed glTF import); the scene, or null when the
// step failed or was cancelled.
const aiScene* JoinWhereNeeded(Assimp::Importer& importer, const aiScene* ai) {
  if (!ai) return ai;
  for (unsigned i = 0; i < ai->mNumMeshes; ++i) {
    if (ai->mMeshes[i] && NeedsJoining(*ai->mMeshes[i])) {
      return importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
    }
  }
  return ai;
}

} // namespace

std::vector<std::uint32_t> AngleSmoothingGroups(const TriMesh& mesh, float maxAngleDegrees) {
  const std::size_t faceCount = mesh.faces.size();
  std::vector<Point3> normals(faceCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const auto& v = mesh.faces[f].v;
    if (v[0] >= mesh.verts.size() || v[1] >= mesh.verts.size() || v[2] >= mesh.verts.size()) continue;
    Point3 n = Cross(mesh.verts[v[1]] - mesh.verts[v[0]], mesh.verts[v[2]] - mesh.verts[v[0]]);
    float length = Length(n);
    if (length > 0.0f && std::isfinite(length)) normals[f] = n * (1.0f / length);
  }
  // Faces meeting at a position with normals closer than the angle are one
  // smooth region.
  const CornersAt cornersAt = CornersByPosition(mesh, GroupVertices(mesh, nullptr));
  const float cosLimit = std::cos(maxAngleDegrees * 3.14159265f / 180.0f);
  std::vector<std::size_t> parent(faceCount);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::vector<std::size_t> list;
  for (std::size_t g = 0; g + 1 < cornersAt.start.size(); ++g) {
    list.clear();
    for (std::uint32_t i = cornersAt.start[g]; i < cornersAt.start[g + 1]; ++i) {
      const std::size_t f = cornersAt.corners[i] / 3;
      if (list.size() <= kMaxSmoothedFacesPerPosition && (list.empty() || list.back() != f)) list.push_back(f);
    }
    if (list.size() > kMaxSmoothedFacesPerPosition) continue;
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        if (Dot(normals[list[i]], normals[list[j]]) >= cosLimit) {
          parent[FindRoot(parent, list[i])] = FindRoot(parent, list[j]);
        }
      }
    }
  }
  return ColourRegions(mesh, parent, cornersAt);
}

std::vector<std::uint32_t> DeriveSmoothingGroups(const TriMesh& mesh, const std::vector<Point3>& normals) {
  const std::size_t faceCount = mesh.faces.size();
  if (normals.size() != mesh.verts.size()) return std::vector<std::uint32_t>(faceCount, 1);
  // Faces sharing a corner of equal position and normal are one region.
  const VertexGroups groups = GroupVertices(mesh, &normals);
  std::vector<std::size_t> parent(faceCount);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::vector<std::uint32_t> firstFace(groups.pairCount, kNone);
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (std::uint32_t v : mesh.faces[f].v) {
      if (v >= mesh.verts.size()) continue;
      std::uint32_t& first = firstFace[groups.pair[v]];
      if (first == kNone) {
        first = static_cast<std::uint32_t>(f);
      } else {
        parent[FindRoot(parent, f)] = FindRoot(parent, first);
      }
    }
  }
  return ColourRegions(mesh, parent, CornersByPosition(mesh, groups));
}

bool NeedsJoining(const aiMesh& m) {
  if (m.HasBones() || m.mNumAnimMeshes > 0) return true;
  const unsigned count = m.mNumVertices;
  // How often each vertex is used, up to 2.
  std::vector<std::uint8_t> uses(count, 0);
  for (unsigned f = 0; f < m.mNumFaces; ++f) {
    const aiFace& face = m.mFaces[f];
    for (unsigned k = 0; k < face.mNumIndices; ++k) {
      if (!face.mIndices || face.mIndices[k] >= count) return true;
      std::uint8_t& n = uses[face.mIndices[k]];
      n = static_cast<std::uint8_t>(std::min(n + 1, 2));
    }
  }
  if (std::find(uses.begin(), uses.end(), 0) != uses.end()) return true;
  // A mesh that arrives unindexed (no vertex used twice) is joined at once.
  if (m.mNumFaces > 1 && std::find(uses.begin(), uses.end(), 2) == uses.end()) return true;
  auto close = [](const aiVector3D& a, const aiVector3D& b) { return !((a - b).SquareLength() > 1e-9f); };
  auto sameAttributes = [&](unsigned a, unsigned b) {
    if (m.mNormals && !close(m.mNormals[a], m.mNormals[b])) return false;
    if (m.mTangents && !close(m.mTangents[a], m.mTangents[b])) return false;
    if (m.mBitangents && !close(m.mBitangents[a], m.mBitangents[b])) return false;
    for (unsigned set = 0; set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
      if (m.mTextureCoords[set] && !close(m.mTextureCoords[set][a], m.mTextureCoords[set][b])) return false;
    }
    for (unsigned set = 0; set < AI_MAX_NUMBER_OF_COLOR_SETS; ++set) {
      if (!m.mColors[set]) continue;
      const aiColor4D d = m.mColors[set][a] - m.mColors[set][b];
      if (d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a > 1e-9f) return false;
    }
    return true;
  };
  struct Entry {
    PointKey position;
    unsigned vertex;
  };
  std::vector<Entry> entries(count);
  for (unsigned v = 0; v < count; ++v) entries[v] = {KeyOf(ToPoint(m.mVertices[v])), v};
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.position < b.position; });
  for (std::size_t begin = 0, end = 0; begin < count; begin = end) {
    end = begin + 1;
    while (end < count && entries[end].position == entries[begin].position) ++end;
    if (end - begin > kMaxSmoothedFacesPerPosition) return true;
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < end; ++j) {
        if (sameAttributes(entries[i].vertex, entries[j].vertex)) return true;
      }
    }
  }
  return false;
}

void ApplySidecar(const Sidecar& sidecar, MemoryScene& scene, std::vector<std::string>& warnings, bool lightMapShells) {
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
  if (lightMapShells) ApplySidecarLightMaps(sidecar, scene, warnings);
}

bool CheckGlbLayout(std::span<const std::uint8_t> bytes, std::string& reason) {
  auto u32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
  };
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "glTF", 4) != 0) return true;
  if (bytes.size() < 12) {
    reason = "the binary glTF is truncated: its header is incomplete";
    return false;
  }
  const std::uint64_t declared = u32(8);
  if (declared > bytes.size()) {
    reason = Format("the binary glTF is truncated: its header gives %llu bytes, the file has %zu",
                    static_cast<unsigned long long>(declared), bytes.size());
    return false;
  }
  std::uint64_t at = 12;
  while (at < declared) {
    if (at + 8 > declared) {
      reason = "the binary glTF ends inside a chunk header";
      return false;
    }
    const std::uint64_t length = u32(static_cast<std::size_t>(at));
    if (at + 8 + length > declared) {
      reason = Format("a chunk of the binary glTF claims %llu bytes past the end of the file",
                      static_cast<unsigned long long>(at + 8 + length - declared));
      return false;
    }
    at += 8 + length;
  }
  return true;
}

bool WriteEmbeddedTextures(const LoadResult& result, const std::string& directory, bool overwrite,
                           std::vector<std::string>& written, std::vector<std::string>& warnings, std::string& error) {
  for (const EmbeddedTexture& texture : result.embeddedTextures) {
    const std::string path = (std::filesystem::path(directory) / texture.name).string();
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(path, ec)) {
      warnings.push_back("texture " + path + " exists and is kept (--overwrite-textures replaces it)");
      continue;
    }
    if (!formats::WriteFileAtomic(path, texture.bytes)) {
      error = "cannot write texture " + path + ": " + std::strerror(errno);
      return false;
    }
    written.push_back(path);
  }
  return true;
}

namespace {

// Reads a binary glTF whole to check its chunks; other files are left to
// Assimp. False with a reason for a file that must not be imported.
bool PrecheckInput(const std::string& path, std::string& reason) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return true; // Assimp names the problem
  if (size == 0) {
    reason = "the file is empty";
    return false;
  }
  if (size > kMaxInputBytes) {
    reason = Format("the file is larger than %llu MB", static_cast<unsigned long long>(kMaxInputBytes >> 20));
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  if (in.gcount() != 4 || std::memcmp(magic, "glTF", 4) != 0) return true;
  std::vector<std::uint8_t> bytes;
  if (!base::ReadFileBytes(path, bytes, static_cast<std::size_t>(kMaxInputBytes))) return true;
  return CheckGlbLayout(bytes, reason);
}

} // namespace

LoadResult LoadScene(const std::string& path, const LoadOptions& options) {
  std::string reason;
  if (!PrecheckInput(path, reason)) return {nullptr, reason, false, 0, {}, {}, {}, {}};
  Assimp::Importer importer;
  Configure(importer);
  DeadlineHandler deadline(options);
  importer.SetProgressHandler(&deadline);
  const aiScene* ai = JoinWhereNeeded(importer, importer.ReadFile(path, kImportFlags));
  importer.SetProgressHandler(nullptr);
  std::filesystem::path file(path);
  std::string extension = file.extension().string();
  bool fbx = base::EqualsNoCase(extension, ".fbx");
  LoadResult result = Convert(ai, importer, deadline, SafeFileName(file.stem().string()),
                              file.has_parent_path() ? file.parent_path().string() : ".", fbx, options);
  if (!result.scene || !options.useSidecar) return result;
  Sidecar sidecar;
  std::string error;
  if (!LoadSidecar(path, sidecar, error)) {
    result.scene.reset();
    result.error = error;
    return result;
  }
  result.warnings.insert(result.warnings.end(), sidecar.warnings.begin(), sidecar.warnings.end());
  ApplySidecar(sidecar, *result.scene, result.warnings, options.lightMapShells);
  return result;
}

LoadResult LoadSceneFromMemory(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                               const LoadOptions& options) {
  if (bytes.empty()) return {nullptr, "the file is empty", false, 0, {}, {}, {}, {}};
  std::string reason;
  if (!CheckGlbLayout(bytes, reason)) return {nullptr, reason, false, 0, {}, {}, {}, {}};
  Assimp::Importer importer;
  Configure(importer);
  DeadlineHandler deadline(options);
  importer.SetProgressHandler(&deadline);
  const aiScene* ai = JoinWhereNeeded(
      importer, importer.ReadFileFromMemory(bytes.data(), bytes.size(), kImportFlags, formatHint.c_str()));
  importer.SetProgressHandler(nullptr);
  return Convert(ai, importer, deadline, "embedded", ".", base::EqualsNoCase(formatHint, "fbx"), options);
}

bool ProbeImport(const std::string& path, const LoadOptions& options) {
  std::string reason;
  if (!PrecheckInput(path, reason)) return false;
  Assimp::Importer importer;
  Configure(importer);
  DeadlineHandler deadline(options);
  importer.SetProgressHandler(&deadline);
  const bool read = JoinWhereNeeded(importer, importer.ReadFile(path, kImportFlags)) != nullptr;
  importer.SetProgressHandler(nullptr);
  return read;
}

bool ProbeImportFromMemory(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                           const LoadOptions& options) {
  std::string reason;
  if (bytes.empty() || !CheckGlbLayout(bytes, reason)) return false;
  Assimp::Importer importer;
  Configure(importer);
  DeadlineHandler deadline(options);
  importer.SetProgressHandler(&deadline);
  const bool read = JoinWhereNeeded(importer, importer.ReadFileFromMemory(bytes.data(), bytes.size(), kImportFlags,
                                                                          formatHint.c_str())) != nullptr;
  importer.SetProgressHandler(nullptr);
  return read;
}

} // namespace exporters::assimp_host
