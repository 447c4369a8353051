#pragma once

#include "core/export.h"

namespace tandrel {

// Records that the start-up reached a named moment ("main", "entry-end",
// "first-frame"), for bench/startup: when the environment variable
// TANDREL_STARTUP_MARKS names a file, appends the line "<name> <µs>" with
// the CLOCK_MONOTONIC time to it; otherwise does nothing. Thread-safe.
TANDREL_EXPORT void markStartup(const char* name);

}  // namespace tandrel
