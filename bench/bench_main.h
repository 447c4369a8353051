#pragma once

// The main of a benchmark program, in place of BENCHMARK_MAIN(): after the
// runs it ends the work that must finish before the process's exit handlers
// run (core/before_exit.h), such as the preview's render threads. Every
// program that opens a player or draws a preview uses it.

#include <benchmark/benchmark.h>

#include "core/before_exit.h"

namespace tandrel::bench {

inline int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  runBeforeExit();
  return 0;
}

}  // namespace tandrel::bench

#define TANDREL_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return tandrel::bench::runBenchmarks(argc, argv); }
