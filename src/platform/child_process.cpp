/*
 * Runs a body in a forked child and reports how the child ended. RunInChild maps one shared atomic
 * int before the fork, so that MarkChildStage in the child writes a stage the parent can still
 * read after a crash. When a deadline is set, a close-on-exec pipe is also created; the parent
 * closes its write end, so end of file on the read end arrives once the child's copy is closed,
 * normally when it exits. PrepareChild sets up the child (crash signals, core dumps, address-space
 * limit, output, parent-death signal) before the body runs. Classify then turns the waitpid status
 * into a ChildOutcome.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

// Present only when a sanitizer runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace platform {

namespace {

// The stage word shared with the parent; set only in a child.
std::atomic<int>* gChildStage = nullptr;

// Sanitizer death callback: _exit skips exit handlers and leaves with the code that Classify reads
// as SanitizerStopped.
void EndStoppedChild() { ::_exit(kChildSanitizerExitCode); }

// The address space the process maps now, from /proc/self/statm (pages).
std::uint64_t MappedBytes() {
  // The first statm field is the total program size in pages, so 25600 pages of 4096 bytes give
  // 104857600 bytes. If the file cannot be read, pages stays 0 and PrepareChild sets no limit.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Called in the child right after the fork, before the body runs.
void PrepareChild(pid_t parent, const ChildOptions& options, std::uint64_t mapped) {
  // Crashes end the child the plain way, whoever handled them in the
  // parent; a sanitizer's report ends it through the callback.
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    std::signal(signal, SIG_DFL);
  }
  // The signal mask survives fork; unblocking these signals makes them take their default action
  // instead of staying pending.
  sigset_t crashSignals;
  sigemptyset(&crashSignals);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaddset(&crashSignals, signal);
  ::sigprocmask(SIG_UNBLOCK, &crashSignals, nullptr);
  // The weak declaration leaves this address null when no sanitizer runtime is linked, so the
  // check avoids a call through null.
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(EndStoppedChild);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  // The soft limit becomes the mapped size at fork time plus the extra, and is only ever lowered.
  // For example, 100 MiB mapped plus 50 MiB extra gives 150 MiB, unless the current soft limit is
  // already below that. The hard limit is untouched.
  if (options.extraAddressSpaceBytes > 0 && mapped > 0) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0) {
      const rlim_t wanted = static_cast<rlim_t>(mapped + options.extraAddressSpaceBytes);
      if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_AS, &limit);
      }
    }
  }
  if (options.quiet) {
    // If /dev/null cannot be opened, the child keeps the parent's output.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  // An orphaned child is not left running.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl ran, the death signal would never come; a changed parent id
  // shows this, and the child leaves.
  if (::getppid() != parent) ::_exit(EXIT_FAILURE);
}

// A signal is tested first. A body that exits with kChildSanitizerExitCode is indistinguishable
// from a sanitizer stop. Any status that is neither an exit nor a signal gives exitCode -1.
ChildOutcome Classify(pid_t pid, int status) {
  ChildOutcome outcome;
  outcome.pid = pid;
  if (WIFSIGNALED(status)) {
    outcome.end = ChildOutcome::End::Signalled;
    outcome.signal = WTERMSIG(status);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kChildSanitizerExitCode) {
    outcome.end = ChildOutcome::End::SanitizerStopped;
    outcome.exitCode = kChildSanitizerExitCode;
  } else {
    outcome.end = ChildOutcome::End::Exited;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return outcome;
}

// Retries only on EINTR, so a signal to the parent does not abandon the wait; any other failure
// returns -1 with errno set.
pid_t WaitBlocking(pid_t pid, int& status) {
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, 0);
    if (ended >= 0 || errno != EINTR) return ended;
  }
}

// Waits for the end of the pipe the child holds open; false at the
// deadline. Signals to this process (a fuzzer's alarm) do not end the wait.
bool WaitForHangUp(int fd, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Rounding up keeps a remainder such as 0.4 ms from becoming a 0 ms poll that would spin. The
    // cap at 1 << 30 keeps the timeout within int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (ready > 0) {
      char byte = 0;
      const ssize_t got = ::read(fd, &byte, 1);
      // A read of 0 is end of file, meaning every write end is closed. EINTR and EAGAIN loop
      // again, and any byte read is ignored.
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return true;
    } else if (ready < 0 && errno != EINTR) {
      return true; // cannot wait this way: the caller waits for the process
    }
  }
}

} // namespace

ChildOutcome RunInChild(const std::function<int()>& body, const ChildOptions& options) {
  const bool timed = options.deadlineSeconds > 0.0;
  int hangUp[2] = {-1, -1};
  // A failure here returns the default outcome: NotStarted, pid -1.
  if (timed && ::pipe2(hangUp, O_CLOEXEC) != 0) return {};
  // A shared anonymous mapping stays common to both processes after fork. Placement new constructs
  // the counter in it, starting at stage 0.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    if (timed) {
      ::close(hangUp[0]);
      ::close(hangUp[1]);
    }
    return {};
  }
  auto* stage = new (shared) std::atomic<int>(0);
  // Measured in the parent before the fork, so the child's limit is based on what it inherits.
  const std::uint64_t mapped = options.extraAddressSpaceBytes > 0 ? MappedBytes() : 0;
  const pid_t parent = ::getpid();
  // Children of a process that ignores SIGCHLD are reaped unseen; the
  // default action keeps their exit status for waitpid.
  struct sigaction childSignal {};
  ::sigaction(SIGCHLD, nullptr, &childSignal);
  const bool ignoredChildren = childSignal.sa_handler == SIG_IGN;
  if (ignoredChildren) std::signal(SIGCHLD, SIG_DFL);
  // Flushing first keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child keeps only the write end, open until it exits.
    if (timed) ::close(hangUp[0]);
    gChildStage = stage;
    PrepareChild(parent, options, mapped);
    // Only the low byte survives as an exit status: a return of 300 becomes 44.
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code & 0xff);
  }
  // Without this close the parent's own copy would keep the pipe open, and end of file would never
  // arrive.
  if (timed) ::close(hangUp[1]);
  ChildOutcome outcome;
  if (pid > 0) {
    int status = 0;
    pid_t ended = 0;
    // At the deadline, a non-blocking wait checks whether the child has just ended; if it has, its
    // status is classified normally. A child still running is killed and reaped, and is reported
    // as TimedOut.
    if (timed && !WaitForHangUp(hangUp[0], options.deadlineSeconds)) {
      ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == 0) {
        ::kill(pid, SIGKILL);
        WaitBlocking(pid, status);
        outcome.end = ChildOutcome::End::TimedOut;
        outcome.pid = pid;
      }
    } else {
      ended = WaitBlocking(pid, status);
    }
    // A waitpid failure that leaves the outcome NotStarted is reported as Lost, since the child
    // did start.
    if (ended == pid) {
      outcome = Classify(pid, status);
    } else if (outcome.end != ChildOutcome::End::TimedOut) {
      outcome.end = ChildOutcome::End::Lost;
      outcome.pid = pid;
    }
    // Read after the child is reaped, so its last store is seen.
    outcome.stage = stage->load();
  }
  // Restores the SIGCHLD disposition that was changed before the fork.
  if (ignoredChildren) std::signal(SIGCHLD, SIG_IGN);
  if (timed) ::close(hangUp[0]);
  ::munmap(shared, sizeof(std::atomic<int>));
  return outcome;
}

// gChildStage is set only in a child, so in the parent this does nothing.
void MarkChildStage(int stage) {
  if (gChildStage) gChildStage->store(stage);
}

// The TimedOut text uses options.deadlineSeconds, so the caller should pass the options of the
// run; %g prints 2.0 as "2" and 0.25 as "0.25".
std::string DescribeChildEnd(const ChildOutcome& outcome, const ChildOptions& options) {
  switch (outcome.end) {
    case ChildOutcome::End::Exited:
      return "exit code " + std::to_string(outcome.exitCode);
    case ChildOutcome::End::Signalled: {
      // strsignal can yield null, in which case only the number is printed.
      const char* name = ::strsignal(outcome.signal);
      return "signal " + std::to_string(outcome.signal) + (name ? std::string(", ") + name : std::string());
    }
    case ChildOutcome::End::SanitizerStopped:
      return "a sanitizer error";
    case ChildOutcome::End::TimedOut: {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", options.deadlineSeconds);
      return std::string("killed after ") + seconds + " seconds";
    }
    case ChildOutcome::End::Lost:
      return "ended unseen";
    case ChildOutcome::End::NotStarted:
      break;
  }
  return "not started";
}

} // namespace platform
