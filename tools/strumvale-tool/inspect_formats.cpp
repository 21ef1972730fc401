// `strumvale-tool inspect FILE [--full]` for the binary asset formats (.tmd,
// .tsn, .tsm, .tsa, .tam): the parsed file as JSON. Per-vertex and
// per-sample arrays are summarised as counts unless --full is given.
//
// Each document ends with "loaded": the view of the file as the game builds
// it. For .tmd and .tam files that is the in-memory model (materials with
// their render modes and images, subsets, render buckets, vertex count after
// vertex building, bounding box), loaded with the recording device; for the
// other formats it is null until their loaders exist. The records above it
// are the file.

#include "command.h"
#include "json_output.h"

#include "base/path.h"
#include "formats/tam.h"
#include "formats/tmd.h"
#include "formats/tsa.h"
#include "formats/tsm.h"
#include "formats/tsn.h"
#include "model/model.h"
#include "model/model_resources.h"
#include "model/morph_model.h"
#include "platform/file_system.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "scene/scene_geometry.h"
#include "scene/stage.h"
#include "settings/settings.h"

#include <cstdio>
#include <filesystem>

namespace tool {
namespace {

// Each record type becomes a short JSON array of its members in declaration order; a packed normal
// becomes its latitude and longitude pair.
Json ToJson(const formats::Vec3f& v) { return Json::array({v.x, v.y, v.z}); }
Json ToJson(const formats::Vec2f& v) { return Json::array({v.u, v.v}); }
Json ToJson(const formats::Color16& c) { return Json::array({c.r, c.g, c.b}); }
Json ToJson(const formats::Color3f& c) { return Json::array({c.r, c.g, c.b}); }
Json ToJson(const formats::PackedNormal& n) { return Json::array({n.latitude, n.longitude}); }
// Absent user text becomes null, which keeps it distinct from user text that is present but empty.
Json ToJson(const formats::UserText& t) { return t.hasUserText ? Json(t.text) : Json(nullptr); }
// Each element is pushed as it is, so T must be convertible to Json without a ToJson overload.
template <class T, std::size_t N>
Json ToJson(const std::array<T, N>& values) {
  Json out = Json::array();
  for (const T& v : values) out.push_back(v);
  return out;
}
template <class T>
Json ListJson(const std::vector<T>& values) {
  Json out = Json::array();
  for (const T& v : values) {
    // Numbers go in directly; any other element type needs a matching ToJson overload, or the
    // template fails to compile.
    if constexpr (std::is_arithmetic_v<T>) {
      out.push_back(v);
    } else {
      out.push_back(ToJson(v));
    }
  }
  return out;
}

// Bones merge these four keys into their own object with update, so the names must not collide
// with "name" or "parent".
Json TransformJson(const formats::TransformRecord& t) {
  return {{"translation", ToJson(t.translation)},
          {"axisX", ToJson(t.axisX)},
          {"axisY", ToJson(t.axisY)},
          {"axisZ", ToJson(t.axisZ)}};
}

Json TexturesJson(const std::vector<formats::TextureEntry>& textures) {
  Json out = Json::array();
  for (const auto& t : textures) out.push_back({{"index", t.index}, {"name", t.name}});
  return out;
}

// The scroll and frame fields are written only when their flags are set, so readers must test
// hasScroll and hasFrames first.
Json LayerJson(const formats::LayerAnimation& layer) {
  Json out = {{"hasScroll", layer.hasScroll}};
  if (layer.hasScroll) out["scroll"] = Json::array({layer.scrollU, layer.scrollV});
  out["hasFrames"] = layer.hasFrames;
  if (layer.hasFrames) {
    out["frames"] = Json::array({layer.framesH, layer.framesV});
    out["frameTime"] = layer.frameTime;
  }
  return out;
}

Json MaterialsJson(const std::vector<formats::MaterialRecord>& materials) {
  // Index s of this table names texture slot s; its seven entries must cover every slot up to
  // formats::kTextureSlotCount, which the loop below indexes.
  static const char* kSlotNames[] = {"diffuse", "opacity", "reflection", "selfIllum", "bump", "refraction", "filter"};
  Json out = Json::array();
  for (const auto& m : materials) {
    const auto& p = m.properties;
    Json props = {
        {"collideable", p.collideable}, {"visible", p.visible}, {"dataId", p.dataId}, {"hasColorKey", p.hasColorKey}};
    if (p.hasColorKey) props["colorKey"] = ToJson(p.colorKey);
    props["layer1"] = LayerJson(p.layers[0]);
    props["layer2"] = LayerJson(p.layers[1]);
    props["renderLast"] = p.renderLast;
    props["renderFirst"] = p.renderFirst;
    Json slots = Json::object();
    for (int s = 0; s < formats::kTextureSlotCount; ++s) slots[kSlotNames[s]] = m.textureSlots[s];
    out.push_back({{"name", m.name},
                   {"index", m.index},
                   {"twoSided", m.twoSided},
                   {"properties", props},
                   {"diffuse", ToJson(m.diffuse)},
                   {"ambient", ToJson(m.ambient)},
                   {"specular", ToJson(m.specular)},
                   {"selfIllumColor", ToJson(m.selfIllumColor)},
                   {"shininess", m.shininess},
                   {"shininessStrength", m.shininessStrength},
                   {"textureSlots", slots}});
  }
  return out;
}

// Counts are always written; scene adds hasUV2 and the light-map materials, and full adds the raw
// arrays. For example, a non-full mesh without UVs still gets uvCount and hasUV but no cornerUV.
Json MeshJson(const formats::MeshRecord& mesh, bool scene, bool full) {
  Json out = {{"pivot", ToJson(mesh.pivot)}};
  if (scene) out["hasUV2"] = mesh.hasUV2;
  out["cornerCount"] = mesh.CornerCount();
  out["vertexCount"] = mesh.vertices.size();
  out["hasUV"] = mesh.hasUV;
  out["uvCount"] = mesh.uvs.size();
  out["hasNormals"] = mesh.hasNormals;
  out["normalCount"] = mesh.normals.size();
  out["colorCount"] = mesh.colors.size();
  out["faceCount"] = mesh.faceCount;
  Json groups = Json::array();
  for (const auto& g : mesh.groups) {
    Json group = {{"material", g.material}};
    // A light-map material exists only on scene meshes that carry a second UV set.
    if (scene && mesh.hasUV2) group["lightMapMaterial"] = g.lightMapMaterial;
    group["faceCount"] = g.faces.size();
    if (full) group["faces"] = ListJson(g.faces);
    groups.push_back(group);
  }
  out["groups"] = groups;
  if (full) {
    out["cornerVertex"] = ListJson(mesh.cornerVertex);
    out["vertices"] = ListJson(mesh.vertices);
    if (mesh.hasUV) out["cornerUV"] = ListJson(mesh.cornerUV);
    // cornerUV2 is written only when the mesh has both UV sets.
    if (scene && mesh.hasUV2 && mesh.hasUV) out["cornerUV2"] = ListJson(mesh.cornerUV2);
    if (mesh.hasUV) out["uvs"] = ListJson(mesh.uvs);
    if (mesh.hasNormals) {
      out["cornerNormal"] = ListJson(mesh.cornerNormal);
      out["normals"] = ListJson(mesh.normals);
    }
    // Colours are written in full mode whatever the mesh flags are, even when the list is empty.
    out["colors"] = ListJson(mesh.colors);
  }
  return out;
}

// The header is taken by value so callers can seed format-specific keys (the .tsn ambient and
// background); the shared counts are then added after them.
Json ModelContentJson(const formats::ModelContent& c, bool scene, bool full, Json header) {
  header["scale"] = c.scale;
  header["meshCount"] = c.meshes.size();
  header["lightCount"] = c.lights.size();
  header["helperCount"] = c.helpers.size();
  header["splineCount"] = c.splines.size();
  header["materialCount"] = c.materials.size();
  header["textureCount"] = c.textures.size();
  Json meshes = Json::array();
  for (const auto& mesh : c.meshes) meshes.push_back(MeshJson(mesh, scene, full));
  Json lights = Json::array();
  for (const auto& l : c.lights) {
    lights.push_back({{"name", l.name},
                      {"type", l.type},
                      {"position", ToJson(l.position)},
                      {"axisX", ToJson(l.axisX)},
                      {"axisY", ToJson(l.axisY)},
                      {"direction", ToJson(l.direction)},
                      {"color", ToJson(l.color)},
                      {"intensity", l.intensity},
                      {"userText", ToJson(l.userText)}});
  }
  Json helpers = Json::array();
  for (const auto& h : c.helpers) {
    helpers.push_back({{"name", h.name},
                       {"position", ToJson(h.position)},
                       {"axisX", ToJson(h.axisX)},
                       {"axisY", ToJson(h.axisY)},
                       {"axisZ", ToJson(h.axisZ)},
                       {"userText", ToJson(h.userText)}});
  }
  Json splines = Json::array();
  for (const auto& s : c.splines) {
    Json shapes = Json::array();
    for (const auto& spline : s.splines) {
      shapes.push_back({{"closed", spline.closed}, {"knots", ListJson(spline.knots)}});
    }
    splines.push_back(
        {{"name", s.name}, {"position", ToJson(s.position)}, {"splines", shapes}, {"userText", ToJson(s.userText)}});
  }
  return {{"header", header},
          {"textures", TexturesJson(c.textures)},
          {"materials", MaterialsJson(c.materials)},
          {"meshes", meshes},
          {"lights", lights},
          {"helpers", helpers},
          {"splines", splines}};
}

// The skinned-mesh document: header counts, tags, meshes with their triangles and per-vertex bone
// influences in full mode, and bones with their bind transforms.
Json TsmJson(const formats::TsmFile& f, bool full) {
  Json header = {{"version", f.version},
                 {"scale", f.scale},
                 {"meshCount", f.meshes.size()},
                 {"vertexTotal", f.VertexTotal()},
                 {"tagCount", f.tags.size()},
                 {"materialCount", f.materials.size()},
                 {"textureCount", f.textures.size()},
                 {"boneCount", f.bones.size()}};
  Json tags = Json::array();
  for (const auto& t : f.tags) tags.push_back({{"name", t.name}, {"userText", ToJson(t.userText)}});
  Json meshes = Json::array();
  for (const auto& m : f.meshes) {
    Json mesh = {{"name", m.name},
                 {"flags", m.flags},
                 {"materialSlots", m.materialSlots},
                 {"vertexCount", m.VertexCount()},
                 {"triangleCount", m.triangles.size()},
                 {"influenceCount", m.influences.size()},
                 {"reserved", m.reserved}};
    if (full) {
      Json triangles = Json::array();
      for (const auto& t : m.triangles)
        triangles.push_back({{"vertices", ToJson(t.vertices)}, {"material", t.material}});
      mesh["triangles"] = triangles;
      mesh["texCoords"] = ListJson(m.texCoords);
      Json vertices = Json::array();
      // next walks the flat influence list while influenceCounts gives each vertex's share; counts
      // {2,1} over three influences give vertex 0 influences 0 and 1 and vertex 1 influence 2.
      std::size_t next = 0;
      for (std::uint32_t count : m.influenceCounts) {
        Json influences = Json::array();
        // The next < size guard stops at the end of the list, so a short influence list yields
        // shorter or empty arrays for the later vertices rather than reading past it.
        for (std::uint32_t i = 0; i < count && next < m.influences.size(); ++i, ++next) {
          const auto& inf = m.influences[next];
          influences.push_back({{"bone", inf.bone},
                                {"offset", ToJson(inf.offset)},
                                {"normal", ToJson(inf.normal)},
                                {"weight", inf.weight}});
        }
        vertices.push_back(influences);
      }
      mesh["vertices"] = vertices;
    }
    meshes.push_back(mesh);
  }
  Json bones = Json::array();
  for (const auto& b : f.bones) {
    Json bone = {{"name", b.name}, {"parent", b.parent}};
    // update merges translation and the three axes into the bone object beside its name and
    // parent.
    bone.update(TransformJson(b.bind));
    bones.push_back(bone);
  }
  return {{"header", header},
          {"textures", TexturesJson(f.textures)},
          {"materials", MaterialsJson(f.materials)},
          {"tags", tags},
          {"meshes", meshes},
          {"bones", bones}};
}

// The records are flat, with perSample per sample (one per tag or bone); 7 records with 3 bones
// give samples of 3, 3 and 1. A perSample of zero yields an empty array, since i += 0 would
// otherwise never advance.
Json SamplesJson(const std::vector<formats::TransformRecord>& records, std::size_t perSample) {
  Json out = Json::array();
  for (std::size_t i = 0; perSample && i < records.size(); i += perSample) {
    Json sample = Json::array();
    for (std::size_t j = i; j < i + perSample && j < records.size(); ++j) sample.push_back(TransformJson(records[j]));
    out.push_back(sample);
  }
  return out;
}

Json TsaJson(const formats::TsaFile& f, bool full) {
  Json header = {{"version", f.version},           {"scale", f.scale},
                 {"frameTotal", f.frameTotal},     {"compression", f.compression},
                 {"frameFactor", f.FrameFactor()}, {"tagCount", f.tagNames.size()},
                 {"sampleCount", f.SampleCount()}, {"boneCount", f.boneNames.size()}};
  // Tag names, sample frames and bone names are copied as whole arrays; the per-sample transforms
  // follow only in full mode.
  Json out = {{"header", header}, {"tags", f.tagNames}, {"frames", f.sampleFrames}, {"bones", f.boneNames}};
  if (full) {
    out["tagSamples"] = SamplesJson(f.tagSamples, f.tagNames.size());
    out["boneSamples"] = SamplesJson(f.boneSamples, f.boneNames.size());
  }
  return out;
}

Json TamJson(const formats::TamFile& f, bool full) {
  Json header = {{"version", f.version},
                 {"scale", f.scale},
                 {"divisor", f.divisor},
                 {"frameCount", f.frameCount},
                 {"reduction", f.reduction},
                 {"frameFactor", f.FrameFactor()},
                 {"tagCount", f.tags.size()},
                 {"surfaceCount", f.surfaces.size()},
                 {"vertexTotal", f.vertexTotal},
                 {"materialCount", f.materials.size()},
                 {"textureCount", f.textures.size()}};
  Json tags = Json::array();
  for (const auto& t : f.tags) tags.push_back({{"name", t.name}, {"userText", ToJson(t.userText)}});
  Json surfaces = Json::array();
  for (const auto& s : f.surfaces) {
    Json surface = {{"name", s.name},
                    {"flags", s.flags},
                    {"frameCount", s.frameCount},
                    {"vertexCount", s.vertexCount},
                    {"triangleCount", s.triangles.size()}};
    if (full) {
      Json triangles = Json::array();
      for (const auto& t : s.triangles)
        triangles.push_back({{"vertices", ToJson(t.vertices)}, {"material", t.material}});
      surface["triangles"] = triangles;
      surface["uvs"] = ListJson(s.uvs);
      Json frames = Json::array();
      // Vertices are stored frame after frame, vertexCount per frame, and are split back into
      // frames here; a zero vertexCount skips the loop, which could not advance otherwise.
      for (std::size_t i = 0; s.vertexCount && i < s.vertices.size(); i += s.vertexCount) {
        Json frame = Json::array();
        for (std::size_t j = i; j < i + s.vertexCount && j < s.vertices.size(); ++j) {
          const auto& v = s.vertices[j];
          frame.push_back({{"position", Json::array({v.x, v.y, v.z})}, {"normal", ToJson(v.normal)}});
        }
        frames.push_back(frame);
      }
      surface["frames"] = frames;
    }
    surfaces.push_back(surface);
  }
  Json out = {{"header", header},
              {"textures", TexturesJson(f.textures)},
              {"materials", MaterialsJson(f.materials)},
              {"tags", tags},
              {"frameMap", f.frameMap},
              {"surfaces", surfaces}};
  if (full) {
    Json frames = Json::array();
    // Tag transforms are stored frame after frame, one per tag, so they are grouped by the tag
    // count; without tags there are no frames to group.
    for (std::size_t i = 0; !f.tags.empty() && i < f.tagFrames.size(); i += f.tags.size()) {
      Json frame = Json::array();
      for (std::size_t j = i; j < i + f.tags.size() && j < f.tagFrames.size(); ++j) {
        frame.push_back(
            {{"origin", ToJson(f.tagFrames[j].origin)},
             {"axes", ListJson(std::vector<formats::Vec3f>(f.tagFrames[j].axes.begin(), f.tagFrames[j].axes.end()))}});
      }
      frames.push_back(frame);
    }
    out["tagFrames"] = frames;
  }
  return out;
}

// Decided by extension alone; the readers check the content later.
bool AcceptsAsset(const std::string& path, std::span<const std::uint8_t>) {
  const std::string ext = base::LowerExtension(path);
  return ext == ".tmd" || ext == ".tsn" || ext == ".tsm" || ext == ".tsa" || ext == ".tam";
}

// Parses `bytes` as the format named by `ext`; false with `error` set when
// the file is refused.
bool AssetJson(const std::string& ext, const std::vector<std::uint8_t>& bytes, bool full, Json& out,
               std::string& error) {
  // The last branch takes every extension not tested before it, so ext must be one that
  // AcceptsAsset accepted, or the bytes are parsed as .tam.
  if (ext == ".tmd") {
    formats::TmdFile f;
    if (!formats::ReadTmd(bytes, f, &error)) return false;
    // .tmd starts from an empty header and scene=false, so no UV2 or light-map fields appear.
    out = ModelContentJson(f, false, full, Json::object());
  } else if (ext == ".tsn") {
    formats::TsnFile f;
    if (!formats::ReadTsn(bytes, f, &error)) return false;
    // .tsn seeds the header with its ambient and background colours before the shared counts are
    // added.
    out = ModelContentJson(f, true, full, {{"ambient", ToJson(f.ambient)}, {"background", ToJson(f.background)}});
  } else if (ext == ".tsm") {
    formats::TsmFile f;
    if (!formats::ReadTsm(bytes, f, &error)) return false;
    out = TsmJson(f, full);
  } else if (ext == ".tsa") {
    formats::TsaFile f;
    if (!formats::ReadTsa(bytes, f, &error)) return false;
    out = TsaJson(f, full);
  } else {
    formats::TamFile f;
    if (!formats::ReadTam(bytes, f, &error)) return false;
    out = TamJson(f, full);
  }
  return true;
}

// An empty box becomes null rather than a min/max pair.
Json BoxJson(const model::BoundingBox& box) {
  if (box.empty) return nullptr;
  return {{"min", Json::array({box.min.x, box.min.y, box.min.z})},
          {"max", Json::array({box.max.x, box.max.y, box.max.z})}};
}

// The material table, subsets and buckets shared by models and morph data.
Json LoadedGeometryJson(const std::vector<model::LoadedMaterial>& materials,
                        const std::vector<model::ModelSubset>& subsets, const model::RenderBuckets& buckets,
                        const std::string& folder) {
  Json materialList = Json::array();
  for (const model::LoadedMaterial& m : materials) {
    Json images = Json::array();
    for (const std::string& image : m.images) {
      // Names relative to the texture folder read better than full paths.
      const bool inFolder = !folder.empty() && image.compare(0, folder.size(), folder) == 0;
      images.push_back(image.empty() ? Json(nullptr) : Json(inFolder ? image.substr(folder.size()) : image));
    }
    materialList.push_back({{"name", m.name},
                            {"renderMode", model::RenderModeName(m.mode)},
                            {"twoSided", m.twoSided},
                            {"visible", m.visible},
                            {"collideable", m.collideable},
                            {"images", images}});
  }
  Json subsetList = Json::array();
  for (const model::ModelSubset& s : subsets) {
    Json entry = {{"material", s.materialIndex},
                  {"renderMode", model::RenderModeName(s.mode)},
                  {"triangles", s.triangleCount},
                  {"visible", s.visible},
                  {"twoSided", s.twoSided},
                  {"firstIndex", s.firstIndex},
                  {"vertexRange", Json::array({s.minVertex, s.maxVertex})}};
    // A subset may have no material object, and then materialLoaded and hasAlpha are left out.
    if (s.material) {
      entry["materialLoaded"] = s.material->IsLoaded();
      entry["hasAlpha"] = s.material->HasAlpha();
    }
    subsetList.push_back(entry);
  }
  Json bucketMap = Json::object();
  // Bucket b holds the subsets drawn in RenderMode b; only non-empty buckets are written, keyed by
  // that mode's name.
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    if (!buckets[b].empty()) bucketMap[model::RenderModeName(static_cast<model::RenderMode>(b))] = buckets[b];
  }
  return {{"materials", materialList}, {"subsets", subsetList}, {"buckets", bucketMap}};
}

// The file as the game loads it, through a resource manager whose game
// folder is the file's folder (so its images load as they would in game).
Json Vec(render::Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// A scene file as a stage: what its helpers placed, its lights, camera nodes,
// camera path, mirrors and cube maps (files named relative to its folder).
Json StageJson(const std::string& absolute, CSettings& settings, CRefManager& resources, render::Device& device) {
  // Loads the scene as a stage through the given settings, resources and device, then summarises
  // what it placed.
  CStage stage(settings, resources);
  stage.Load(device, absolute);
  const scene::CScene* loaded = stage.Scene();
  // A stage without a loaded scene reports only loaded false.
  if (!loaded || !loaded->IsLoaded()) return {{"loaded", false}};
  Json models = Json::array();
  std::size_t cubes = 0;
  for (const ModelInstance& instance : stage.Models()) {
    models.push_back({{"position", Vec(instance.position)},
                      {"reflective", instance.model && instance.model->HasReflectiveSubsets()},
                      {"cubeMap", instance.cube ? (instance.dynamicCube ? "dynamic" : "static") : "none"}});
    if (instance.cube) ++cubes;
  }
  Json animated = Json::array();
  // GetKind() indexes this table directly, so its order must match the kind values.
  const char* kinds[] = {"empty", "model", "morph", "skinned"};
  for (const AnimatedInstance& instance : stage.Animated()) {
    animated.push_back(
        {{"position", Vec(instance.position)}, {"kind", kinds[static_cast<int>(instance.object->GetKind())]}});
    // cubes counts cube-mapped instances among both the static and the animated models.
    if (instance.cube) ++cubes;
  }
  Json lights = Json::array();
  for (const SceneLight& light : stage.Lights().Lights())
    lights.push_back({{"name", light.name}, {"type", light.type}, {"range", light.range}});
  Json out = {
      {"loaded", true},
      {"meshes", loaded->Meshes().size()},
      {"triangles", loaded->TriangleCount()},
      {"modelInstances", models},
      {"animatedInstances", animated},
      {"lights", lights},
      {"camera",
       {{"eye", Vec(stage.Camera().eye)}, {"target", Vec(stage.Camera().target)}, {"hasTarget", stage.HasTarget()}}},
      {"skybox", stage.Skybox() != nullptr},
      {"pathLength", stage.Path() ? Json(stage.Path()->Length()) : Json(nullptr)},
      {"mirrors", loaded->Mirrors().size()},
      {"cubeMaps", cubes}};
  return out;
}

// Only .tsn, .tmd and .tam are loaded; .tsm and .tsa return null. Each branch builds its own null
// device, settings and resource manager, rooted at the file's absolute folder, all local to this
// call.
Json LoadedJson(const std::string& path, const std::string& ext) {
  if (ext == ".tsn") {
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    // The trailing slash is kept so the folder reads as a directory prefix.
    const std::string folder = absolute.parent_path().string() + "/";
    render::NullDevice device;
    CSettings settings(nullptr, folder, folder);
    CRefManager resources(&settings, folder);
    return StageJson(absolute.string(), settings, resources, device);
  }
  if (ext != ".tmd" && ext != ".tam") return nullptr;
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  const std::string folder = absolute.parent_path().string() + "/";
  render::NullDevice device;
  CSettings settings(nullptr, folder, folder);
  CRefManager resources(&settings, folder);
  // The file's key in the resource manager, cut after its last '/', gives the image folder in the
  // same form as the manager's image names, so LoadedGeometryJson can strip it.
  const std::string textureFolder = resources.NormalizeKey(absolute.string());
  const std::string imageFolder = textureFolder.substr(0, textureFolder.find_last_of('/') + 1);
  if (ext == ".tmd") {
    // A model that fails to load reports only loaded false.
    CModel* model = GetModel(resources, device, absolute.string());
    if (!model->IsLoaded()) return {{"loaded", false}};
    Json out = {{"loaded", true}};
    out.update(LoadedGeometryJson(model->Materials(), model->Subsets(), model->Buckets(), imageFolder));
    out["vertexCount"] = model->Vertices().size();
    out["triangleCount"] = model->TriangleCount();
    out["faceGroups"] = model->FaceGroupCount();
    out["boundingBox"] = BoxJson(model->Bounds());
    out["collision"] = {{"points", model->Collision().Points().size()},
                        {"triangles", model->Collision().Triangles().size()},
                        {"boundingBox", BoxJson(model->Collision().Bounds())}};
    out["lights"] = model->Lights().size();
    out["helpers"] = model->Helpers().size();
    out["splines"] = model->Splines().size();
    out["hasReflectiveSubsets"] = model->HasReflectiveSubsets();
    return out;
  }
  // Only .tam reaches this point; it loads as a morph model.
  CMorphModel* morph = GetMorphModel(resources, device, absolute.string());
  if (!morph->IsLoaded()) return {{"loaded", false}};
  Json out = {{"loaded", true}, {"name", morph->Name()}};
  out.update(LoadedGeometryJson(morph->Materials(), morph->Subsets(), morph->Buckets(), imageFolder));
  out["frameCount"] = morph->FrameCount();
  out["frameFactor"] = morph->FrameFactor();
  out["vertexCount"] = morph->VertexTotal();
  out["boundingBox"] = BoxJson(morph->Bounds());
  Json tags = Json::array();
  for (const model::MorphTag& tag : morph->Tags()) tags.push_back(tag.name);
  out["tags"] = tags;
  return out;
}

// Exits with 2 when the file cannot be read, 1 when the reader refuses it, and 0 otherwise; the
// raw records come from the bytes read here, while "loaded" reloads the file from its path.
int InspectAsset(const std::string& path, const Args& options) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(path, bytes)) {
    std::fprintf(stderr, "strumvale-tool: cannot read %s\n", path.c_str());
    return 2;
  }
  const std::string ext = base::LowerExtension(path);
  Json body;
  std::string error;
  if (!AssetJson(ext, bytes, HasFlag(options, "--full"), body, error)) {
    std::fprintf(stderr, "strumvale-tool: %s is not loaded: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  // The format is the extension without its dot, and size is the byte count read.
  Json doc = {{"file", path}, {"format", ext.substr(1)}, {"size", bytes.size()}};
  doc.update(body);
  // Written after body is merged, so "loaded" is the document's last key.
  doc["loaded"] = LoadedJson(path, ext);
  PrintJson(doc);
  return 0;
}

InspectorRegistrar registrar({"binary assets .tmd .tsn .tsm .tsa .tam (--full prints every vertex and sample)",
                              AcceptsAsset, InspectAsset});

} // namespace
} // namespace tool
