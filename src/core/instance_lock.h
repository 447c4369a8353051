#pragma once

#include <filesystem>
#include <optional>

#include "core/export.h"

namespace tandrel {

// An exclusive advisory lock (flock) on a file, held until the object goes.
// The kernel drops it when the process ends in any way, so a crash never
// leaves a stale lock. The descriptor is not inherited by child programs.
class TANDREL_EXPORT InstanceLock {
 public:
  // Takes the lock on file, creating the file when missing, without
  // waiting; none when another open of the file holds it. Throws
  // std::system_error when the file cannot be opened.
  static std::optional<InstanceLock> tryAcquire(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tandrel
