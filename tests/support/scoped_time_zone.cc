/*
 * Changes TZ through a ScopedEnv, then calls tzset() so that libc rereads it, on entry and exit
 * alike.
 */
#include "support/scoped_time_zone.h"

#include <time.h>

namespace tandrel::testing {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  env_.emplace("TZ", zone);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  env_.reset();
  tzset();
}

}  // namespace tandrel::testing
