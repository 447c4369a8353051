/*
 * Runs the account session, profile and remote configuration providers in one container, with the
 * database, secrets, HTTP client, endpoints and link opener supplied by the fixture. Signing in
 * asks the link opener for the connect page; the fixture answers by calling the loopback callback
 * itself, the client exchanges the code at the fake service, and the dependent providers follow.
 * Operations report through callbacks, so the tests wait for an outcome before they read state.
 */
#include "account/account_providers.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "account/cloud_api_client.h"
#include "account/cloud_harness.h"
#include "ai/ai_providers.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/logging.h"
#include "core/open_link_provider.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::CloudHarness;
using testing::FakeHttpServer;

// A container whose cloud service is the harness's fake; the "browser"
// follows the connect page's redirect with the given code.
class AccountProviders : public ::testing::Test {
 protected:
  // The container lives in container_, so the returned reference holds until that is emplaced
  // again or the fixture ends. With configured false the list of key digests is empty.
  Container& start(bool configured = true,
                   std::map<std::string, std::string> initialSettings = {}) {
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    container_.emplace(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db_),
        initialSettingsProvider.overrideWithValue(std::move(initialSettings)),
        secretStoreProvider.overrideWithValue(h_.secrets),
        webClientProvider.overrideWithValue(h_.http),
        cloudEndpointsProvider.overrideWithValue(
            CloudEndpoints{.apiBaseUrl = h_.server.url(),
                           .webBaseUrl = h_.server.url("/web"),
                           .pinnedKeyDigests = configured ? std::vector<std::string>{"pin="}
                                                          : std::vector<std::string>{}}),
        openLinkProvider.overrideWithValue([this](const std::string& url) { return browse(url); }),
    });
    return *container_;
  }

  // Goes straight to the redirect address with the attempt's state and code.
  bool browse(const std::string& url) {
    // The address must carry redirect_uri and state, since both lookups below are dereferenced as
    // they are.
    const auto query = url.substr(url.find('?') + 1);
    httplib::Params params;
    httplib::detail::parse_query_text(query, params);
    const std::string redirect = params.find("redirect_uri")->second;
    const int port = std::stoi(redirect.substr(std::string("http://127.0.0.1:").size()));
    httplib::Client client("127.0.0.1", port);
    const auto path = "/callback?state=" + params.find("state")->second + "&code=" + browserCode_;
    // True as soon as the listener answered, whatever the status.
    return bool(client.Get(path.c_str()));
  }

  // A fatal assertion leaves just this helper, so the test itself goes on after a wait that gave
  // up.
  void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(testing::waitUntil(done)); }

  // The callback writes to a local, so it has to come before this returns. Without an outcome the
  // expectation fails and the caller gets a failure with a null error.
  Result<void> runToEnd(const std::function<void(AccountSession::Done)>& operation) {
    std::optional<Result<void>> outcome;
    operation([&](const Result<void>& result) { outcome = result; });
    EXPECT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(Result<void>::failure(nullptr));
  }

  // Members are destroyed in reverse order: the container goes first, while the database, harness
  // and folder it works with still exist.
  testing::TempDir dir_;
  CloudHarness h_;
  std::shared_ptr<AppDatabase> db_;
  std::string browserCode_ = "code-7c1d";
  std::optional<Container> container_;
};

TEST_F(AccountProviders, TheProfileFollowsTheSignedInFlag) {
  h_.serveJson("/v1/app/token", 200, {{"app_token", "tok"}});
  h_.serveJson("/v1/app/session/logout", 200, json::object());
  h_.serveJson("/v1/app/session/me", 200, {{"user", {{"name", "Sari"}}}});
  auto& c = start();
  // Both must have settled, or a profile that is still loading could be taken for an absent one.
  waitFor([&] {
    return !c.read(accountProfileProvider).isLoading() && !c.read(accountSessionProvider).loading;
  });
  EXPECT_EQ(c.read(accountProfileProvider).value(), std::nullopt);
  EXPECT_TRUE(h_.requestsFor("/v1/app/session/me").empty());

  auto session = c.notifier(accountSessionProvider);
  ASSERT_TRUE(runToEnd([&](auto done) { session->signInWithBrowser({}, done); }).ok());
  // There are two layers: the outer pointer tells whether a value has arrived, the inner optional
  // whether it holds a profile.
  waitFor([&] {
    const auto profile = c.read(accountProfileProvider);
    return profile.valueOrNull() && *profile.valueOrNull();
  });
  EXPECT_EQ((*c.read(accountProfileProvider).valueOrNull())->name, "Sari");

  ASSERT_TRUE(runToEnd([&](auto done) { session->signOut(done); }).ok());
  waitFor([&] {
    const auto profile = c.read(accountProfileProvider);
    return profile.valueOrNull() && !*profile.valueOrNull();
  });
  // One request over the whole test: signing out cleared the profile without asking the service
  // again.
  EXPECT_EQ(h_.requestsFor("/v1/app/session/me").size(), 1u);
}

TEST_F(AccountProviders, ATokenReplysConfigurationIsPublishedAndCachedAtOnce) {
  h_.serveJson("/v1/app/token", 200,
               {{"app_token", "tok"}, {"config", {{"contact_whatsapp", " +62 812 "}}}});
  // The cached text comes in with the initial settings, so the old contact shows before the
  // service was asked.
  auto& c = start(true, {{"cloud_config", R"({"contact_whatsapp":"+1 old"})"}});
  EXPECT_EQ(c.read(remoteConfigProvider).supportContact, "+1 old");
  auto session = c.notifier(accountSessionProvider);
  ASSERT_TRUE(runToEnd([&](auto done) { session->signInWithBrowser({}, done); }).ok());
  // Read without a wait: the new contact must be in place once sign-in reports its end. Its outer
  // blanks are gone here and in the stored text.
  EXPECT_EQ(c.read(remoteConfigProvider).supportContact, "+62 812");
  EXPECT_EQ(SettingsRepository(db_).getValue("cloud_config").get(),
            R"({"contact_whatsapp":"+62 812"})");

  // Emplacing destroys the first container before it builds this one. Cached text that isn't JSON
  // gives a default configuration.
  auto& unreadable = container_.emplace(std::vector<ProviderOverride>{
      initialSettingsProvider.overrideWithValue({{"cloud_config", "{not json"}})});
  EXPECT_EQ(unreadable.read(remoteConfigProvider), RemoteAppConfig{});
}

TEST_F(AccountProviders, NoSecretReachesTheLogOrTheSettings) {
  const std::string token = "tok-SECRET-a81f";
  browserCode_ = "code-SECRET-5e2b";
  // The profile and logout requests both fail, so the failure paths run while the log is being
  // captured.
  h_.serveJson("/v1/app/session/me", 500, {{"error", {{"code", "boom"}, {"message", "down"}}}});
  h_.server.serveStatus("/v1/app/session/logout", 503, "unavailable");
  std::string verifier;
  // The client makes the verifier itself, so it is picked out of the token request to be searched
  // for later.
  h_.server.handle("/v1/app/token", [&](const FakeHttpServer::Request& request) {
    verifier = json::parse(request.body).at("code_verifier");
    return FakeHttpServer::Response{
        200, json{{"app_token", token}}.dump(), {{"Content-Type", "application/json"}}};
  });
  const auto logs = dir_ / "logs";
  // File logging begins before the container is built, so the start-up is covered too.
  setUpFileLogging(logs);
  setRootLogLevel(0);
  auto& c = start();
  auto session = c.notifier(accountSessionProvider);
  ASSERT_TRUE(runToEnd([&](auto done) { session->signInWithBrowser({}, done); }).ok());
  waitFor([&] { return c.read(accountProfileProvider).hasError(); });
  ASSERT_TRUE(runToEnd([&](auto done) { session->signOut(done); }).ok());
  shutDownFileLogging();
  setRootLogLevel(log_level::kInfo);

  // An empty verifier would be found at position 0 of any text and fail the searches below.
  ASSERT_EQ(verifier.size(), 32u);
  std::string logged;
  for (const auto& file : std::filesystem::directory_iterator(logs)) {
    logged += testing::readFile(file.path());
  }
  // Shows that something was captured; with an empty log the searches below would prove nothing.
  EXPECT_NE(logged.find("sign out"), std::string::npos);
  std::string settings;
  for (const auto& [key, value] : SettingsRepository(db_).loadAll().get()) settings += key + value;
  for (const auto& secret : {token, browserCode_, verifier}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_EQ(settings.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace tandrel
