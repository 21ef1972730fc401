// strumvale-content DATA_DIR [--only NAME]...
// Writes the game's default content into DATA_DIR.

#include "generators.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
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
  std::vector<const content::Generator*> chosen;
  for (const content::Generator& generator : content::AllGenerators()) {
    if (only.empty() || std::find(only.begin(), only.end(), generator.name) != only.end()) chosen.push_back(&generator);
  }
  // The parts are independent: run them on as many threads as there are
  // cores, each thread taking the next part in list order. Every part is
  // deterministic on its own, so the files do not depend on the schedule.
  std::atomic<std::size_t> next{0};
  std::mutex printLock;
  auto worker = [&] {
    for (std::size_t i = next++; i < chosen.size(); i = next++) {
      auto start = std::chrono::steady_clock::now();
      chosen[i]->run(out);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::lock_guard<std::mutex> hold(printLock);
      if (!quiet) std::printf("strumvale-content: %-14s %6.2f s\n", chosen[i]->name, seconds);
    }
  };
  unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  const std::vector<std::string> errors = out.Errors();
  for (const std::string& error : errors) std::fprintf(stderr, "strumvale-content: %s\n", error.c_str());
  return errors.empty() ? 0 : 1;
}
