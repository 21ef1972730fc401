/*
 * Takes and releases an exclusive, non-blocking flock on a per-name lock file; fd_ at or above 0
 * means the lock is held, and the descriptor stays open for as long as it is.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace platform {

std::string InstanceLock::LockPath(const std::string& name, const std::string& directory) {
  // An explicit directory wins; a '/' is inserted only when it is missing.
  if (!directory.empty()) return directory + (directory.back() == '/' ? "" : "/") + name + ".lock";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/" + name + ".lock";
  return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

InstanceLock::Outcome InstanceLock::Acquire(const std::string& name, const std::string& directory) {
  // Any lock already held is dropped first, so acquiring again leaks no descriptor.
  Release();
  std::string path = LockPath(name, directory);
  // O_CLOEXEC keeps child processes from inheriting the descriptor and with it the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Outcome::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close can change it; any error other than EWOULDBLOCK is reported as
    // Unavailable.
    bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? Outcome::HeldElsewhere : Outcome::Unavailable;
  }
  fd_ = fd;
  return Outcome::Acquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // The lock file is left on disk; only the lock and descriptor go.
  fd_ = -1;
}

} // namespace platform
