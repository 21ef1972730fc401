// strumvale-tool sync-test CHART.sng [--difficulty D] [--seed N] [--min-fps F] [--max-fps F]
// strumvale-tool sync-test --make-song DIR [--seconds S]
// Plays a song through the real mixer (silent output, simulated time) at
// irregular frame rates with occasional stalls and reports how far the song
// clock is from the backing stream's play position. --make-song writes a
// song made in code (default 180 s) to measure with.

#include "command.h"

#include "gameplay/simulation.h"
#include "gameplay/sync_test.h"

#include <cstdio>
#include <cstdlib>

namespace {

int RunSyncTestCommand(const tool::Args& args) {
  const std::string songDir = tool::OptionValue(args, "--make-song");
  if (!songDir.empty()) {
    const float seconds = static_cast<float>(std::atof(tool::OptionValue(args, "--seconds", "180").c_str()));
    const std::string path = gameplay::WriteSyncTestSong(songDir, seconds);
    if (path.empty()) {
      std::fprintf(stderr, "strumvale-tool sync-test: cannot write a %.0f s song to %s\n", static_cast<double>(seconds),
                   songDir.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
  }
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    std::fprintf(stderr,
                 "usage: strumvale-tool sync-test CHART.sng [--difficulty D] [--data DIR] [--seed N] [--period FRAMES] "
                 "[--min-fps F] "
                 "[--max-fps F] | --make-song DIR [--seconds S]\n");
    return 2;
  }
  gameplay::SyncTestOptions options;
  options.chartPath = args[0];
  options.programDirectory = tool::OptionValue(args, "--data");
  options.periodFrames = std::atoi(tool::OptionValue(args, "--period", "1024").c_str());
  const std::string difficulty = tool::OptionValue(args, "--difficulty", "3");
  if (!gameplay::ParseDifficulty(difficulty, options.difficulty)) {
    std::fprintf(stderr, "strumvale-tool sync-test: --difficulty must be 0-3 or easy, medium, hard, expert\n");
    return 2;
  }
  options.seed = static_cast<unsigned>(std::strtoul(tool::OptionValue(args, "--seed", "1").c_str(), nullptr, 10));
  options.minFps = static_cast<float>(std::atof(tool::OptionValue(args, "--min-fps", "30").c_str()));
  options.maxFps = static_cast<float>(std::atof(tool::OptionValue(args, "--max-fps", "240").c_str()));
  const gameplay::SyncTestResult r = gameplay::RunSyncTest(options);
  if (!r.ok) {
    std::fprintf(stderr, "strumvale-tool sync-test: %s: %s\n", options.chartPath.c_str(), r.error.c_str());
    return 1;
  }
  std::printf(
      "{\"frames\": %lld, \"stalls\": %d, \"songSeconds\": %.3f, \"medianMs\": %.2f, \"p99Ms\": %.2f, "
      "\"maxMs\": %.2f, \"endDriftMs\": %.2f, \"notesHit\": %d, \"notes\": %d}\n",
      r.frames, r.stalls, static_cast<double>(r.songSeconds), static_cast<double>(r.medianMs),
      static_cast<double>(r.p99Ms), static_cast<double>(r.maxMs), static_cast<double>(r.endDriftMs), r.notesHit,
      r.noteCount);
  return 0;
}

tool::CommandRegistrar registrar({"sync-test",
                                  "sync-test CHART.sng [--difficulty D] [--seed N] | --make-song DIR [--seconds S]"
                                  "   measure the song clock against the backing stream",
                                  RunSyncTestCommand});

} // namespace
