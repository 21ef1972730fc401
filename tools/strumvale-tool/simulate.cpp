// strumvale-tool simulate CHART.sng --difficulty D (--input SCRIPT | --autoplay)
//                                  [--fps N] [--log]
// Plays a song headless through the game's play screen and prints the
// result as one JSON object.

#include "command.h"
#include "json_output.h"

#include "gameplay/simulation.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tool::Json;

// Songs longer than this get a notice before the run.
constexpr double kLongSongSeconds = 20.0 * 60.0;

// "H:MM:SS" of a number of seconds.
std::string Clock(double seconds) {
  // Negative seconds clamp to 0 and fractions are dropped; hours are not padded: 3725.9 gives
  // "1:02:05".
  const long long s = static_cast<long long>(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

Json LogJson(const gameplay::LogEntry& entry) {
  using gameplay::LogEvent;
  // Indexed by the event's integer value, so these 12 names must stay in the order of LogEvent's
  // enumerators.
  static const char* const kNames[] = {
      "hit",        "miss",  "overstrum", "sustainDropped", "starPowerActivated", "starPowerEnded", "songCompleted",
      "songFailed", "pause", "resume",    "rock",           "starPower"};
  // Every entry has frame, time and event; the switch adds per-event fields, and the same flag
  // means byTap for a hit but silent for a miss.
  Json out = {{"frame", entry.frame}, {"time", entry.time}, {"event", kNames[static_cast<int>(entry.event)]}};
  switch (entry.event) {
    case LogEvent::Hit:
      out["lane"] = entry.lane;
      out["tick"] = entry.tick;
      out["byTap"] = entry.flag;
      break;
    case LogEvent::Miss:
      out["lane"] = entry.lane;
      out["tick"] = entry.tick;
      out["silent"] = entry.flag;
      break;
    case LogEvent::SustainDropped:
      out["lane"] = entry.lane;
      out["tick"] = entry.tick;
      break;
    case LogEvent::Rock:
    case LogEvent::StarPower:
      out["value"] = entry.value;
      break;
    default:
      break;
  }
  return out;
}

// One JSON object: the performance, the notes per lane and, when asked, the
// frame log.
Json ResultJson(const gameplay::SimulationResult& result, bool withLog) {
  Json notes = Json::array();
  for (const std::vector<gameplay::SimulatedNote>& lane : result.notes) {
    Json list = Json::array();
    for (const gameplay::SimulatedNote& note : lane) {
      list.push_back({{"tick", note.tick}, {"hit", note.hit}, {"missed", note.missed}, {"hitByTap", note.hitByTap}});
    }
    notes.push_back(std::move(list));
  }
  Json out = {{"score", result.score},         {"multiplier", result.multiplier},
              {"streak", result.streak},       {"bestStreak", result.bestStreak},
              {"notesHit", result.notesHit},   {"percent", result.percent},
              {"stars", result.stars},         {"rock", result.rock},
              {"starPower", result.starPower}, {"starPowerActive", result.starPowerActive},
              {"failed", result.failed},       {"ended", result.ended},
              {"notes", std::move(notes)}};
  if (withLog) {
    Json log = Json::array();
    for (const gameplay::LogEntry& entry : result.log) log.push_back(LogJson(entry));
    out["log"] = std::move(log);
  }
  return out;
}

int RunSimulate(const tool::Args& args) {
  // The chart path must come first; a leading "--" means it is missing.
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    std::fprintf(
        stderr,
        "usage: strumvale-tool simulate CHART.sng --difficulty D (--input SCRIPT | --autoplay) [--fps N] [--log]\n");
    return 2;
  }
  gameplay::SimulationOptions options;
  options.chartPath = args[0];
  const std::string difficulty = tool::OptionValue(args, "--difficulty", "3");
  // The default is "3"; anything the parser rejects is a usage error with exit code 2.
  if (!gameplay::ParseDifficulty(difficulty, options.difficulty)) {
    std::fprintf(stderr,
                 "strumvale-tool simulate: --difficulty must be 0-3 or easy, medium, hard, expert (not \"%s\")\n",
                 difficulty.c_str());
    return 2;
  }
  // Defaults to 1000; a non-numeric value becomes 0 and fails the range check below.
  options.fps = std::atoi(tool::OptionValue(args, "--fps", "1000").c_str());
  options.autoplay = tool::HasFlag(args, "--autoplay");
  options.log = tool::HasFlag(args, "--log");
  const std::string script = tool::OptionValue(args, "--input");
  // True when both are given or neither: --autoplay with --input makes both sides true.
  if (options.autoplay == !script.empty()) {
    std::fprintf(stderr, "strumvale-tool simulate: give exactly one of --input SCRIPT and --autoplay\n");
    return 2;
  }
  if (options.fps <= 0 || options.fps > 100000) {
    std::fprintf(stderr, "strumvale-tool simulate: --fps must be 1 to 100000\n");
    return 2;
  }
  if (!script.empty()) {
    std::vector<std::uint8_t> bytes;
    // Scripts are read up to 64u << 20 bytes (64 MiB).
    if (!platform::ReadFile(script, bytes, 64u << 20)) {
      std::fprintf(stderr, "strumvale-tool simulate: cannot read %s\n", script.c_str());
      return 2;
    }
    std::string error;
    // The view borrows bytes, which outlives the parse call.
    if (!gameplay::ParseInputScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                    options.script, error)) {
      std::fprintf(stderr, "strumvale-tool simulate: %s: %s\n", script.c_str(), error.c_str());
      return 2;
    }
  }
  // A chart may end hours into its song (a stray note far out, a very slow
  // tempo): say so before grinding through it, and how to stop.
  options.onChartLoaded = [&options](double seconds) {
    if (seconds <= kLongSongSeconds) return;
    const double simulated = std::min(seconds, options.maxSeconds);
    std::fprintf(stderr,
                 "strumvale-tool simulate: %s: the song lasts %s; simulating %s (%.0f frames at %d fps); "
                 "Ctrl+C stops\n",
                 options.chartPath.c_str(), Clock(seconds).c_str(), Clock(simulated).c_str(), simulated * options.fps,
                 options.fps);
  };
  gameplay::SimulationResult result = gameplay::RunSimulation(options);
  // Reaching the time limit only adds a notice; the partial result is still printed and the exit
  // code is 0.
  if (result.ok && result.reachedTimeLimit)
    std::fprintf(stderr, "strumvale-tool simulate: %s: stopped at the limit of %s before the song's end\n",
                 options.chartPath.c_str(), Clock(options.maxSeconds).c_str());
  // Simulation failures exit with 1, set apart from the usage and input errors above, which exit
  // with 2.
  if (!result.ok) {
    std::fprintf(stderr, "strumvale-tool simulate: %s: %s\n", options.chartPath.c_str(), result.error.c_str());
    return 1;
  }
  tool::PrintJson(ResultJson(result, options.log), -1);
  return 0;
}

tool::CommandRegistrar registrar({"simulate",
                                  "simulate CHART.sng --difficulty D (--input SCRIPT | --autoplay) [--fps N] [--log]"
                                  "   play a song headless, print the result as JSON",
                                  RunSimulate});

} // namespace
