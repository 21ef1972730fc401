/*
 * Reads and writes the JSON sidecar kept beside an imported file. ParseSidecar resets its output
 * and hands each material entry to ReadMaterial. ReadMaterial reads the entry's light map and
 * builds its custom attributes through MakeSidecarAttribute. Node entries go to ReadNodeFlags and
 * spline entries to ReadSpline, and the ambient and background colours are read last; parts of the
 * wrong shape only add warnings. LoadSidecar finds the file through SidecarPath before parsing.
 * Writing goes the other way: AttributesJson turns an attribute container into the same list form,
 * which UpdateSidecarMaterial splices into one material's entry and AttributesAsJson prints.
 */
#include "exporters/hosts/assimp/sidecar.h"

#include "base/file_io.h"
#include "formats/binary_io.h"
#include "plugins/attributes/kivrel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>

namespace exporters::assimp_host {

using nlohmann::json;

namespace {

// An attribute of any class read from a sidecar.
class SidecarAttrib final : public CustAttrib {
public:
  // desc_ is declared before block_, so it is initialized from the copy before the block takes the
  // moved pointer; clones share one description.
  explicit SidecarAttrib(std::shared_ptr<const ParamBlockDesc> desc) : desc_(desc), block_(std::move(desc)) {}
  // Every sidecar attribute reports a zero class id; its class name comes from the description
  // instead.
  Class_ID ClassID() const override { return {0, 0}; }
  std::string GetName() const override { return desc_->ownerClassName; }
  int NumParamBlocks() const override { return 1; }
  // Only block 0 exists; any other index gives null.
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? &block_ : nullptr; }
  std::unique_ptr<CustAttrib> Clone() const override { return std::make_unique<SidecarAttrib>(*this); }

private:
  std::shared_ptr<const ParamBlockDesc> desc_;
  ParamBlock2 block_;
};

// Accepts exactly three numbers, integer or floating; anything else leaves out unchanged.
bool ReadPoint(const json& value, Point3& out) {
  if (!value.is_array() || value.size() != 3) return false;
  for (const json& v : value) {
    if (!v.is_number()) return false;
  }
  out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
  return true;
}

// A JSON value as a parameter value; the type is what the JSON holds.
std::optional<std::pair<ParamType, ParamValue>> ReadValue(const json& value) {
  Point3 p;
  // A three-number array always becomes a colour, tried before any other type.
  if (ReadPoint(value, p)) return std::pair{ParamType::Color, ParamValue::Rgb({p.x, p.y, p.z})};
  if (value.is_boolean()) {
    // Both number fields are filled, here and below, so the value reads the same whichever field a
    // numeric parameter uses: true gives i = 1 and f = 1.0.
    ParamValue pv = ParamValue::Int(value.get<bool>() ? 1 : 0);
    pv.f = static_cast<float>(pv.i);
    return std::pair{ParamType::Bool, pv};
  }
  if (value.is_number_integer()) {
    long long v = value.get<long long>();
    // Integers are clamped to 32 bits: 5000000000 gives i = 2147483647 and f about 2.147e9.
    v = std::clamp<long long>(v, INT32_MIN, INT32_MAX);
    ParamValue pv = ParamValue::Int(static_cast<int>(v));
    pv.f = static_cast<float>(v);
    return std::pair{ParamType::Int, pv};
  }
  if (value.is_number()) {
    ParamValue pv = ParamValue::Float(value.get<float>());
    // The int field is clamped, then truncated toward zero: 2.7 gives i = 2, and -1e12 gives
    // INT32_MIN.
    pv.i = static_cast<int>(std::clamp(value.get<double>(), double{INT32_MIN}, double{INT32_MAX}));
    return std::pair{ParamType::Float, pv};
  }
  if (value.is_string()) return std::pair{ParamType::String, ParamValue::Text(value.get<std::string>())};
  // null, objects and arrays of any other length have no type.
  return std::nullopt;
}

// Each type is read through its own getter and written in the shape ReadValue takes back: Bool as
// a JSON boolean, Color as three numbers.
json WriteValue(ParamType type, const IParamBlock2& block, int id) {
  switch (type) {
    case ParamType::Int:
      return block.GetInt(id);
    case ParamType::Bool:
      return block.GetInt(id) != 0;
    case ParamType::Float:
      return block.GetFloat(id);
    case ParamType::Color: {
      Color c = block.GetColor(id);
      return json::array({c.r, c.g, c.b});
    }
    case ParamType::String:
      return block.GetStr(id);
  }
  // Reached only for a value outside the listed enumerators, which is then written as null.
  return nullptr;
}

void ReadNodeFlags(const json& value, SidecarNode& node, const std::string& where, std::vector<std::string>& warnings) {
  if (!value.is_object()) {
    warnings.push_back(where + ": not an object");
    return;
  }
  // name, position and splines belong to spline entries, which share this reader, so they pass
  // silently; a known key with a value of the wrong type is reported as ignored.
  for (const auto& [key, v] : value.items()) {
    if (key == "hidden" && v.is_boolean()) {
      node.hidden = v.get<bool>();
    } else if (key == "selected" && v.is_boolean()) {
      node.selected = v.get<bool>();
    } else if (key == "userText" && v.is_string()) {
      node.userText = v.get<std::string>();
    } else if (key != "name" && key != "position" && key != "splines") {
      warnings.push_back(where + ": \"" + key + "\" ignored");
    }
  }
}

// "lightMap": "file.png" or {"texture": "file.png"} or {"material": "Name"}.
// True when the entry names a light map.
bool ReadLightMap(const std::string& where, const json& value, SidecarMaterial& material,
                  std::vector<std::string>& warnings) {
  // An absent key means no light map and no warning; a present one that names nothing usable is
  // warned about.
  if (!value.contains("lightMap")) return false;
  const json& entry = value["lightMap"];
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!entry.is_object() || !entry.contains(key) || !entry[key].is_string()) return std::nullopt;
    std::string out = entry[key].get<std::string>();
    // Empty strings count as absent, so {"texture": ""} falls through to "material".
    return out.empty() ? std::nullopt : std::optional<std::string>(out);
  };
  // A plain string wins, then "texture", then "material"; an object giving both keys keeps only
  // the texture.
  if (entry.is_string() && !entry.get<std::string>().empty()) {
    material.lightMapTexture = entry.get<std::string>();
  } else if (auto file = text("texture")) {
    material.lightMapTexture = *file;
  } else if (auto baked = text("material")) {
    material.lightMapMaterial = *baked;
  } else {
    warnings.push_back(where + ": \"lightMap\" names neither a texture nor a material");
    return false;
  }
  return true;
}

void ReadMaterial(const std::string& name, const json& value, Sidecar& out) {
  const std::string where = "material \"" + name + "\"";
  // operator[] creates the entry even when nothing valid is read, so every listed material appears
  // in the map.
  SidecarMaterial& material = out.materials[name];
  const bool lightMap = value.is_object() && ReadLightMap(where, value, material, out.warnings);
  if (!value.is_object() || !value.contains("attributes") || !value["attributes"].is_array()) {
    // The missing list is only reported when the entry holds something else: {} and {"lightMap":
    // "a.png"} pass quietly, while {"lightMap": "a.png", "x": 1} or a non-object value warns.
    const bool onlyLightMap = lightMap && value.size() == 1;
    if (!value.is_object() || (!value.empty() && !onlyLightMap)) {
      out.warnings.push_back(where + ": no \"attributes\" list");
    }
    return;
  }
  for (const json& attribute : value["attributes"]) {
    // Parameters are optional, so {"class": "X"} still yields an attribute.
    if (!attribute.is_object() || !attribute.contains("class") || !attribute["class"].is_string()) {
      out.warnings.push_back(where + ": an attribute without a \"class\" name is skipped");
      continue;
    }
    std::vector<SidecarParam> values;
    if (attribute.contains("parameters") && attribute["parameters"].is_object()) {
      for (const auto& [key, v] : attribute["parameters"].items()) {
        auto read = ReadValue(v);
        // An untyped value drops only that parameter; its siblings still reach the attribute.
        if (!read) {
          out.warnings.push_back(where + ": parameter \"" + key + "\" has a value of no known type");
          continue;
        }
        values.push_back({key, read->first, read->second});
      }
    }
    auto attrib = MakeSidecarAttribute(attribute["class"].get<std::string>(), values, out.warnings);
    material.attributes.AppendCustAttrib(std::move(attrib));
  }
}

void ReadSpline(const json& value, Sidecar& out) {
  SidecarSpline spline;
  if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) {
    out.warnings.push_back("a spline without a \"name\" is skipped");
    return;
  }
  spline.name = value["name"].get<std::string>();
  const std::string where = "spline \"" + spline.name + "\"";
  // A bad position is reported and the spline keeps the position SidecarSpline starts with.
  if (value.contains("position") && !ReadPoint(value["position"], spline.position)) {
    out.warnings.push_back(where + ": \"position\" is not three numbers");
  }
  ReadNodeFlags(value, spline.flags, where, out.warnings);
  if (value.contains("splines") && value["splines"].is_array()) {
    for (const json& s : value["splines"]) {
      Spline3D one;
      // Non-object entries are skipped without a warning; an object with no usable knots is still
      // added as an empty spline.
      if (!s.is_object()) continue;
      if (s.contains("closed") && s["closed"].is_boolean()) one.closed = s["closed"].get<bool>();
      if (s.contains("knots") && s["knots"].is_array()) {
        for (const json& knot : s["knots"]) {
          Point3 p;
          // A bad knot drops only that knot, so the later knots move up one place.
          if (ReadPoint(knot, p)) {
            one.knots.push_back(p);
          } else {
            out.warnings.push_back(where + ": a knot that is not three numbers is skipped");
          }
        }
      }
      spline.splines.push_back(std::move(one));
    }
  }
  out.splines.push_back(std::move(spline));
}

json AttributesJson(const ICustAttribContainer& attributes) {
  json list = json::array();
  // Null attributes are skipped. Each other one becomes {"class", "parameters"}, with parameters
  // keyed by internal name from its first block, which is the form ReadMaterial reads back.
  for (int i = 0; i < attributes.GetNumCustAttribs(); ++i) {
    const CustAttrib* attrib = attributes.GetCustAttrib(i);
    if (!attrib) continue;
    json entry;
    entry["class"] = AttribBlockClassName(*attrib);
    json parameters = json::object();
    if (const IParamBlock2* block = attrib->GetParamBlock(0)) {
      for (const ParamDef& def : block->GetDesc().params) {
        parameters[def.internalName] = WriteValue(def.type, *block, def.id);
      }
    }
    entry["parameters"] = parameters;
    list.push_back(entry);
  }
  return list;
}

} // namespace

// A fixed suffix is appended to the whole path, extension kept, so "a.fbx" keeps its ".fbx" before
// the suffix.
std::string SidecarPath(const std::string& inputPath) { return inputPath + ".strumvale.json"; }

std::unique_ptr<CustAttrib> MakeSidecarAttribute(const std::string& className, const std::vector<SidecarParam>& values,
                                                 std::vector<std::string>& warnings) {
  // Classes other than the two engine names get a description built from the given parameters
  // alone, so every name, type and value is kept without checks.
  if (className != kivrel::kMatAttribClassName && className != "QH Mat") {
    auto desc = std::make_shared<ParamBlockDesc>();
    desc->ownerClassName = className;
    // The exporters read the engine's parameters from every attribute by
    // name and then by the engine's parameter id, so a parameter with an
    // engine name carries the engine's id; the others get ids no engine
    // parameter uses.
    const ParamBlockDesc& engine = *kivrel::MatParamBlockDesc();
    int id = 1000;
    for (const SidecarParam& param : values) {
      ParamDef def;
      const ParamDef* engineParam = engine.FindByName(param.name);
      // Given foo, then a name the engine block defines, then bar, foo gets 1000, the second keeps
      // its engine id and bar gets 1001.
      def.id = engineParam ? engineParam->id : id++;
      def.internalName = param.name;
      def.type = param.type;
      def.defaultValue = param.value;
      desc->params.push_back(def);
    }
    return std::make_unique<SidecarAttrib>(desc);
  }
  std::unique_ptr<CustAttrib> attrib;
  // The engine class gets the engine's own attribute. The second name gets a sidecar attribute
  // over a renamed copy of the engine description, so only parameters the engine defines are
  // accepted.
  if (className == kivrel::kMatAttribClassName) {
    attrib = std::make_unique<kivrel::MatCustAttrib>();
  } else {
    auto desc = std::make_shared<ParamBlockDesc>(*kivrel::MatParamBlockDesc());
    desc->ownerClassName = className;
    attrib = std::make_unique<SidecarAttrib>(desc);
  }
  IParamBlock2& block = *attrib->GetParamBlock(0);
  for (const SidecarParam& param : values) {
    const ParamDef* def = block.GetDesc().FindByName(param.name);
    if (!def) {
      warnings.push_back("attribute \"" + className + "\": unknown parameter \"" + param.name + "\" ignored");
      continue;
    }
    const bool number = param.type == ParamType::Int || param.type == ParamType::Bool || param.type == ParamType::Float;
    // Colour and string parameters need the same JSON type; every other parameter takes int, bool
    // or float, for which ReadValue fills both number fields.
    const bool fits = def->type == ParamType::Color    ? param.type == ParamType::Color
                      : def->type == ParamType::String ? param.type == ParamType::String
                                                       : number;
    if (!fits) {
      warnings.push_back("attribute \"" + className + "\": parameter \"" + param.name + "\" has the wrong type");
      continue;
    }
    block.SetValue(def->id, param.value);
  }
  return attrib;
}

bool ParseSidecar(const std::string& text, Sidecar& out, std::string& error) {
  // The output is reset first, so nothing from an earlier or failed parse survives.
  out = Sidecar{};
  // Without exceptions, malformed text comes back as a discarded value instead of throwing.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = "the sidecar is not a JSON object";
    return false;
  }
  if (document.contains("materials") && document["materials"].is_object()) {
    for (const auto& [name, value] : document["materials"].items()) ReadMaterial(name, value, out);
  }
  if (document.contains("nodes") && document["nodes"].is_object()) {
    for (const auto& [name, value] : document["nodes"].items()) {
      ReadNodeFlags(value, out.nodes[name], "node \"" + name + "\"", out.warnings);
    }
  }
  if (document.contains("splines") && document["splines"].is_array()) {
    for (const json& value : document["splines"]) ReadSpline(value, out);
  }
  // Each key is paired with the optional it fills; a present but malformed colour leaves that
  // optional empty.
  for (auto [key, colour] : {std::pair{"ambient", &out.ambient}, std::pair{"background", &out.background}}) {
    if (!document.contains(key)) continue;
    Point3 rgb;
    if (ReadPoint(document[key], rgb)) {
      *colour = Color{rgb.x, rgb.y, rgb.z};
    } else {
      out.warnings.push_back(std::string("\"") + key + "\" is not three numbers");
    }
  }
  return true;
}

bool LoadSidecar(const std::string& inputPath, Sidecar& out, std::string& error) {
  const std::string path = SidecarPath(inputPath);
  std::error_code ec;
  // With an error code, exists reports false instead of throwing, so a path that cannot be checked
  // is treated as no sidecar.
  if (!std::filesystem::exists(path, ec)) {
    out = Sidecar{};
    return true;
  }
  std::vector<std::uint8_t> bytes;
  // The last argument, 64 << 20 = 67108864 bytes, bounds the read.
  if (!base::ReadFileBytes(path, bytes, std::size_t{64} << 20)) {
    error = "cannot read " + path;
    return false;
  }
  if (!ParseSidecar(std::string(bytes.begin(), bytes.end()), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool UpdateSidecarMaterial(const std::string& text, const std::string& material, const ICustAttribContainer& attributes,
                           std::string& out, std::string& error) {
  // Empty text starts a fresh document, so a first save needs no existing file.
  json document = text.empty() ? json::object() : json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = "the sidecar is not a JSON object";
    return false;
  }
  // A non-object "materials" value or material entry is replaced, but other keys of an object
  // entry, such as "lightMap", stay.
  if (!document.contains("materials") || !document["materials"].is_object()) document["materials"] = json::object();
  json& entry = document["materials"][material];
  if (!entry.is_object()) entry = json::object();
  // An empty container removes the key instead of writing an empty list; erasing an absent key
  // does nothing.
  if (attributes.GetNumCustAttribs() == 0) {
    entry.erase("attributes");
  } else {
    entry["attributes"] = AttributesJson(attributes);
  }
  out = document.dump(2) + "\n";
  return true;
}

std::string AttributesAsJson(const ICustAttribContainer& attributes) { return AttributesJson(attributes).dump(2); }

} // namespace exporters::assimp_host
