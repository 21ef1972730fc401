// The baseline of the exporter's timing runs: Assimp's own import of a file
// with the post-processing flags the exporter's host uses, and nothing else.
//
//   assimp_import_only FILE [--no-join]
//
// --no-join leaves out aiProcess_JoinIdenticalVertices. Prints the mesh,
// vertex and face counts; exit code 1 when the import fails.

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assimp_import_only FILE [--no-join]\n");
    return 2;
  }
  unsigned flags =
      aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
  if (argc > 2 && std::strcmp(argv[2], "--no-join") == 0) flags &= ~unsigned{aiProcess_JoinIdenticalVertices};
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(argv[1], flags);
  if (!scene) {
    std::fprintf(stderr, "assimp_import_only: %s\n", importer.GetErrorString());
    return 1;
  }
  unsigned long long vertices = 0, faces = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    vertices += scene->mMeshes[i]->mNumVertices;
    faces += scene->mMeshes[i]->mNumFaces;
  }
  std::printf("%u meshes, %llu vertices, %llu faces\n", scene->mNumMeshes, vertices, faces);
  return 0;
}
