#pragma once
// A lock that only one running copy of the program can hold: an exclusive
// flock on a lock file. The lock goes away with the process, so a crashed
// copy never blocks the next start.

#include <string>

namespace platform {

class InstanceLock {
public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock "<directory>/<name>.lock" without waiting. The directory
  // defaults to $XDG_RUNTIME_DIR, else /tmp. False when another holder has it
  // (or the file cannot be created).
  bool Acquire(const std::string& name, const std::string& directory = "");
  void Release();
  bool Held() const { return fd_ >= 0; }

  static std::string DefaultDirectory();

private:
  int fd_ = -1;
};

} // namespace platform
