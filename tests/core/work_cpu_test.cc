#include "core/work_cpu.h"

#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {
namespace {

constexpr double kBurnMs = 3;

double workTestThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Spends kBurnMs of the thread's CPU time.
void burn() {
  const double until = workTestThreadCpuMs() + kBurnMs;
  volatile unsigned sink = 0;
  while (workTestThreadCpuMs() < until) {
    for (unsigned i = 0; i < 1000; ++i) sink = sink + i;
  }
}

std::array<double, kWorkKinds> totals() {
  return {workCpuMs(WorkKind::other), workCpuMs(WorkKind::previewPlayer),
          workCpuMs(WorkKind::previewFrame)};
}

// A program of scopes: 'p', 'f' and 'o' open a scope of the preview player,
// the preview frame or other work; ')' ends the innermost; 'b' burns; '^'
// counts the innermost scope to the enclosing one's kind.
void runScopes(const std::string& program, std::vector<WorkKind>* kindsSeen = nullptr) {
  std::vector<std::unique_ptr<WorkScope>> open;
  for (const char step : program) {
    switch (step) {
      case 'p':
        open.push_back(std::make_unique<WorkScope>(WorkKind::previewPlayer));
        break;
      case 'f':
        open.push_back(std::make_unique<WorkScope>(WorkKind::previewFrame));
        break;
      case 'o':
        open.push_back(std::make_unique<WorkScope>(WorkKind::other));
        break;
      case ')':
        open.pop_back();
        break;
      case 'b':
        burn();
        break;
      case '^':
        open.back()->countToEnclosing();
        break;
      default:
        FAIL() << "unknown step " << step;
    }
    if (kindsSeen) kindsSeen->push_back(currentWorkKind());
  }
  while (!open.empty()) open.pop_back();
}

// Time goes to the innermost scope's kind; a scope counted to the enclosing
// one moves what it counted so far with it.
TEST(WorkCpu, TimeCountsToTheInnermostScopesKind) {
  struct Case {
    const char* program;
    // Burns expected per kind: other, preview player, preview frame.
    std::array<int, kWorkKinds> burns;
  };
  const std::vector<Case> cases = {
      {"b", {1, 0, 0}},      {"pb)", {0, 1, 0}},      {"pbfb)b)", {0, 2, 1}},
      {"pobb))", {2, 0, 0}}, {"ppb)b)", {0, 2, 0}},   {"pbfb^b))", {0, 3, 0}},
      {"pb^b)", {2, 0, 0}},  {"pfb)^b)b", {2, 0, 1}}, {"pfbpb)^b))", {0, 3, 0}},
  };
  countWorkCpu(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const auto before = totals();
    runScopes(c.program);
    const auto after = totals();
    for (std::size_t kind = 0; kind < kWorkKinds; ++kind) {
      SCOPED_TRACE(kind);
      const double spent = after[kind] - before[kind];
      // The steps around the burns cost microseconds.
      EXPECT_GE(spent, c.burns[kind] * kBurnMs - 0.01);
      EXPECT_LT(spent, c.burns[kind] * kBurnMs + kBurnMs / 2);
    }
  }
  countWorkCpu(false);
}

TEST(WorkCpu, NothingIsCountedWhileOff) {
  countWorkCpu(true);
  std::vector<WorkKind> on;
  runScopes("pf)", &on);
  EXPECT_EQ(on, (std::vector<WorkKind>{WorkKind::previewPlayer, WorkKind::previewFrame,
                                       WorkKind::previewPlayer}));
  countWorkCpu(false);
  const auto before = totals();
  std::vector<WorkKind> off;
  runScopes("pbfb))b", &off);
  EXPECT_EQ(totals(), before);
  EXPECT_EQ(off, std::vector<WorkKind>(7, WorkKind::other));
}

}  // namespace
}  // namespace tandrel
