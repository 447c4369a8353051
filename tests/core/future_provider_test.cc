/*
 * Tests how a FutureProvider runs work on a worker thread and brings the result back through the
 * main loop. The provider under test squares an input held by another provider, so setting the
 * input replaces the running work. A gate can hold the worker back, which lets a test change the
 * input or destroy the container while work is still pending. Results arrive only while the main
 * loop runs, so the tests pump it until the value has settled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/container.h"
#include "core/main_loop.h"
#include "core/notifier.h"

namespace tandrel {
namespace {

// Lets a test decide when the work of the providers below may finish.
struct WorkGate {
  // release has to be declared before released, whose initializer takes the future from it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Set by the worker just before it returns or throws, so it means that the completion is close,
  // not that it has been posted.
  std::atomic<bool> finished = false;
};

const NotifierProvider<ValueNotifier<int>> inputProvider{
    "inputProvider", [](ProviderRef&) { return std::make_shared<ValueNotifier<int>>(1); }};

// The provider's builder takes the gate, while the two atomics below are written inside the work
// function on the worker and read by the test's thread.
std::shared_ptr<WorkGate> nextGate;
std::atomic<int> attempts = 0;
std::atomic<std::thread::id> workThread;

// Squares the input on a worker; waits for nextGate when one is set; fails on
// a negative input.
const FutureProvider<int> squareProvider{"squareProvider", [](ProviderRef& ref) {
                                           // Watching here, and not inside the work, ties a
                                           // rebuild to the input. The worker gets copies of the
                                           // input and the gate and does not touch ref.
                                           const int input = ref.watch(inputProvider);
                                           // The exchange empties nextGate, so a gate holds back
                                           // one run only and the next rebuild goes ahead
                                           // unhindered.
                                           auto gate = std::exchange(nextGate, nullptr);
                                           return std::function<int()>([input, gate] {
                                             workThread = std::this_thread::get_id();
                                             ++attempts;
                                             if (gate) gate->released.wait();
                                             if (gate) gate->finished = true;
                                             if (input < 0) throw std::runtime_error("negative");
                                             return input * input;
                                           });
                                         }};

class FutureProviderTest : public ::testing::Test {
 protected:
  // These globals outlive each test, so a leftover gate or count would leak into the next one.
  void SetUp() override {
    nextGate = nullptr;
    attempts = 0;
  }
  // Reading also starts the work when nothing listens yet, which the tests without a subscription
  // rely on.
  static bool settled(Container& container) {
    const auto value = container.read(squareProvider);
    return !value.isLoading() && !value.isRefreshing();
  }
  // Lets a completion that the worker is about to post reach the main loop.
  static void drainLateCompletions(const WorkGate& gate) {
    ASSERT_TRUE(runMainLoopUntil([&] { return gate.finished.load(); }, 5000));
    // The flag is set before the completion is posted, so the pause gives the worker time to post
    // it. The marker is then queued behind it, and once the marker has run, the completion has had
    // its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool marker = false;
    postToMain([&] { marker = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return marker; }, 5000));
  }
};

TEST_F(FutureProviderTest, LoadsOnWorkerThenDeliversValueOnMainLoop) {
  Container container;
  int told = 0;
  auto subscription = container.listen(squareProvider, [&] { ++told; });
  EXPECT_TRUE(container.read(squareProvider).isLoading());
  ASSERT_TRUE(runMainLoopUntil([&] { return settled(container); }, 5000));
  EXPECT_EQ(container.read(squareProvider).value(), 1);
  EXPECT_NE(workThread.load(), std::this_thread::get_id());
  EXPECT_EQ(told, 1);

  // The previous value stays, marked as refreshing, until the new one is in.
  container.notifier(inputProvider)->set(3);
  EXPECT_TRUE(container.read(squareProvider).isRefreshing());
  EXPECT_EQ(container.read(squareProvider).value(), 1);
  ASSERT_TRUE(runMainLoopUntil([&] { return settled(container); }, 5000));
  EXPECT_EQ(container.read(squareProvider).value(), 9);
  // One call came with the first value, and two more follow the new input: one for the refreshing
  // state and one for the value 9.
  EXPECT_EQ(told, 3);
}

TEST_F(FutureProviderTest, ErrorIsShownUntilRefreshRetries) {
  Container container;
  // The input is set before the first read, so the work runs once, on -2, and attempts stays at 1.
  container.notifier(inputProvider)->set(-2);
  ASSERT_TRUE(runMainLoopUntil([&] { return settled(container); }, 5000));
  const auto failed = container.read(squareProvider);
  ASSERT_TRUE(failed.hasError());
  EXPECT_THROW(failed.value(), std::runtime_error);
  EXPECT_EQ(attempts, 1);

  container.refresh(squareProvider);
  ASSERT_TRUE(runMainLoopUntil([&] { return settled(container); }, 5000));
  EXPECT_EQ(attempts, 2);
  EXPECT_TRUE(container.read(squareProvider).hasError());
}

TEST_F(FutureProviderTest, ResultOfReplacedWorkIsDropped) {
  Container container;
  auto slow = std::make_shared<WorkGate>();
  // listen starts the run for input 1, which takes the gate and waits. The run for 5 finds no gate
  // and finishes first; when the old run is released, its result 1 must not replace 25.
  nextGate = slow;
  auto subscription = container.listen(squareProvider, [] {});
  container.notifier(inputProvider)->set(5);
  ASSERT_TRUE(runMainLoopUntil([&] { return settled(container); }, 5000));
  EXPECT_EQ(container.read(squareProvider).value(), 25);

  slow->release.set_value();
  drainLateCompletions(*slow);
  EXPECT_EQ(container.read(squareProvider).value(), 25);
}

TEST_F(FutureProviderTest, CompletionAfterContainerIsGoneDoesNothing) {
  auto gate = std::make_shared<WorkGate>();
  nextGate = gate;
  int told = 0;
  // told is declared outside the block as well, since the listener refers to it.
  Subscription subscription;  // outlives the container on purpose
  {
    Container container;
    subscription = container.listen(squareProvider, [&] { ++told; });
    EXPECT_TRUE(container.read(squareProvider).isLoading());
  }
  // The gate opens only after the container is destroyed, so the result is certain to come too
  // late.
  gate->release.set_value();
  drainLateCompletions(*gate);
  EXPECT_EQ(told, 0) << "no listener hears of the late value";
  EXPECT_EQ(attempts, 1) << "the work is not started again";
}

TEST_F(FutureProviderTest, ValueOverrideSkipsTheWork) {
  Container container({squareProvider.overrideWithValue(42)});
  ASSERT_TRUE(runMainLoopUntil([&] { return settled(container); }, 5000));
  EXPECT_EQ(container.read(squareProvider).value(), 42);
  // Zero attempts show that the overridden provider did not run its work function.
  EXPECT_EQ(attempts, 0);
}

}  // namespace
}  // namespace tandrel
