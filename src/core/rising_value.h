#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tandrel {

// `now`, or one more than the last value taken from `last` when now is not
// past it: values that never repeat within the process, however close
// together (and from however many threads) they are taken.
inline int64_t nextRisingValue(std::atomic<int64_t>& last, int64_t now) {
  int64_t previous = last.load();
  int64_t next = 0;
  do {
    next = std::max(now, previous + 1);
  } while (!last.compare_exchange_weak(previous, next));
  return next;
}

}  // namespace tandrel
