#pragma once

// The shared library is built with hidden visibility: only what the runner
// calls is exported, which keeps its symbol table and start-up relocations
// small. Mark such a function or class with TANDREL_EXPORT.
#define TANDREL_EXPORT __attribute__((visibility("default")))
