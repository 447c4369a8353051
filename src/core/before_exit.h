#pragma once

#include <functional>

#include "core/export.h"

namespace tandrel {

// Work the process must finish before its exit handlers run: for threads that
// run code of a library whose state those handlers free (a library may
// register such a handler at any time, even after ours, so an exit handler
// of our own cannot come first). Thread-safe. The main() of each program
// that may run such threads (the runner, the tests, the benches of players
// and previews) calls runBeforeExit() once it is done, before it returns;
// a process ended by exit() elsewhere skips it.
TANDREL_EXPORT void addBeforeExit(std::function<void()> work);
// Runs, on the calling thread, the work added so far, each once, newest
// first.
TANDREL_EXPORT void runBeforeExit();
// Keeps an object that can no longer be freed (what freeing it needs, such
// as a thread's GL context, ended with the process's end) reachable and
// unfreed until the process exits, so leak checks see it kept, not lost.
// Thread-safe.
TANDREL_EXPORT void keepUnfreedUntilExit(const void* object);

}  // namespace tandrel
