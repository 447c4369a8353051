/*
 * Checks how the end of an action becomes one done report and at most one message, and tests two
 * small helpers besides. The table and the first-completion test go through runWith, which gathers
 * what was shown and reported; the background test needs the main loop and wires its callbacks
 * itself. The last two tests involve no action: one hands a message bar state its own tokens back,
 * the other trims texts.
 */
#include "controls/guarded_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/message_bar_state.h"
#include "core/app_failure.h"
#include "core/trim_white_space.h"

namespace tandrel {
namespace {

struct Outcome {
  std::vector<std::string> shown;
  std::vector<bool> done;
};

// The callbacks write to the local outcome, so the action must complete before this returns; one
// that finishes later would write to an object that is gone.
Outcome runWith(const AsyncAction& action, bool mounted = true) {
  Outcome outcome;
  runGuardedAction(
      action, {.isMounted = [mounted] { return mounted; },
               .showError = [&outcome](const std::string& text) { outcome.shown.push_back(text); },
               .onDone = [&outcome](bool ok) { outcome.done.push_back(ok); }});
  return outcome;
}

// The result is made when the action runs, not when the table is built, and done is called inside
// the action itself.
AsyncAction completingWith(std::function<Result<void>()> result) {
  return [result](const std::function<void(Result<void>)>& done) { done(result()); };
}

template <class E>
Result<void> failing(const char* text) {
  return Result<void>::failure(std::make_exception_ptr(E(text)));
}

TEST(GuardedActionTest, TurnsEachOutcomeIntoResultAndMessage) {
  struct Case {
    const char* name;
    AsyncAction action;
    bool mounted;
    std::vector<std::string> shown;
    bool ok;
  };
  const std::vector<Case> cases{
      {"success shows nothing",
       completingWith([] { return Result<void>::success(); }),
       true,
       {},
       true},
      {"failure shows its message",
       completingWith([] { return failing<ValidationFailure>("Name taken"); }),
       true,
       {"Name taken"},
       false},
      {"other exception shows its text",
       completingWith([] { return failing<std::runtime_error>("disk full"); }),
       true,
       {"disk full"},
       false},
      {"throwing before starting counts as failure",
       [](const std::function<void(Result<void>)>&) { throw NetworkFailure("Offline"); },
       true,
       {"Offline"},
       false},
      {"unmounted caller sees no message",
       completingWith([] { return failing<ValidationFailure>("Name taken"); }),
       false,
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = runWith(c.action, c.mounted);
    EXPECT_EQ(outcome.shown, c.shown);
    // The whole list is compared, so done must be called exactly once in each row. An unmounted
    // caller still hears false; only its message is dropped.
    EXPECT_EQ(outcome.done, std::vector<bool>{c.ok});
  }
}

TEST(GuardedActionTest, CountsOnlyTheFirstCompletion) {
  const auto outcome = runWith([](const std::function<void(Result<void>)>& done) {
    done(failing<ValidationFailure>("first"));
    done(Result<void>::success());
  });
  EXPECT_EQ(outcome.shown, std::vector<std::string>{"first"});
  EXPECT_EQ(outcome.done, std::vector<bool>{false});
}

TEST(GuardedActionTest, BackgroundWorkReportsOnTheMainLoop) {
  std::optional<bool> result;
  std::vector<std::string> shown;
  runGuardedAction(backgroundAction([] { throw ProcessFailure("ffmpeg failed"); }),
                   {.isMounted = [] { return true; },
                    .showError = [&](const std::string& text) { shown.push_back(text); },
                    .onDone = [&](bool ok) { result = ok; }});
  // Nothing may be reported inside the call: the result arrives once the main loop runs below.
  EXPECT_FALSE(result.has_value());
  ASSERT_TRUE(runMainLoopUntil([&] { return result.has_value(); }, 5000));
  EXPECT_FALSE(*result);
  EXPECT_EQ(shown, std::vector<std::string>{"ffmpeg failed"});
}

TEST(MessageBarStateTest, NewMessageReplacesAndOldTimeOutCannotHideIt) {
  MessageBarState state;
  const auto first = state.show({"Saved", false});
  const auto second = state.show({"Export failed", true});
  EXPECT_EQ(state.current(), (BarMessage{"Export failed", true}));
  // first is the token of the replaced message, so its time-out returns false and leaves the
  // second one showing.
  EXPECT_FALSE(state.expire(first));
  EXPECT_TRUE(state.current().has_value());
  EXPECT_TRUE(state.expire(second));
  EXPECT_FALSE(state.current().has_value());
  EXPECT_FALSE(state.expire(second));
}

// Spaces inside a text stay. Text that starts with the byte FF, which is not valid UTF-8, comes
// back whole, with its trailing space.
TEST(TrimWhiteSpaceTest, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"  My reel  ", "My reel"},
      {"\t\nname\r\n", "name"},
      {"\u00A0\u3000Jakarta\u2003", "Jakarta"},
      {"a  b", "a  b"},
      {"   ", ""},
      {"", ""},
      {"\xFF bad ", "\xFF bad "},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(trimWhiteSpace(input), expected) << input;
  }
}

}  // namespace
}  // namespace tandrel
