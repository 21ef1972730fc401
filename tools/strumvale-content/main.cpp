// strumvale-content DATA_DIR [--only NAME]...
// Writes the game's default content into DATA_DIR.

#include "generators.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::string root;
  std::vector<std::string> only;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "usage: strumvale-content DATA_DIR [--only PART]... [--quiet]\n"
          "Writes the game's default content (fonts, images, models, sounds, songs,\n"
          "configuration) into DATA_DIR. Exit code 0 on success, 1 on any failure.\n");
      return 0;
    } else if (root.empty()) {
      root = argv[i];
    } else {
      std::fprintf(stderr, "strumvale-content: unexpected argument '%s'\n", argv[i]);
      return 2;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: strumvale-content DATA_DIR [--only PART]...\n");
    return 2;
  }
  content::Output out(root);
  for (const content::Generator& generator : content::AllGenerators()) {
    if (!only.empty() && std::find(only.begin(), only.end(), generator.name) == only.end()) continue;
    auto start = std::chrono::steady_clock::now();
    generator.run(out);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet) std::printf("strumvale-content: %-14s %6.2f s\n", generator.name, seconds);
  }
  for (const std::string& error : out.Errors()) std::fprintf(stderr, "strumvale-content: %s\n", error.c_str());
  return out.Errors().empty() ? 0 : 1;
}
