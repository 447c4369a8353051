/*
 * Checks how the state of a profile becomes a greeting, first through greetingName and
 * greetingHeading alone, then in a GreetingHeader shown in a window. Loading, failure, nobody
 * signed in and an empty first word all have to end in the neutral "Hi there".
 */
#include "account/ui/greeting_header.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "account/account_providers.h"
#include "account/greeting.h"
#include "core/container.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using Profile = AsyncValue<std::optional<AccountProfile>>;

Profile signedIn(const std::string& name) { return Profile::data(AccountProfile{.name = name}); }

TEST(GreetingHeader, GreetsByTheFirstWordOfTheName) {
  const auto texts = AppLocalizations::forLocale("en");
  struct Case {
    std::string name;
    Profile profile;
    std::string heading;
  };
  const std::vector<Case> cases{
      {"loading", Profile::loading(), "Hi there"},
      {"nobody signed in", Profile::data(std::nullopt), "Hi there"},
      {"failed", Profile::failure(std::make_exception_ptr(std::runtime_error("x"))), "Hi there"},
      {"two words", signedIn("Ana Maria"), "Hi, Ana"},
      {"one word", signedIn("Ana"), "Hi, Ana"},
      {"a leading space gives an empty first word", signedIn(" Ana"), "Hi there"},
      {"empty name", signedIn(""), "Hi there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(greetingHeading(texts, greetingName(c.profile)), c.heading);
  }
}

TEST(GreetingHeader, FollowsTheProfile) {
  testing::ensureThemedGtk();
  // Declared before the window, so it is destroyed after it and the header never outlives the
  // container it was given.
  Container container({accountProfileProvider.overrideWithValue(
      std::optional<AccountProfile>(AccountProfile{.name = "Ana Maria"}))});
  testing::TestWindow window(400, 120);
  auto* header = Gtk::make_managed<GreetingHeader>(container, AppLocalizations::forLocale("en"));
  window.show(*header);
  // The heading may follow the profile only once the main loop has run, so the test waits for it
  // rather than reading it at once.
  EXPECT_TRUE(testing::waitUntil([&] { return header->heading() == "Hi, Ana"; }));
  EXPECT_EQ(header->subtitle(), "What will you make today?");
}

}  // namespace
}  // namespace tandrel
