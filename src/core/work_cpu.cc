#include "core/work_cpu.h"

#include <time.h>

#include <array>
#include <cstddef>
#include <vector>

namespace tandrel {

namespace {

double threadCpuNowMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct OpenScope {
  WorkKind kind;
  // What this scope counted itself, scopes inside it left out.
  double ownMs = 0;
};

struct WorkCpuCounts {
  bool on = false;
  std::array<double, kWorkKinds> totals{};
  std::vector<OpenScope> open;
  // The clock when time was last counted.
  double countedUntilMs = 0;

  // Counts the time since the last count to the innermost scope's kind.
  void countUntilNow() {
    const double now = threadCpuNowMs();
    const double spent = now - countedUntilMs;
    countedUntilMs = now;
    if (open.empty()) {
      totals[static_cast<std::size_t>(WorkKind::other)] += spent;
      return;
    }
    totals[static_cast<std::size_t>(open.back().kind)] += spent;
    open.back().ownMs += spent;
  }
};

WorkCpuCounts& counts() {
  thread_local WorkCpuCounts state;
  return state;
}

}  // namespace

void countWorkCpu(bool on) {
  WorkCpuCounts& state = counts();
  if (on && !state.on) state.countedUntilMs = threadCpuNowMs();
  state.on = on;
}

double workCpuMs(WorkKind kind) {
  WorkCpuCounts& state = counts();
  if (state.on) state.countUntilNow();
  return state.totals[static_cast<std::size_t>(kind)];
}

WorkKind currentWorkKind() noexcept {
  const WorkCpuCounts& state = counts();
  return state.on && !state.open.empty() ? state.open.back().kind : WorkKind::other;
}

WorkScope::WorkScope(WorkKind kind) {
  WorkCpuCounts& state = counts();
  // A scope of the kind already counting changes nothing: it reads no clock
  // (a thread's CPU clock costs a system call).
  if (!state.on || kind == (state.open.empty() ? WorkKind::other : state.open.back().kind)) {
    return;
  }
  state.countUntilNow();
  state.open.push_back({kind});
  counting_ = true;
}

WorkScope::~WorkScope() {
  if (!counting_) return;
  WorkCpuCounts& state = counts();
  state.countUntilNow();
  const OpenScope done = state.open.back();
  state.open.pop_back();
  // A scope counted to the enclosing one's kind is time the enclosing one
  // spent.
  if (!state.open.empty() && state.open.back().kind == done.kind) {
    state.open.back().ownMs += done.ownMs;
  }
}

void WorkScope::countToEnclosing() {
  if (!counting_) return;
  WorkCpuCounts& state = counts();
  state.countUntilNow();
  OpenScope& self = state.open.back();
  const WorkKind enclosing =
      state.open.size() > 1 ? state.open[state.open.size() - 2].kind : WorkKind::other;
  state.totals[static_cast<std::size_t>(self.kind)] -= self.ownMs;
  state.totals[static_cast<std::size_t>(enclosing)] += self.ownMs;
  self.kind = enclosing;
}

}  // namespace tandrel
