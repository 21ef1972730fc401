/*
 * Turns the program arguments into AppOptions in one left-to-right pass. Flags only set booleans,
 * while options that take a value consume the next argument with ++i. The first missing, malformed
 * or unknown argument stores a message in error and returns at once, keeping whatever was parsed
 * before it. The argc/argv overload skips argv[0], copies the rest into strings and delegates.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace app {
namespace {

// Accepts only a whole decimal string from 0 to INT_MAX, since strtol must consume every
// character. Trailing text, overflow (errno) or a negative value return false, and out is written
// only on success.
bool ParseCount(const std::string& text, int& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseSeconds(const std::string& text, float& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The test !(value >= 0.0) also refuses NaN. The 1e6 cap refuses an infinite value and bounds
  // the number before it is narrowed to float.
  if (errno != 0 || *end != '\0' || !(value >= 0.0) || value > 1.0e6) return false;
  out = static_cast<float>(value);
  return true;
}

} // namespace

AppOptions ParseCommandLine(const std::vector<std::string>& args) {
  AppOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Every value option tests this before reading args[i + 1]. A consumed value is skipped by
    // ++i, so it is never read again as an option.
    bool hasValue = i + 1 < args.size();
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--frames") {
      if (!hasValue || !ParseCount(args[++i], options.maxFrames)) {
        options.error = "--frames needs a frame count";
        return options;
      }
    } else if (arg == "--screenshot-at") {
      if (!hasValue || !ParseCount(args[++i], options.screenshotAtFrame)) {
        options.error = "--screenshot-at needs a frame number";
        return options;
      }
    } else if (arg == "--input-script") {
      // Only an empty string is refused here; the file itself is not opened or checked.
      if (!hasValue || args[i + 1].empty()) {
        options.error = "--input-script needs a file";
        return options;
      }
      options.inputScript = args[++i];
    } else if (arg == "--fixed-dt") {
      char* end = nullptr;
      // end == start catches an empty or non-numeric value, and the range check bounds the rest.
      // For example, "0.5" is accepted, while "2" or "abc" is refused.
      double value = hasValue ? std::strtod(args[i + 1].c_str(), &end) : 0.0;
      if (!hasValue || end == args[i + 1].c_str() || *end != '\0' || !(value >= 0.001 && value <= 1.0)) {
        options.error = "--fixed-dt needs seconds from 0.001 to 1";
        return options;
      }
      options.fixedDt = static_cast<float>(value);
      ++i;
    } else if (arg == "--data") {
      if (!hasValue || args[i + 1].empty()) {
        options.error = "--data needs a directory";
        return options;
      }
      options.dataDirectory = args[++i];
    } else if (arg == "--song") {
      if (!hasValue || args[i + 1].empty()) {
        options.error = "--song needs a chart file";
        return options;
      }
      options.songPath = args[++i];
    } else if (arg == "--difficulty") {
      // ParseCount already refuses negatives, so only values above 3 need this extra test. A
      // refused value such as "7" has still been written into difficulty before the error returns.
      if (!hasValue || !ParseCount(args[++i], options.difficulty) || options.difficulty > 3) {
        options.error = "--difficulty needs 0, 1, 2 or 3";
        return options;
      }
    } else if (arg == "--autoplay") {
      options.autoplay = true;
    } else if (arg == "--report-missing") {
      options.reportMissing = true;
    } else if (arg == "--screenshot-at-time") {
      float time = 0.0f;
      if (!hasValue || !ParseSeconds(args[++i], time)) {
        options.error = "--screenshot-at-time needs a chart time in seconds";
        return options;
      }
      options.screenshotTimes.push_back(time);
      // Sorting after each push keeps screenshotTimes ascending, whatever order the options were
      // given in.
      std::sort(options.screenshotTimes.begin(), options.screenshotTimes.end());
    } else if (arg == "--pause-at") {
      if (!hasValue || !ParseSeconds(args[++i], options.pauseAt)) {
        options.error = "--pause-at needs a chart time in seconds";
        return options;
      }
    } else {
      options.error = "unknown option: " + arg;
      return options;
    }
  }
  return options;
}

AppOptions ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

} // namespace app
