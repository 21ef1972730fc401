/*
 * Runs an export body through platform::RunInChild and turns any end other than a normal exit into
 * a refusal of INPUT. A normal exit passes the child's code straight through, and when no child
 * could be started the body runs in this process instead. After a crash or kill, the atomic-write
 * leftovers tagged with the child's pid are removed from OUTPUT's folder. The last stage the child
 * marked decides whether the importer or the export is blamed, and a single line replaces any
 * progress bar on stderr before kExitRefused is returned.
 */
#include "contained_export.h"

#include "exit_codes.h"
#include "formats/atomic_write.h"
#include "platform/child_process.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

namespace export_tool {

namespace {

// A bare name such as "model.tmd" has no parent path, so its leftovers are looked for in ".", the
// working directory.
std::string FolderOf(const std::string& path) {
  std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// A signal sent to end the process, as against one raised by a fault.
bool StopSignal(int signal) { return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP; }

} // namespace

void MarkStage(int stage) { platform::MarkChildStage(stage); }

int RunContainedExport(const std::string& input, const std::string& output, const std::function<int()>& exportBody) {
  const platform::ChildOutcome outcome = platform::RunInChild(exportBody);
  switch (outcome.end) {
    case platform::ChildOutcome::End::Exited:
      return outcome.exitCode;
    case platform::ChildOutcome::End::NotStarted:
      return exportBody();
    default:
      break;
  }
  // Whatever the child was writing through a temporary file stays unwritten.
  formats::RemoveAtomicWriteLeftovers(FolderOf(output), outcome.pid);
  const std::string how = platform::DescribeChildEnd(outcome);
  // Only a Signalled end by one of the four stop signals reads as "was stopped"; any other signal
  // or abnormal end reads as "crashed".
  const bool stopped = outcome.end == platform::ChildOutcome::End::Signalled && StopSignal(outcome.signal);
  const std::string what = outcome.stage < kStageImported
                               ? std::string("the importer ") + (stopped ? "was stopped" : "crashed") + " reading it"
                               : std::string("the export ") + (stopped ? "was stopped" : "crashed");
  std::fflush(stdout);
  // The bar is drawn only on a terminal, and 94 blanks cover its 93 columns: '[', 30 bar cells, "]
  // " and 60 text columns.
  if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "\r%*s\r", 94, ""); // over a progress bar
  std::fprintf(stderr, "strumvale-export: refused %s: %s (%s); %s was not written\n", input.c_str(), what.c_str(),
               how.c_str(), output.c_str());
  return kExitRefused;
}

} // namespace export_tool
