#pragma once
// Small real 3D files written by the tests: a glTF with its buffer and an
// image embedded as data URIs, an OBJ with its MTL, a binary 3DS and an
// ASCII FBX 7.4.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

inline std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = std::uint32_t{bytes[i]} << 16;
    if (i + 1 < bytes.size()) chunk |= std::uint32_t{bytes[i + 1]} << 8;
    if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
    out += kDigits[(chunk >> 18) & 63];
    out += kDigits[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
  }
  return out;
}

template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// One quad (two triangles) in the glTF's Y-up frame at height y = 1, facing
// up, with texture coordinates; a named material with an embedded image; a
// point light; a node with extras; an empty node.
inline std::string GltfQuad() {
  std::vector<std::uint8_t> buffer;
  const float positions[] = {0, 1, 0, 1, 1, 0, 1, 1, -1, 0, 1, -1};
  const float normals[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
  const std::uint16_t indices[] = {0, 1, 2, 2, 3, 0};
  for (float f : positions) Append(buffer, f);
  for (float f : normals) Append(buffer, f);
  for (float f : uvs) Append(buffer, f);
  for (std::uint16_t i : indices) Append(buffer, i);
  const std::vector<std::uint8_t> image{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3, 4};
  return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1, 2]}],
  "nodes": [
    {"name": "Floor", "mesh": 0, "translation": [0, 0, 5], "extras": {"surface": "stone"}},
    {"name": "Lamp", "translation": [0, 3, 0], "extensions": {"KHR_lights_punctual": {"light": 0}}},
    {"name": "Marker", "translation": [2, 0, 0]}
  ],
  "extensionsUsed": ["KHR_lights_punctual"],
  "extensions": {"KHR_lights_punctual": {"lights": [{"type": "point", "color": [1, 0.5, 0.25], "intensity": 2}]}},
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3, "material": 0}]}],
  "materials": [{"name": "Stone", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
  "textures": [{"source": 0}],
  "images": [{"uri": "data:image/png;base64,)" +
         Base64(image) + R"("}],
  "buffers": [{"byteLength": )" +
         std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + Base64(buffer) + R"("}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 48},
    {"buffer": 0, "byteOffset": 48, "byteLength": 48},
    {"buffer": 0, "byteOffset": 96, "byteLength": 32},
    {"buffer": 0, "byteOffset": 128, "byteLength": 12}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 1, -1], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
    {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC2"},
    {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"}
  ]
})";
}

// A cube of two materials (two faces each side with smoothing by normals).
inline std::string ObjCube() {
  return R"(mtllib cube.mtl
o Cube
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl Red
f 1/1 4/4 3/3 2/2
f 5/1 6/2 7/3 8/4
f 1/1 2/2 6/3 5/4
usemtl Blue
f 2/1 3/2 7/3 6/4
f 3/1 4/2 8/3 7/4
f 4/1 1/2 5/3 8/4
)";
}

inline std::string ObjCubeMtl() { return "newmtl Red\nKd 1 0 0\nmap_Kd maps\\red.png\nnewmtl Blue\nKd 0 0 1\n"; }

// A 3DS chunk: id, total length, payload.
inline void Chunk(std::vector<std::uint8_t>& out, std::uint16_t id, const std::vector<std::uint8_t>& payload) {
  Append(out, id);
  Append(out, static_cast<std::uint32_t>(6 + payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

inline void CString(std::vector<std::uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// A binary 3DS file: one material "Green" and a one-triangle mesh "Tri"
// (3DS is Z up already).
inline std::vector<std::uint8_t> ThreeDsTriangle() {
  std::vector<std::uint8_t> color;
  Chunk(color, 0x0011, {0, 255, 0});
  std::vector<std::uint8_t> material, name, diffuse;
  CString(name, "Green");
  Chunk(material, 0xA000, name);
  Chunk(material, 0xA020, color);

  std::vector<std::uint8_t> vertices, faces, faceMaterial, trimesh, object, local;
  Append(vertices, std::uint16_t{3});
  for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) Append(vertices, f);
  CString(faceMaterial, "Green");
  Append(faceMaterial, std::uint16_t{1});
  Append(faceMaterial, std::uint16_t{0});
  Append(faces, std::uint16_t{1});
  for (std::uint16_t i : {0, 1, 2, 7}) Append(faces, i);
  Chunk(faces, 0x4130, faceMaterial);
  for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) Append(local, f);
  Chunk(trimesh, 0x4110, vertices);
  Chunk(trimesh, 0x4120, faces);
  Chunk(trimesh, 0x4160, local);
  CString(object, "Tri");
  Chunk(object, 0x4100, trimesh);

  std::vector<std::uint8_t> editor, version, file;
  Chunk(editor, 0xAFFF, material);
  Chunk(editor, 0x4000, object);
  Append(version, std::uint32_t{3});
  std::vector<std::uint8_t> main;
  Chunk(main, 0x0002, version);
  Chunk(main, 0x3D3D, editor);
  Chunk(file, 0x4D4D, main);
  return file;
}

// An ASCII FBX 7.4 file with one triangle mesh "Wedge" (Z up, as 3ds Max
// writes it) and a material "Steel"; `unitScale` is its UnitScaleFactor
// (centimetres per unit: 100 is metres).
inline std::string FbxTriangle(const std::string& unitScale = "100") {
  return R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",2
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",1
		P: "FrontAxisSign", "int", "Integer", "",-1
		P: "CoordAxis", "int", "Integer", "",0
		P: "CoordAxisSign", "int", "Integer", "",1
		P: "UnitScaleFactor", "double", "Number", "",)" +
         unitScale + R"(
	}
}
Objects:  {
	Geometry: 1000, "Geometry::Wedge", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,2,0,0,0,2,0
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
		GeometryVersion: 124
		LayerElementMaterial: 0 {
			Version: 101
			Name: ""
			MappingInformationType: "AllSame"
			ReferenceInformationType: "IndexToDirect"
			Materials: *1 {
				a: 0
			}
		}
		Layer: 0 {
			Version: 100
			LayerElement:  {
				Type: "LayerElementMaterial"
				TypedIndex: 0
			}
		}
	}
	Model: 2000, "Model::Wedge", "Mesh" {
		Version: 232
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",1,2,3
			P: "UDP3DSMAX", "KString", "", "U", "spin = 2"
		}
	}
	Material: 3000, "Material::Steel", "" {
		Version: 102
		ShadingModel: "phong"
		Properties70:  {
			P: "DiffuseColor", "Color", "", "A",0.5,0.5,0.5
		}
	}
}
Connections:  {
	C: "OO",2000,0
	C: "OO",1000,2000
	C: "OO",3000,2000
}
)";
}

// Builds a small glTF: accessors over one buffer (embedded as a data URI)
// and the rest of the document given as JSON members.
class GltfBuilder {
public:
  // A float accessor of `type` ("SCALAR", "VEC2", "VEC3", "VEC4"); returns
  // its index.
  int Floats(const std::vector<float>& values, const char* type) {
    const int components = std::string(type) == "VEC2"   ? 2
                           : std::string(type) == "VEC3" ? 3
                           : std::string(type) == "VEC4" ? 4
                                                         : 1;
    const std::size_t offset = buffer_.size();
    for (float f : values) Append(buffer_, f);
    return Accessor(offset, 5126, values.size() / static_cast<std::size_t>(components), type);
  }
  int Indices(const std::vector<std::uint16_t>& values) {
    const std::size_t offset = buffer_.size();
    for (std::uint16_t i : values) Append(buffer_, i);
    while (buffer_.size() % 4) buffer_.push_back(0);
    return Accessor(offset, 5123, values.size(), "SCALAR");
  }
  // The document: `members` are the JSON members besides the buffer parts
  // ("nodes", "meshes", ...), without surrounding braces.
  std::string Json(const std::string& members) const {
    std::string json = R"({"asset": {"version": "2.0"}, "scene": 0, )" + members;
    json += R"(, "buffers": [{"byteLength": )" + std::to_string(buffer_.size()) +
            R"(, "uri": "data:application/octet-stream;base64,)" + Base64(buffer_) + R"("}])";
    json += R"(, "bufferViews": [)" + Join(views_) + "]";
    json += R"(, "accessors": [)" + Join(accessors_) + "]}";
    return json;
  }

private:
  int Accessor(std::size_t offset, int componentType, std::size_t count, const char* type) {
    const std::size_t length = buffer_.size() - offset;
    views_.push_back(R"({"buffer": 0, "byteOffset": )" + std::to_string(offset) + R"(, "byteLength": )" +
                     std::to_string(componentType == 5123 ? count * 2 : length) + "}");
    std::string accessor = R"({"bufferView": )" + std::to_string(views_.size() - 1) + R"(, "componentType": )" +
                           std::to_string(componentType) + R"(, "count": )" + std::to_string(count) + R"(, "type": ")" +
                           type + R"(")";
    accessors_.push_back(accessor + "}");
    return static_cast<int>(accessors_.size() - 1);
  }
  static std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
  }
  std::vector<std::uint8_t> buffer_;
  std::vector<std::string> views_, accessors_;
};

// A quad in the glTF's XY plane facing +Z (towards the viewer), with
// normals and texture coordinates; `extra` adds attributes such as
// "COLOR_0" or "TEXCOORD_1" (accessor indices made by the caller).
struct GltfQuadMesh {
  int position, normal, uv, indices;
};
inline GltfQuadMesh AddGltfQuad(GltfBuilder& gltf) {
  GltfQuadMesh q;
  q.position = gltf.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
  q.normal = gltf.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  q.uv = gltf.Floats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2");
  q.indices = gltf.Indices({0, 1, 2, 2, 3, 0});
  return q;
}
inline std::string QuadAttributes(const GltfQuadMesh& q, const std::string& extra = "") {
  return R"("attributes": {"POSITION": )" + std::to_string(q.position) + R"(, "NORMAL": )" + std::to_string(q.normal) +
         R"(, "TEXCOORD_0": )" + std::to_string(q.uv) + extra + R"(}, "indices": )" + std::to_string(q.indices);
}

} // namespace test
