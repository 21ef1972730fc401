#pragma once
// Small host scenes made in code for the exporter tests.

#include "exporters/common/export_frame.h"
#include "exporters/hosts/memory/memory_scene.h"

#include <memory>

namespace test {

using exporters::memory::MemoryNode;
using exporters::memory::MemoryObject;
using exporters::memory::MemoryScene;

// A node holding a box mesh under the root.
inline MemoryNode& AddBoxNode(MemoryScene& scene, const std::string& name, float size = 2.0f) {
  MemoryNode& node = scene.AddNode(name);
  node.object = MemoryObject::MakeMesh(exporters::memory::MakeBox(size, size, size));
  return node;
}

// A single triangle mesh with the given corners, smoothing group 1.
inline exporters::TriMesh Triangle(exporters::Point3 a, exporters::Point3 b, exporters::Point3 c) {
  exporters::TriMesh mesh;
  mesh.verts = {a, b, c};
  exporters::TriFace face;
  face.v = {0, 1, 2};
  face.smGroup = 1;
  mesh.faces.push_back(face);
  return mesh;
}

inline exporters::ExportOptions TmdOptions() {
  return exporters::ExportOptions::Defaults(exporters::ExporterKind::TMD);
}

} // namespace test
