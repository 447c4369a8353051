/*
 * Checks two pieces of preview timing without real media or clocks. The first is a pure decision,
 * fed a table of deviations and compared with the expected seek and rate. The second is a
 * coroutine runner, driven by tasks that stop at a gate until the test opens it, so each test
 * decides when a task ends. Gates records the start order, which shows which tasks ran and which
 * were replaced.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "preview/coalescing_task_runner.h"
#include "preview/completion.h"
#include "preview/sync_action.h"
#include "task_outcome.h"

namespace tandrel {
namespace {

TEST(DecideSyncAction, SeeksOrNudgesByTheDeviation) {
  struct Case {
    int64_t deviation;  // position - target
    bool playing;
    double rate;
    SyncAction expected;
  };
  constexpr int64_t target = 5000;
  // The rows sit on the limits: 40 is still tolerated, while 41 seeks when paused. During playback
  // the rate absorbs up to 200 and 201 seeks. A nudge is rate × (1 − deviation / 400), limited to
  // 15 %: -100 gives 0.25, cut to 0.15, so 1.15.
  for (const auto& c : {
           Case{40, true, 1, {std::nullopt, 1}},
           Case{-40, true, 1, {std::nullopt, 1}},
           Case{-100, true, 1, {std::nullopt, 1.15}},  // late: speeds up, clamped
           Case{60, true, 1, {std::nullopt, 0.85}},    // early: slows down, clamped
           Case{-48, true, 1, {std::nullopt, 1.12}},   // -48 / 400 inside the clamp
           Case{-48, true, 2, {std::nullopt, 2.24}},   // nudges the item's own rate
           Case{200, true, 1, {std::nullopt, 0.85}},
           Case{201, true, 1, {target, 1}},
           Case{-201, true, 0.5, {target, 0.5}},
           Case{41, false, 1, {target, 1}},
           Case{40, false, 1, {std::nullopt, 1}},
           Case{-150, false, 1.5, {target, 1.5}},
       }) {
    const auto action = decideSyncAction(target + c.deviation, target, c.playing, c.rate);
    EXPECT_EQ(action.seek, c.expected.seek) << c.deviation << " " << c.playing;
    EXPECT_NEAR(action.rate, c.expected.rate, 1e-12) << c.deviation << " " << c.playing;
  }
  EXPECT_EQ((SyncAction{1200, 1.15}).text(), "SyncAction(seek: 1200, rate: 1.15)");
  EXPECT_EQ((SyncAction{std::nullopt, 1}).text(), "SyncAction(seek: none, rate: 1)");
}

// Tasks that log their start and wait for the test to let them end.
struct Gates {
  std::vector<std::string> started;
  std::vector<Completion<bool>> gates;

  CoalescingTaskRunner::TaskFn task(std::string name, bool fails = false) {
    return [this, name, fails]() -> Task<void> {
      started.push_back(name);
      Completion<bool> gate;
      // The stored copy and the awaited gate share one completion, so completing the copy resumes
      // this task.
      gates.push_back(gate);
      co_await gate;
      if (fails) throw std::runtime_error(name + " failed");
    };
  }
  void openNext() {
    // The gate leaves the list before it completes, because completing resumes the task inline and
    // the runner may then start another task that appends to the same vector.
    auto gate = gates.front();
    gates.erase(gates.begin());
    gate.complete(true);
  }
};

TEST(CoalescingTaskRunner, ABurstRunsTheFirstAndTheLast) {
  CoalescingTaskRunner runner;
  Gates gates;
  std::vector<std::shared_ptr<testing::TaskOutcome>> outcomes;
  for (const char* name : {"1", "2", "3", "4", "5"}) {
    outcomes.push_back(testing::watch(runner.run(gates.task(name))));
  }
  EXPECT_EQ(gates.started, std::vector<std::string>{"1"});
  for (size_t i = 1; i < outcomes.size(); ++i) EXPECT_TRUE(outcomes[i]->done) << "parked at once";
  EXPECT_FALSE(outcomes[0]->done);
  gates.openNext();
  // Each parked task replaced the one before it, so 2, 3 and 4 never start.
  EXPECT_EQ(gates.started, (std::vector<std::string>{"1", "5"}));
  EXPECT_TRUE(runner.busy());
  gates.openNext();
  EXPECT_TRUE(outcomes[0]->done);
  EXPECT_FALSE(outcomes[0]->failure);
  EXPECT_FALSE(runner.busy());
}

TEST(CoalescingTaskRunner, AFailureLeavesTheWaitingTaskParkedForTheNextCall) {
  CoalescingTaskRunner runner;
  Gates gates;
  auto first = testing::watch(runner.run(gates.task("1", true)));
  auto parked = testing::watch(runner.run(gates.task("2")));
  gates.openNext();
  ASSERT_TRUE(first->done);
  EXPECT_TRUE(first->failure);
  EXPECT_FALSE(runner.busy());
  EXPECT_EQ(gates.started, std::vector<std::string>{"1"});

  // The runner is idle, so 3 starts at once, ahead of the older 2, which follows when 3 ends.
  auto next = testing::watch(runner.run(gates.task("3")));
  gates.openNext();
  EXPECT_EQ(gates.started, (std::vector<std::string>{"1", "3", "2"}));
  gates.openNext();
  EXPECT_TRUE(next->done);
  EXPECT_FALSE(next->failure);
}

}  // namespace
}  // namespace tandrel
