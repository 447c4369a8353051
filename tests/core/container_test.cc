/*
 * Checks when a container creates, caches, re-creates and disposes provider values, and whom it
 * tells. Most of the providers hang off one root state, countsProvider; the tests change that
 * state through its notifier and then compare what happened. Several providers log their creation
 * and disposal in the shared events list, so the expected vectors fix the order of steps as well
 * as their number. The providers are constants shared by the tests, while the values live in the
 * container that each test builds for itself.
 */
#include "core/container.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/main_loop.h"
#include "core/notifier.h"

namespace tandrel {
namespace {

// What the providers below did, in order.
std::vector<std::string> events;

// Two independent fields, so a test can change one part of the state while the other stands still.
struct Counts {
  int jobs = 0;
  std::string label;
};

// Each setter copies the current state, changes one field and passes the whole to setState, so the
// other field keeps its value.
class CountsNotifier : public Notifier<Counts> {
 public:
  void setJobs(int jobs) {
    auto next = state();
    next.jobs = jobs;
    setState(next);
  }
  void setLabel(std::string label) {
    auto next = state();
    next.label = std::move(label);
    setState(next);
  }
};

const NotifierProvider<CountsNotifier> countsProvider{
    "countsProvider", [](ProviderRef&) { return std::make_shared<CountsNotifier>(); }};

const Provider<std::string> describedProvider{
    "describedProvider", [](ProviderRef& ref) {
      const auto counts = ref.watch(countsProvider);
      auto text = fmt::format("{} jobs, {}", counts.jobs, counts.label);
      events.push_back("create " + text);
      // The text is captured by value, so the dispose entry names the state this creation saw,
      // even though the counts have moved on by the time it runs.
      ref.onDispose([text] { events.push_back("dispose " + text); });
      return text;
    }};

const Provider<int> jobsTimesTenProvider{
    "jobsTimesTenProvider", [](ProviderRef& ref) {
      // The selector narrows the dependency to the job count: a label change leaves this value
      // alone.
      const int jobs = ref.watch(countsProvider, [](const Counts& counts) { return counts.jobs; });
      events.push_back(fmt::format("create jobs {}", jobs));
      ref.onDispose([jobs] { events.push_back(fmt::format("dispose jobs {}", jobs)); });
      return jobs * 10;
    }};

const Provider<int> labelReadOnceProvider{
    "labelReadOnceProvider", [](ProviderRef& ref) {
      events.push_back("create label");
      // read() takes the label without depending on it, so the length stays what it was at
      // creation.
      return static_cast<int>(ref.read(countsProvider).label.size());
    }};

class ContainerTest : public ::testing::Test {
 protected:
  // The list is global and outlives each test, so entries from an earlier test would break the
  // exact comparisons.
  void SetUp() override { events.clear(); }
};

TEST_F(ContainerTest, ValueIsCreatedOnceAndCached) {
  Container container;
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(container.read(describedProvider), "0 jobs, ");
  EXPECT_EQ(container.read(describedProvider), "0 jobs, ");
  EXPECT_EQ(events, (std::vector<std::string>{"create 0 jobs, "}));
}

TEST_F(ContainerTest, WatchedChangeRecreatesDisposesAndTellsListeners) {
  Container container;
  int told = 0;
  // Listening creates the value at once, which gives the first "create" entry. The callback reads
  // the provider again and must already get the new value, so its entry comes last.
  auto subscription = container.listen(describedProvider, [&] {
    ++told;
    events.push_back("listener sees " + container.read(describedProvider));
  });
  container.notifier(countsProvider)->setJobs(2);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"create 0 jobs, ", "dispose 0 jobs, ",
                                              "create 2 jobs, ", "listener sees 2 jobs, "}));
}

TEST_F(ContainerTest, UnlistenedValueIsRecreatedOnNextRead) {
  Container container;
  container.read(describedProvider);
  // With no listener, the first change only disposes the value. The second finds nothing left to
  // dispose, and creation waits for the read, so no value is ever built for label "a".
  container.notifier(countsProvider)->setLabel("a");
  container.notifier(countsProvider)->setLabel("b");
  EXPECT_EQ(events, (std::vector<std::string>{"create 0 jobs, ", "dispose 0 jobs, "}));
  EXPECT_EQ(container.read(describedProvider), "0 jobs, b");
}

TEST_F(ContainerTest, ReadOnceDoesNotRecreate) {
  Container container;
  container.notifier(countsProvider)->setLabel("abc");
  int told = 0;
  auto subscription = container.listen(labelReadOnceProvider, [&] { ++told; });
  container.notifier(countsProvider)->setLabel("abcdef");
  // Created while the label was "abc", hence 3; "abcdef" would give 6 if the value had been
  // re-created.
  EXPECT_EQ(container.read(labelReadOnceProvider), 3);
  EXPECT_EQ(told, 0);
}

TEST_F(ContainerTest, NarrowedWatchReactsOnlyToItsPart) {
  Container container;
  std::vector<int> seenByProvider;
  std::vector<int> seenByScreen;
  auto whole = container.listen(jobsTimesTenProvider, [&] {
    seenByProvider.push_back(container.read(jobsTimesTenProvider));
  });
  // This form of listen takes a selector and passes the selected part to the callback.
  auto narrowed = container.listen(
      countsProvider, [](const Counts& counts) { return counts.jobs; },
      [&](const int& jobs) { seenByScreen.push_back(jobs); });
  auto counts = container.notifier(countsProvider);
  // Only two of the five calls alter the job count: 0 to 3, then 3 to 0. The label changes and the
  // repeated 3 leave the selected part equal, so they reach neither listener. The provider
  // multiplies by ten, hence 30 and 0 beside 3 and 0.
  counts->setLabel("x");
  counts->setJobs(3);
  counts->setLabel("y");
  counts->setJobs(3);
  counts->setJobs(0);
  EXPECT_EQ(seenByProvider, (std::vector<int>{30, 0}));
  EXPECT_EQ(seenByScreen, (std::vector<int>{3, 0}));
  EXPECT_EQ(events, (std::vector<std::string>{"create jobs 0", "dispose jobs 0", "create jobs 3",
                                              "dispose jobs 3", "create jobs 0"}));
}

TEST_F(ContainerTest, ListenerRemovedDuringNotificationIsNotCalled) {
  Container container;
  std::vector<std::string> calls;
  // Declared before the first listener because that callback captures it by reference; it gets its
  // real subscription further down.
  Subscription second;
  auto first = container.listen(countsProvider, [&] {
    calls.push_back("first");
    second.cancel();
  });
  second = container.listen(countsProvider, [&] { calls.push_back("second"); });
  // The first listener cancels the second while this change is still being delivered, so the
  // second must be skipped even in the round already under way.
  container.notifier(countsProvider)->setJobs(1);
  container.notifier(countsProvider)->setJobs(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST_F(ContainerTest, RefreshRecreatesAndDestructionDisposesLatestFirst) {
  {
    Container container;
    container.read(describedProvider);
    // With no listener, refresh disposes the value but doesn't build a new one. The later setJobs
    // therefore logs nothing, and the next read creates straight from 1 job.
    container.refresh(describedProvider);
    container.notifier(countsProvider)->setJobs(1);
    container.read(describedProvider);
    container.read(jobsTimesTenProvider);
  }
  // Compared after the inner block, since the container's destruction adds the last two entries.
  // The jobs value was created last and so is disposed first.
  EXPECT_EQ(events,
            (std::vector<std::string>{"create 0 jobs, ", "dispose 0 jobs, ", "create 1 jobs, ",
                                      "create jobs 1", "dispose jobs 1", "dispose 1 jobs, "}));
}

TEST_F(ContainerTest, ValueOverridesReplaceProvidersOnceAtConstruction) {
  Container container({describedProvider.overrideWithValue("fixed")});
  EXPECT_EQ(container.read(describedProvider), "fixed");
  // The override takes the place of the create function, which never runs and so logs nothing.
  EXPECT_TRUE(events.empty());
  EXPECT_THROW(Container({describedProvider.overrideWithValue("a"),
                          describedProvider.overrideWithValue("b")}),
               std::invalid_argument);
}

// The first loop provider names the second before its definition, so it has to be declared here.
// The lambdas use each other only when a container runs them.
extern const Provider<int> loopBProvider;
const Provider<int> loopAProvider{"loopAProvider",
                                  [](ProviderRef& ref) { return ref.watch(loopBProvider) + 1; }};
const Provider<int> loopBProvider{"loopBProvider",
                                  [](ProviderRef& ref) { return ref.watch(loopAProvider) + 1; }};

TEST_F(ContainerTest, DependencyLoopFailsInsteadOfHanging) {
  Container container;
  EXPECT_THROW(container.read(loopAProvider), std::logic_error);
  // Entering the loop from the other side must fail too, in the same container that has just
  // failed once.
  EXPECT_THROW(container.read(loopBProvider), std::logic_error);
}

const Provider<int> changingInPlaceProvider{
    "changingInPlaceProvider", [](ProviderRef& ref) {
      // Calling the signal tells this provider's listeners that the value changed inside, without
      // replacing it. Here each change of the counts triggers it, while the value stays 7.
      auto signal = ref.changeSignal();
      // Fetching the notifier, unlike watch(), doesn't make a state change re-create this value.
      auto notifier = ref.notifier(countsProvider);
      // Kept by the dispose closure, like a service's
      // own signal connection.
      auto connection = std::make_shared<Subscription>(notifier->listen(signal));
      ref.onDispose([connection] { connection->cancel(); });
      events.push_back("create in place");
      return 7;
    }};

TEST_F(ContainerTest, ChangeSignalTellsListenersWithoutRecreating) {
  Container container;
  int told = 0;
  auto subscription = container.listen(changingInPlaceProvider, [&] { ++told; });
  container.notifier(countsProvider)->setJobs(4);
  container.notifier(countsProvider)->setJobs(5);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"create in place"}));
}

const Provider<int> leftProvider{
    "leftProvider", [](ProviderRef& ref) { return ref.watch(countsProvider).jobs + 1; }};
const Provider<int> rightProvider{
    "rightProvider", [](ProviderRef& ref) { return ref.watch(countsProvider).jobs * 2; }};
// Depends on the counts along two paths.
const Provider<int> bothSidesProvider{"bothSidesProvider", [](ProviderRef& ref) {
                                        const int left = ref.watch(leftProvider);
                                        const int right = ref.watch(rightProvider);
                                        events.push_back(fmt::format("both {} {}", left, right));
                                        return left + right;
                                      }};

// Both sides change on each setJobs, yet the value that joins them must be built once and never
// from a mix such as "both 11 0". For 10 jobs the sides are 11 and 20, so the listener sees 31;
// for 3 jobs they are 4 and 6, which gives 10.
TEST_F(ContainerTest, DiamondIsRecreatedOnceFromNewValuesOnly) {
  Container container;
  std::vector<int> told;
  auto subscription = container.listen(bothSidesProvider,
                                       [&] { told.push_back(container.read(bothSidesProvider)); });
  auto left = container.listen(leftProvider, [&] { events.push_back("left told"); });
  container.notifier(countsProvider)->setJobs(10);
  container.notifier(countsProvider)->setJobs(3);
  // Picks the joined value's creations out of the log, which also holds the "left told" entries.
  auto created = [] {
    std::vector<std::string> both;
    std::copy_if(events.begin(), events.end(), std::back_inserter(both),
                 [](const std::string& event) { return event.starts_with("both"); });
    return both;
  };
  EXPECT_EQ(created(), (std::vector<std::string>{"both 1 0", "both 11 20", "both 4 6"}));
  EXPECT_EQ(std::count(events.begin(), events.end(), "left told"), 2);
  EXPECT_EQ(told, (std::vector<int>{31, 10}));
  // A refresh of one side re-creates what depends on it once as well.
  container.refresh(rightProvider);
  // The right side comes out as 6 again, but refresh still re-creates the joined value and tells
  // its listener a third time. The left listener isn't told, so "both 4 6" stays the last entry.
  EXPECT_EQ(created().size(), 4u);
  EXPECT_EQ(events.back(), "both 4 6");
  EXPECT_EQ(told.size(), 3u);
}

const ProviderFamily<std::string, Provider<std::string>> greetingProvider{
    "greetingProvider", [](ProviderRef& ref, const std::string& name) {
      events.push_back("create " + name);
      return fmt::format("{} ({} jobs)", name, ref.watch(countsProvider).jobs);
    }};

TEST_F(ContainerTest, FamilyKeepsOneValuePerKey) {
  Container container;
  // Equal keys must yield the very same provider object, not just an equal one.
  EXPECT_EQ(&greetingProvider("ana"), &greetingProvider("ana"));
  EXPECT_EQ(container.read(greetingProvider("ana")), "ana (0 jobs)");
  EXPECT_EQ(container.read(greetingProvider("ben")), "ben (0 jobs)");
  EXPECT_EQ(container.read(greetingProvider("ana")), "ana (0 jobs)");
  container.notifier(countsProvider)->setJobs(1);
  EXPECT_EQ(container.read(greetingProvider("ben")), "ben (1 jobs)");
  // The change made both values stale, but only "ben" was read afterwards, so "ana" has a single
  // creation.
  EXPECT_EQ(events, (std::vector<std::string>{"create ana", "create ben", "create ben"}));
}

}  // namespace
}  // namespace tandrel
