/*
 * Divides the overlap by the shorter length: 0–1000 and 500–700 share 200 of 200, giving 1.
 */
#include "core/source_range.h"

#include <algorithm>

namespace tandrel {

double SourceRange::overlapRatio(const SourceRange& other) const {
  const int64_t overlap = std::min(end, other.end) - std::max(start, other.start);
  // Also catches empty ranges, whose zero length would otherwise be the divisor.
  if (overlap <= 0) return 0;
  return static_cast<double>(overlap) / static_cast<double>(std::min(length(), other.length()));
}

}  // namespace tandrel
