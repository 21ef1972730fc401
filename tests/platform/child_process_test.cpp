/*
 * Tests for platform::RunInChild, which runs a callable in a child process and returns a
 * ChildOutcome saying how it ended: an exit code, a signal, a timeout or a sanitizer stop. Stage
 * marks, deadlines, an address-space budget and quiet output are checked alongside.
 * ParentCrashHandlers installs handlers that exit with kParentHandlerCode, so a crashing child
 * that reports its real signal shows that the parent's handlers did not run in it.
 */
#include "platform/child_process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

// A weak declaration: without a sanitizer runtime linked in, the function's address is null, so
// every call here checks it first.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

using End = platform::ChildOutcome::End;

// Exit code of the parent's handlers; seeing it from a child means the child ran a parent handler
// instead of dying of its signal.
constexpr int kParentHandlerCode = 42;

// A write to a page that allows no access: a real SIGSEGV, which no
// sanitizer check catches first.
int WriteToProtectedPage() {
  // A 4096-byte PROT_NONE page. If the mapping fails, the body returns 1, and the segfault case
  // fails on its exit code instead of passing by accident.
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return 1;
  *static_cast<volatile int*>(page) = 1;
  return 0;
}

int HangForAMinute() {
  // 600 sleeps of 100 ms come to 60 s, far past the 0.3 s deadline and the 10 s upper bound of the
  // timeout test.
  for (int i = 0; i < 600; ++i) ::usleep(100000);
  return 0;
}

// Crash handlers of the parent, as a fuzzer installs them; a child that
// runs one ends with kParentHandlerCode instead of its signal.
void ParentHandler(int) { ::_exit(kParentHandlerCode); }
void ParentDeathCallback() { ::_exit(kParentHandlerCode); }

class ParentCrashHandlers {
public:
  // Saves the previous actions in order, SIGSEGV at index 0 and SIGABRT at index 1. The destructor
  // restores them by those indices.
  ParentCrashHandlers() {
    for (int signal : {SIGSEGV, SIGABRT}) {
      struct sigaction action {};
      action.sa_handler = ParentHandler;
      sigaction(signal, &action, &saved_.emplace_back());
    }
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(ParentDeathCallback);
  }
  ~ParentCrashHandlers() {
    sigaction(SIGSEGV, &saved_[0], nullptr);
    sigaction(SIGABRT, &saved_[1], nullptr);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
  }
  ParentCrashHandlers(const ParentCrashHandlers&) = delete;
  ParentCrashHandlers& operator=(const ParentCrashHandlers&) = delete;

private:
  // Holds the actions saved by the constructor, in the order the signals were listed there.
  std::vector<struct sigaction> saved_;
};

TEST(ChildProcess, ReportsHowTheChildEnded) {
  struct Case {
    const char* name;
    std::function<int()> body;
    End end;
    int exitCode;
    int signal;
    const char* description;
  };
  // A returned 259 keeps only the low 8 bits of the exit status: 259 & 0xFF = 3. Signalled cases
  // expect an exitCode of -1 and exited cases a signal of 0.
  const Case cases[] = {
      {"returns", [] { return 7; }, End::Exited, 7, 0, "exit code 7"},
      {"returns a wide code", [] { return 256 + 3; }, End::Exited, 3, 0, "exit code 3"},
      {"segfaults", WriteToProtectedPage, End::Signalled, -1, SIGSEGV, "signal 11"},
      {"aborts",
       [] {
         // abort never returns; the return statement only gives the lambda its int type.
         std::abort();
         return 0;
       },
       End::Signalled, -1, SIGABRT, "signal 6"},
      {"is killed",
       [] {
         ::raise(SIGKILL);
         return 0;
       },
       End::Signalled, -1, SIGKILL, "signal 9"},
  };
  // Kept in place for the whole loop, so every crashing case runs while a parent handler is
  // installed.
  ParentCrashHandlers parentHandlers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A generous 20 s deadline, so no case here ends as a timeout.
    platform::ChildOutcome outcome = platform::RunInChild(c.body, {.deadlineSeconds = 20.0});
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_GT(outcome.pid, 0);
    EXPECT_NE(outcome.pid, ::getpid());
    // Among these cases, Crashed is true exactly for the signalled ones.
    EXPECT_EQ(outcome.Crashed(), c.end == End::Signalled);
    // rfind with position 0 is a starts-with test. The full description is printed when it fails.
    EXPECT_EQ(platform::DescribeChildEnd(outcome).rfind(c.description, 0), 0u) << platform::DescribeChildEnd(outcome);
  }
  // The same without a deadline.
  EXPECT_EQ(platform::RunInChild(WriteToProtectedPage).signal, SIGSEGV);
  EXPECT_EQ(platform::RunInChild([] { return 5; }).exitCode, 5);
  // A caller that ignores SIGCHLD still learns the end, and keeps ignoring.
  std::signal(SIGCHLD, SIG_IGN);
  // When SIGCHLD is ignored, the kernel may reap children on its own. Both calls, with and without
  // a deadline, must still recover the exit code, and the disposition must stay SIG_IGN
  // afterwards.
  EXPECT_EQ(platform::RunInChild([] { return 6; }).exitCode, 6);
  EXPECT_EQ(platform::RunInChild([] { return 6; }, {.deadlineSeconds = 20.0}).exitCode, 6);
  struct sigaction childSignal {};
  sigaction(SIGCHLD, nullptr, &childSignal);
  EXPECT_EQ(childSignal.sa_handler, SIG_IGN);
  // Restores the default so later tests do not inherit the ignored SIGCHLD.
  std::signal(SIGCHLD, SIG_DFL);
}

TEST(ChildProcess, AChildPastItsDeadlineIsKilled) {
  const auto start = std::chrono::steady_clock::now();
  const platform::ChildOptions options{.deadlineSeconds = 0.3};
  platform::ChildOutcome outcome = platform::RunInChild(HangForAMinute, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(outcome.end, End::TimedOut);
  EXPECT_FALSE(outcome.Crashed());
  // At least the deadline must pass, and well under the 60 s the body would take, so the child was
  // killed early.
  EXPECT_GE(seconds, 0.3);
  EXPECT_LT(seconds, 10.0);
  // Given the options, the description names the deadline the child ran past.
  EXPECT_EQ(platform::DescribeChildEnd(outcome, options), "killed after 0.3 seconds");
  // Gone, not left running.
  EXPECT_NE(::kill(outcome.pid, 0), 0);
}

TEST(ChildProcess, TheStageAndBufferedOutputSurviveTheChild) {
  test::TempDir dir;
  const std::string path = dir.File("written.txt");
  platform::ChildOutcome outcome = platform::RunInChild([&] {
    platform::MarkChildStage(1);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return 1;
    std::fputs("buffered", file); // never closed: flushed on the way out
    platform::MarkChildStage(2);
    return 0;
  });
  EXPECT_EQ(outcome.end, End::Exited);
  EXPECT_EQ(outcome.exitCode, 0);
  // The outcome reports the last stage marked before the child exited.
  EXPECT_EQ(outcome.stage, 2);
  EXPECT_EQ(dir.Read("written.txt"), "buffered");

  outcome = platform::RunInChild([] {
    platform::MarkChildStage(3);
    return WriteToProtectedPage();
  });
  EXPECT_EQ(outcome.signal, SIGSEGV);
  // The stage mark is still reported when the child dies of a signal.
  EXPECT_EQ(outcome.stage, 3);
  platform::MarkChildStage(9); // outside a child: nothing happens
  // A fresh child reports stage 0, so neither earlier children nor the parent's own mark carries
  // over.
  EXPECT_EQ(platform::RunInChild([] { return 0; }).stage, 0);
}

TEST(ChildProcess, ASanitizerReportEndsTheChildWithItsOwnCode) {
  if (!__sanitizer_set_death_callback) GTEST_SKIP() << "no sanitizer runtime";
  // Parent handlers are installed, yet the expected end is SanitizerStopped and not
  // kParentHandlerCode.
  ParentCrashHandlers parentHandlers;
  platform::ChildOutcome outcome = platform::RunInChild([] {
    std::vector<char> bytes(8);
    volatile std::size_t past = bytes.size();
    char* data = bytes.data();
    // Index 8 is one past the end of the 8-byte buffer.
    data[past] = 1; // a heap overflow the address sanitizer reports
    return 0;
  });
  EXPECT_EQ(outcome.end, End::SanitizerStopped);
  EXPECT_TRUE(outcome.Crashed());
  EXPECT_EQ(platform::DescribeChildEnd(outcome), "a sanitizer error");
}

// Mapping a gigabyte fails past a budget of 256 MB, in the child only.
bool MapsAGigabyte() {
  // 1 << 30 bytes is 1 GiB, four times the 256 MiB budget.
  void* large = ::mmap(nullptr, std::size_t{1} << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (large == MAP_FAILED) return false;
  ::munmap(large, std::size_t{1} << 30);
  return true;
}

TEST(ChildProcess, AnAddressSpaceBudgetBindsTheChildOnly) {
  // 256 << 20 = 268435456 bytes of address space beyond what the child already uses.
  const platform::ChildOptions options{.extraAddressSpaceBytes = std::uint64_t{256} << 20};
  platform::ChildOutcome outcome = platform::RunInChild([] { return MapsAGigabyte() ? 1 : 0; }, options);
  EXPECT_EQ(outcome.end, End::Exited);
  EXPECT_EQ(outcome.exitCode, 0);
  // Without a budget the same child maps the gigabyte and returns 1, and the parent can still map
  // it afterwards.
  EXPECT_EQ(platform::RunInChild([] { return MapsAGigabyte() ? 1 : 0; }).exitCode, 1);
  EXPECT_TRUE(MapsAGigabyte());
}

TEST(ChildProcess, AQuietChildWritesNothingToTheSharedOutput) {
  test::TempDir dir;
  const std::string path = dir.File("stdout.txt");
  // Flushing first keeps output already buffered from landing in the file.
  std::fflush(stdout);
  // The saved descriptor lets stdout be restored once both children have run.
  const int saved = ::dup(STDOUT_FILENO);
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ::dup2(::fileno(file), STDOUT_FILENO);
  auto speak = [](const char* text) {
    return [text] {
      std::printf("%s", text);
      return 0;
    };
  };
  platform::ChildOptions quiet;
  quiet.quiet = true;
  // This child prints into the shared stdout, which now points at the file.
  platform::RunInChild(speak("heard "));
  platform::RunInChild(speak("silenced "), quiet);
  // Flushes the parent's buffer before stdout is pointed back, so the file holds everything
  // written.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::fclose(file);
  // Only the text from the child without quiet reached the file.
  EXPECT_EQ(dir.Read("stdout.txt"), "heard ");
}

} // namespace
