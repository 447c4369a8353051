#pragma once

#include <cstdint>

namespace tandrel {

// A span of source time in milliseconds of one media asset.
struct SourceRange {
  int64_t start = 0;
  int64_t end = 0;

  bool operator==(const SourceRange&) const = default;
};

}  // namespace tandrel
