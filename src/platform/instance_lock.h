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

  enum class Outcome {
    Acquired,
    HeldElsewhere, // another process (or another InstanceLock) holds it
    Unavailable,   // the lock file cannot be created or locked at all
  };

  // Takes the lock "<directory>/<name>.lock" without waiting. The directory
  // defaults to $XDG_RUNTIME_DIR, else /tmp (where the user id is added to
  // the name, so users do not block each other).
  Outcome Acquire(const std::string& name, const std::string& directory = "");
  void Release();
  bool Held() const { return fd_ >= 0; }

  // The lock file Acquire uses.
  static std::string LockPath(const std::string& name, const std::string& directory);

private:
  int fd_ = -1;
};

} // namespace platform
