/*
 * Tests how AccountSession's signed-in flag follows the stored token, and how a profile is read
 * from the service's JSON. A session starts out loading; the tests let that first read finish on
 * the main loop, run an operation to its end, then compare the flag, the keyring and the requests
 * received. Service and keyring are made to fail separately, which shows which of them decides the
 * outcome of signing out.
 */
#include "account/account_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/account_profile.h"
#include "account/cloud_api_failure.h"
#include "cloud_harness.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::CloudHarness;

// Waits on the main loop for the session's first read.
void settle(AccountSession& session) {
  ASSERT_TRUE(runMainLoopUntil([&] { return !session.state().loading; }, 5000));
}

// Runs one operation to its end on the main loop.
Result<void> runToEnd(const std::function<void(AccountSession::Done)>& operation) {
  // The optional tells "no answer yet" from an answer that is a failure.
  std::optional<Result<void>> outcome;
  operation([&](const Result<void>& result) { outcome = result; });
  EXPECT_TRUE(runMainLoopUntil([&] { return outcome.has_value(); }, 5000));
  // If the loop gave up first, the caller gets a failure with a null error, on top of the failed
  // expectation above.
  return outcome.value_or(Result<void>::failure(nullptr));
}

TEST(AccountSession, WithoutATokenItIsSignedOutAndAsksNothing) {
  CloudHarness h;
  AccountSession session(h.client(), h.secrets);
  // The flag has three states: nullopt until the first read is over, then false or true.
  EXPECT_EQ(selectSignedIn(session.state()), std::nullopt);
  settle(session);
  EXPECT_EQ(selectSignedIn(session.state()), false);
  EXPECT_TRUE(h.server.requests().empty());
}

TEST(AccountSession, SignInTurnsItOnAndAFailedOneChangesNothing) {
  CloudHarness h;
  AccountSession session(h.client(), h.secrets);
  settle(session);
  h.serveJson("/v1/app/login", 401,
              {{"error", {{"code", "invalid_credentials"}, {"message", "No"}}}});
  const auto refused =
      runToEnd([&](auto done) { session.signInWithPassword("a@b.co", "x", done); });
  EXPECT_FALSE(refused.ok());
  // The text shown to the user is the message from the service's own reply.
  EXPECT_EQ(userMessageOf(refused.error()), "No");
  EXPECT_EQ(selectSignedIn(session.state()), false);

  h.serveJson("/v1/app/login", 200, {{"app_token", "tok"}});
  EXPECT_TRUE(runToEnd([&](auto done) { session.signInWithPassword("a@b.co", "pw", done); }).ok());
  EXPECT_EQ(selectSignedIn(session.state()), true);
  // A reload keeps the flag while it runs.
  session.reload();
  // The loop hasn't run since the call, so loading must be set within reload itself.
  EXPECT_TRUE(session.state().loading);
  EXPECT_EQ(selectSignedIn(session.state()), true);
  settle(session);
  EXPECT_EQ(selectSignedIn(session.state()), true);
}

TEST(AccountSession, SignOutWithTheServiceDownStillDeletesTheToken) {
  CloudHarness h;
  // Stored before the session exists, so the first read finds it and the flag settles to true
  // although the service can't be reached.
  h.keyring.stored[kCloudAppTokenSecret] = "tok-down";
  // The service is gone: its address refuses connections.
  auto client = h.client({}, "http://127.0.0.1:1");
  AccountSession session(client, h.secrets);
  settle(session);
  ASSERT_EQ(selectSignedIn(session.state()), true);
  std::vector<LogRecord> records;
  // Listening starts after the session has settled, so the single record expected below comes from
  // signing out. The listener refers to a local and is removed before that local goes.
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  const auto outcome = runToEnd([&](auto done) { session.signOut(done); });
  removeLogListener(id);
  // Deleting the token decides the outcome; the failed request to the service shows as one warning
  // in the log.
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(selectSignedIn(session.state()), false);
  EXPECT_EQ(h.storedToken(), std::nullopt);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "sign out");
  EXPECT_EQ(records[0].level, log_level::kWarning);
}

TEST(AccountSession, AKeyringThatKeepsTheTokenIsReportedAndTheRunIsSignedOut) {
  CloudHarness h;
  h.keyring.stored[kCloudAppTokenSecret] = "tok-kept";
  h.serveJson("/v1/app/session/logout", 200, json::object());
  // Deletion alone is made to fail, so the first read of the token still works.
  h.keyring.failingMethods = {"delete"};
  AccountSession session(h.client(), h.secrets);
  settle(session);
  const auto outcome = runToEnd([&](auto done) { session.signOut(done); });
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(userMessageOf(outcome.error()), currentTexts().signOutKeptInKeyring());
  EXPECT_EQ(selectSignedIn(session.state()), false);
  // Flag and keyring disagree here: this run is signed out while the token is still stored, which
  // is why the user gets a message about it.
  EXPECT_EQ(h.storedToken(), "tok-kept");
  // The service was still told, even though the local deletion failed.
  EXPECT_EQ(h.requestsFor("/v1/app/session/logout").size(), 1u);
}

TEST(AccountProfile, ReadsTheReplyLeniently) {
  // Fields are read one by one: a wrong type or an unreadable date leaves that field at its
  // default and keeps the others, so "N" survives beside "yesterday" and a numeric email. For
  // emailVerified the presence of a time counts, not its content: "" gives true, null gives false.
  const struct Case {
    const char* name;
    json reply;
    AccountProfile expected;
  } cases[] = {
      {"full",
       {{"user",
         {{"name", "Sari"},
          {"email", "s@x.id"},
          {"created_at", "2024-03-05T10:00:00Z"},
          {"last_login_at", "2024-03-06T11:30:00Z"},
          {"email_verified_at", "2024-03-05T10:01:00Z"}}},
        {"merchant", {{"business_name", "Toko"}, {"country", "ID"}}}},
       {.name = "Sari",
        .email = "s@x.id",
        .businessName = "Toko",
        .country = "ID",
        .createdAt = DateTime::parseIso8601("2024-03-05T10:00:00Z"),
        .lastLoginAt = DateTime::parseIso8601("2024-03-06T11:30:00Z"),
        .emailVerified = true}},
      {"no user", {{"merchant", {{"country", "MY"}}}}, {.country = "MY"}},
      {"user and merchant that are not objects", {{"user", "x"}, {"merchant", 3}}, {}},
      {"an empty verification time counts",
       {{"user", {{"email_verified_at", ""}}}},
       {.emailVerified = true}},
      {"a null verification time does not", {{"user", {{"email_verified_at", nullptr}}}}, {}},
      {"a created_at that is no date",
       {{"user", {{"name", "N"}, {"created_at", "yesterday"}, {"email", 5}}}},
       {.name = "N"}},
      {"not an object", json::array(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole structs are compared, so fields that should have stayed at their defaults are checked
    // as well.
    EXPECT_EQ(accountProfileFromJson(c.reply), c.expected);
  }
}

}  // namespace
}  // namespace tandrel
