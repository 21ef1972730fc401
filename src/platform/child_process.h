#pragma once
// Runs a function in a forked child process, so that a crash inside a
// library it calls (a third-party parser on a hostile file) ends the child
// and not the caller, and tells how the child ended.
//
// In the child the crash signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
// take their default action again, core dumps are off, and a sanitizer
// runtime, when present, ends the child through a death callback with
// kChildSanitizerExitCode: whatever handlers the parent installed (a fuzzer
// writing its crash artifact, a sanitizer report ending the program) never
// run as if the parent had crashed. The child dies with its parent.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The exit code of a child stopped by a sanitizer's error report (a body
// should not return it).
inline constexpr int kChildSanitizerExitCode = 86;

struct ChildOptions {
  // The child is killed when it runs longer; 0 waits for as long as it
  // takes.
  double deadlineSeconds = 0.0;
  // Address space the child may add to what it inherits (0: no limit). An
  // allocation past it fails in the child instead of growing the machine's
  // memory use, or a fuzzer's allocation limit being hit in the child.
  std::uint64_t extraAddressSpaceBytes = 0;
  // The child's standard output and error go to /dev/null (a sanitizer's
  // report included).
  bool quiet = false;
};

struct ChildOutcome {
  enum class End {
    Exited,           // the body returned (or the child exited): exitCode
    Signalled,        // a signal ended the child: signal
    SanitizerStopped, // a sanitizer found an error and stopped the child
    TimedOut,         // still running at the deadline; it was killed
    NotStarted,       // the child could not be created (fork failed)
    Lost,             // the child ran, but its end could not be learnt
  };
  End end = End::NotStarted;
  int exitCode = -1;
  int signal = 0;
  // The child's process id (it names what the child left, such as
  // temporary files); -1 when not started.
  int pid = -1;
  // The last value the child passed to MarkChildStage (0 when none).
  int stage = 0;

  // Ended by a crash: a signal, or a sanitizer's report.
  bool Crashed() const { return end == End::Signalled || end == End::SanitizerStopped; }
};

// Runs `body` in a child process whose exit code is its return value (taken
// modulo 256); the child flushes the C streams and leaves with _exit, so the
// parent's exit handlers and static destructors do not run in it. Standard
// input, output and error are shared with the parent, whose buffered output
// is flushed before the fork. Blocks until the child ends or the deadline.
ChildOutcome RunInChild(const std::function<int()>& body, const ChildOptions& options = {});

// In a body run by RunInChild: records how far it got, for the parent to
// read in ChildOutcome::stage even when the child crashes later. Does
// nothing elsewhere.
void MarkChildStage(int stage);

// How the child ended, in words: "exit code 3", "signal 11, Segmentation
// fault", "a sanitizer error", "killed after 2 seconds", ...
std::string DescribeChildEnd(const ChildOutcome& outcome, const ChildOptions& options = {});

} // namespace platform
