/*
 * Checks that a listener list stays usable when its listeners change it, or destroy it, in the
 * middle of a notification. Subscriptions own their registrations, so cancelling, moving or
 * replacing one decides who is called.
 */
#include "core/listener_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tandrel {
namespace {

TEST(ListenerList, ChangesDuringNotificationTakeEffectSafely) {
  ListenerList list;
  std::vector<std::string> calls;
  Subscription second;
  std::optional<Subscription> added;
  auto first = list.add([&] {
    calls.push_back("first");
    // The second listener is cancelled before its turn and is skipped in this same pass, while one
    // added now has to wait for the next pass. The guard adds it just once.
    second.cancel();
    if (!added) added = list.add([&] { calls.push_back("added"); });
  });
  second = list.add([&] { calls.push_back("second"); });
  auto third = list.add([&] { calls.push_back("third"); });

  list.notify();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  list.notify();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "added"}));
}

TEST(ListenerList, ListenerMayEndItsOwnSubscriptionOrTheList) {
  auto list = std::make_unique<ListenerList>();
  int calls = 0;
  Subscription self;
  self = list->add([&] {
    ++calls;
    self.cancel();
  });
  // Destroys the list while notify() is still running on it, so the loop must not touch the list
  // once this callback returns.
  auto destroyer = list->add([&] { list.reset(); });
  list->notify();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list, nullptr);
  // Ending a subscription after its list is gone does nothing.
  destroyer.cancel();
}

TEST(ListenerList, MovedSubscriptionKeepsOneRegistration) {
  ListenerList list;
  int calls = 0;
  Subscription outer;
  {
    auto inner = list.add([&] { ++calls; });
    outer = std::move(inner);
  }
  list.notify();
  EXPECT_EQ(calls, 1);
  // Assigning an empty subscription ends the registration held before.
  outer = Subscription();
  list.notify();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace tandrel
