#pragma once
// The system's libassimp (not built with the fuzzers' instrumentation)
// crashes on some hostile files before the host sees a scene. Each input is
// therefore imported in a child process first, with the loaders, settings
// and steps of the real load; an input that ends the child (a crash, a
// sanitizer report, a hang, an allocation past the budget) is skipped. One
// that survives is run in-process as before, where the host's and the
// exporters' own code is fuzzed and its coverage counted.

#include "platform/child_process.h"

#include <cstdint>
#include <functional>

namespace fuzz {

// True when `import` returns in a child process.
inline bool ImportSurvives(const std::function<void()>& import) {
  platform::ChildOptions options;
  options.deadlineSeconds = 3.0;                             // well inside libFuzzer's -timeout
  options.extraAddressSpaceBytes = std::uint64_t{768} << 20; // below its -malloc_limit_mb
  options.quiet = true;
  const platform::ChildOutcome outcome = platform::RunInChild(
      [&] {
        import();
        return 0;
      },
      options);
  return outcome.end == platform::ChildOutcome::End::Exited && outcome.exitCode == 0;
}

} // namespace fuzz
