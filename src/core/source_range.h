#pragma once

#include <cstdint>

namespace tandrel {

// A span of source time in milliseconds of one media asset.
struct SourceRange {
  int64_t start = 0;
  int64_t end = 0;

  int64_t length() const { return end - start; }
  // The overlap as a share of the shorter range, 0 to 1.
  double overlapRatio(const SourceRange& other) const;

  bool operator==(const SourceRange&) const = default;
};

}  // namespace tandrel
