#pragma once

#include <optional>
#include <string>

#include "support/test_support.h"

namespace tandrel::testing {

// Sets the process's local time zone (TZ) for its lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> env_;
};

}  // namespace tandrel::testing
