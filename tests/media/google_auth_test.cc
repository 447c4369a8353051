/*
 * Tests Google sign-in, stored credentials, token refresh and sign-out with the network and the
 * keyring replaced by fakes. The fake authorization page redirects to the sign-in's own listener,
 * and the fake token endpoint accepts a code when its verifier matches the challenge that page
 * saw. A fake browser follows the redirect, and a fake secure storage keeps the credentials as
 * text under one key. Tests set the fakes' switches before signing in, then look at the stored
 * text, the token requests and the listener's answers. The fakes' mutex guards the state shared
 * between server, browser and test.
 */
#include "media/google_auth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/http_client.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/secret_store.h"
#include "l10n/current_texts.h"
#include "media/pkce.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;
using testing::FakeSecureStorage;
using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

// The storage key is spelled out so that the tests reach the stored text directly; a changed key
// would leave existing sign-ins unfound.
constexpr char kKey[] = "google_credentials";
// Distinctive values, so a leak into logs or failures is easy to find.
constexpr char kCode[] = "code-Zq81xVv";
constexpr char kAccess[] = "access-Hq27Lp";
// Differs from kAccess so that a test can tell whether a token came from the sign-in or from a
// refresh.
constexpr char kRefreshed[] = "access-Rf93Kd";
constexpr char kRefresh[] = "refresh-Yt55Mn";
constexpr char kSecret[] = "secret-Pw36Ja";

// Decodes one form value: '+' becomes a space and "%3A" becomes ':'. A '%' without two characters
// after it is kept.
std::string decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> formOf(const std::string& body) {
  std::map<std::string, std::string> form;
  size_t start = 0;
  // The end is clamped to the size, so the last field is read too and start then passes the size.
  // A field without '=' is dropped, and a repeated name keeps its last value.
  while (start <= body.size()) {
    const auto end = std::min(body.find('&', start), body.size());
    const auto field = body.substr(start, end - start);
    const auto eq = field.find('=');
    if (eq != std::string::npos) form[field.substr(0, eq)] = decoded(field.substr(eq + 1));
    start = end + 1;
  }
  return form;
}

// Google's authorization and token endpoints on 127.0.0.1, and a browser
// that follows the authorization page's redirect to the listener.
class GoogleFakes {
 public:
  // The two handlers work together: /auth keeps the challenge, and /token later needs it to check
  // the verifier. Both lock, because the browser and the test touch the same fields.
  GoogleFakes() {
    server.handle("/auth", [this](const FakeHttpServer::Request& request) {
      const auto value = [&](const char* name) {
        const auto it = request.query.find(name);
        return it == request.query.end() ? std::string() : it->second;
      };
      std::lock_guard lock(mutex);
      challenge = value("code_challenge");
      authQuery = request.query;
      auto location = value("redirect_uri");
      // Puts the redirect on another path of the same listener, as a browser asking for a tab icon
      // would.
      if (iconFirst) location += "/favicon.ico";
      // The state normally goes back as it came; an override stands for an answer that belongs to
      // another sign-in.
      location += "?state=" + percentEncode(stateOverride.value_or(value("state")));
      if (refuse) {
        location += "&error=access_denied";
      } else {
        location += std::string("&code=") + kCode;
      }
      return FakeHttpServer::Response{.status = 302, .headers = {{"Location", location}}};
    });
    server.handle("/token", [this](const FakeHttpServer::Request& request) {
      const auto form = formOf(request.body);
      std::lock_guard lock(mutex);
      // Recorded before any check, so the number of forms counts refused requests as well.
      tokenForms.push_back(form);
      const auto fail = [](const std::string& code) {
        return FakeHttpServer::Response{.status = 400,
                                        .body = nlohmann::json{{"error", code}}.dump()};
      };
      if (form.at("client_secret") != kSecret) return fail("invalid_client");
      nlohmann::json answer = {{"token_type", "Bearer"}, {"expires_in", 3600}};
      if (form.at("grant_type") == "authorization_code") {
        // The verifier must hash to the challenge sent to /auth, so a sign-in that makes a new
        // verifier between the two steps is refused.
        if (form.at("code") != kCode || codeChallengeOf(form.at("code_verifier")) != challenge) {
          return fail("invalid_grant");
        }
        answer["access_token"] = kAccess;
        answer["refresh_token"] = kRefresh;
        answer["scope"] = std::string(kDriveFileScope);
      } else {
        // The answer to a refresh has neither a refresh token nor a scope, so the client must
        // carry both over from its old credentials.
        if (refreshRefused || form.at("refresh_token") != kRefresh) return fail("invalid_grant");
        answer["access_token"] = kRefreshed;
      }
      return FakeHttpServer::Response{.body = answer.dump()};
    });
  }

  GoogleOAuthSettings settings() const {
    return {.clientId = "client-1.apps.example",
            .clientSecret = kSecret,
            .authorizationUrl = server.url("/auth"),
            .tokenUrl = server.url("/token"),
            .apiRoot = server.url()};
  }

  // The fake browser: GETs the page and follows its redirect; remembers the
  // listener's last answer. `silent` opens nothing (a tab left alone).
  OpenLink browser() {
    return [this](const std::string& url) {
      {
        std::lock_guard lock(mutex);
        // The address is noted even in silent mode: a waiting test learns from it that the sign-in
        // has opened its listener.
        opened.push_back(url);
        if (silent) return true;
      }
      HttpClient http;
      // Sent without holding the lock. The /auth handler takes the same mutex, so holding it here
      // would leave the request and the handler waiting for each other.
      auto response = http.send({.url = url});
      std::unique_lock lock(mutex);
      // The first GET ended on the icon path. Clearing the switch makes /auth redirect the second
      // GET to the real address, and the lock is released around that request for the same reason
      // as above.
      if (iconFirst) {
        listenerStatuses.push_back(response.status);
        iconFirst = false;
        lock.unlock();
        // The browser then reaches the redirect address itself.
        response = http.send({.url = url});
        lock.lock();
      }
      listenerStatuses.push_back(response.status);
      lastPage = response.body;
      return true;
    };
  }

  FakeHttpServer server;
  std::mutex mutex;
  std::string challenge;
  std::multimap<std::string, std::string> authQuery;
  // When empty, the state from the request is used.
  std::optional<std::string> stateOverride;
  bool refuse = false;
  bool iconFirst = false;
  bool silent = false;
  bool refreshRefused = false;
  std::vector<std::map<std::string, std::string>> tokenForms;
  std::vector<std::string> opened;
  std::vector<int> listenerStatuses;
  std::string lastPage;
};

struct AuthHarness {
  // Takes the options by value with defaults, so a test can shorten the time limit without
  // repeating the wiring.
  explicit AuthHarness(GoogleAuth::Options options = {})
      : auth(fakes.settings(), secrets, fakes.browser(), std::make_shared<HttpClient>(), options) {}

  // Reads the keyring directly and not through GoogleAuth, so a test sees what was really written.
  // Throws when nothing is stored under the key.
  GoogleCredentials stored() {
    std::lock_guard lock(keyring.mutex);
    return credentialsFromJson(keyring.stored.at(kKey));
  }
  void store(const std::string& text) {
    std::lock_guard lock(keyring.mutex);
    keyring.stored[kKey] = text;
  }
  bool hasKey() {
    std::lock_guard lock(keyring.mutex);
    return keyring.stored.contains(kKey);
  }

  // The order matters: members are built from top to bottom, and auth takes the secrets and the
  // fakes' addresses in its constructor, so it has to come last. It is also destroyed first, while
  // the browser it was given still exists.
  Messenger messenger;
  FakeSecureStorage keyring{messenger};
  std::shared_ptr<SecretStore> secrets = std::make_shared<SecretStore>(messenger);
  GoogleFakes fakes;
  GoogleAuth auth;
};

// The expiry is cut to whole seconds, so comparing credentials with their stored form does not
// hang on fractions of a second.
GoogleCredentials credentialsExpiringIn(std::chrono::seconds left) {
  return {.accessToken = {.type = "Bearer",
                          .data = kAccess,
                          .expiry = std::chrono::floor<std::chrono::seconds>(Clock::now() + left)},
          .refreshToken = kRefresh,
          .idToken = std::nullopt,
          .scopes = {std::string(kDriveFileScope)}};
}

std::vector<std::string> warningsDuring(const std::function<void()>& action) {
  std::mutex mutex;
  std::vector<std::string> warnings;
  const int id = addLogListener([&](const LogRecord& record) {
    // Other loggers and lower levels are ignored, so an empty result means no warning from
    // GoogleAuth and not a silent log.
    if (record.loggerName != "GoogleAuth" || record.level < log_level::kWarning) return;
    std::lock_guard lock(mutex);
    // The error text is joined to the message because a leaked secret could stand in either of
    // them.
    warnings.push_back(record.message + (record.error ? " " + *record.error : ""));
  });
  action();
  removeLogListener(id);
  return warnings;
}

TEST(GoogleCredentialsTest, StoredFormRoundTripsAndKeepsItsKeys) {
  auto credentials = credentialsExpiringIn(3600s);
  credentials.idToken = "id-1";
  const auto text = credentialsJson(credentials);
  EXPECT_EQ(credentialsFromJson(text), credentials);
  const auto json = nlohmann::json::parse(text);
  EXPECT_EQ(json["accessToken"]["type"], "Bearer");
  EXPECT_TRUE(json["accessToken"]["expiry"].get<std::string>().ends_with("Z"));
  // The two optional values are stored differently when absent: the refresh token's key is left
  // out, while the ID token's key stays with null.
  credentials.refreshToken.reset();
  credentials.idToken.reset();
  const auto bare = nlohmann::json::parse(credentialsJson(credentials));
  EXPECT_FALSE(bare.contains("refreshToken"));
  EXPECT_TRUE(bare["idToken"].is_null());
}

// What loading gives for each kind of stored text.
TEST(GoogleCredentialsTest, LoadingStoredTextTable) {
  // Each variant starts from text that loads and changes one thing, so a failing row points at
  // that one rule.
  const auto good = nlohmann::json::parse(credentialsJson(credentialsExpiringIn(3600s)));
  auto withoutRefresh = good;
  withoutRefresh.erase("refreshToken");
  auto localExpiry = good;
  localExpiry["accessToken"]["expiry"] = "2030-01-01T10:00:00";
  auto macType = good;
  macType["accessToken"]["type"] = "MAC";
  auto missingScopes = good;
  missingScopes.erase("scopes");
  struct Case {
    std::string name;
    std::string text;
    bool client;
    bool keyKept;
  };
  // A missing refresh token is not treated as damage: there is no client, but the key stays and
  // nothing is logged. Unreadable text, an expiry without "Z", a type other than Bearer or missing
  // scopes deletes the key with one warning.
  const std::vector<Case> cases = {
      {"usable", good.dump(), true, true},
      {"no refresh token", withoutRefresh.dump(), false, true},
      {"not JSON", "{\"accessToken\": sec-Qq19 broken", false, false},
      {"expiry without Z", localExpiry.dump(), false, false},
      {"not Bearer", macType.dump(), false, false},
      {"missing scopes", missingScopes.dump(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AuthHarness harness;
    harness.store(c.text);
    std::shared_ptr<AuthorizedClient> client;
    const auto warnings = warningsDuring([&] { client = harness.auth.loadClient(); });
    EXPECT_EQ(client != nullptr, c.client);
    EXPECT_EQ(harness.hasKey(), c.keyKept);
    if (c.keyKept) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1U);
      EXPECT_TRUE(warnings[0].starts_with("stored Google credentials unusable"));
      // The kind only: never the stored text.
      EXPECT_EQ(warnings[0].find("sec-Qq19"), std::string::npos);
      EXPECT_EQ(warnings[0].find(kAccess), std::string::npos);
      // The second load finds the key gone and gives no client again.
      EXPECT_EQ(harness.auth.loadClient(), nullptr);
    }
  }
}

TEST(GoogleAuthTest, SignInStoresCredentialsAndAnswersTheBrowser) {
  AuthHarness harness;
  const auto client = harness.auth.signIn();
  ASSERT_NE(client, nullptr);
  // Loading after a sign-in gives the very same client object, so later callers share its token
  // and its refreshes.
  EXPECT_EQ(harness.auth.loadClient(), client);
  const auto stored = harness.stored();
  EXPECT_EQ(stored.accessToken.data, kAccess);
  EXPECT_EQ(stored.refreshToken, kRefresh);
  EXPECT_EQ(stored.scopes, std::vector<std::string>{std::string(kDriveFileScope)});
  // Expiry: issue + lifetime - 20 s.
  EXPECT_NEAR(double(std::chrono::duration_cast<std::chrono::seconds>(stored.accessToken.expiry -
                                                                      Clock::now())
                         .count()),
              3580.0, 5.0);

  std::lock_guard lock(harness.fakes.mutex);
  const auto& query = harness.fakes.authQuery;
  // Needs the name to be present, as it reads the found entry without a check.
  const auto value = [&](const char* name) { return query.find(name)->second; };
  EXPECT_EQ(value("response_type"), "code");
  EXPECT_EQ(value("code_challenge_method"), "S256");
  EXPECT_EQ(value("scope"), kDriveFileScope);
  EXPECT_EQ(value("client_id"), "client-1.apps.example");
  EXPECT_TRUE(value("redirect_uri").starts_with("http://127.0.0.1:"));
  EXPECT_EQ(harness.fakes.listenerStatuses, std::vector<int>{200});
  EXPECT_NE(harness.fakes.lastPage.find("Login berhasil"), std::string::npos);
  ASSERT_EQ(harness.fakes.tokenForms.size(), 1U);
  // The token request must repeat the redirect address of the authorization request exactly, port
  // included.
  EXPECT_EQ(harness.fakes.tokenForms[0].at("redirect_uri"), value("redirect_uri"));
  EXPECT_EQ(harness.fakes.tokenForms[0].at("grant_type"), "authorization_code");
}

TEST(GoogleAuthTest, SignInFailuresAnswerTheBrowserAndCloseTheListener) {
  struct Case {
    std::string name;
    bool wrongState;
    bool refuse;
    bool badSecret;
    bool cancelledText;
    std::string detail;
  };
  // Each row breaks one step: the returned state, the user's consent, or the exchange of the code.
  // A refusal by the user is the one that gets the text for a cancelled sign-in.
  const std::vector<Case> cases = {
      {"wrong state", true, false, false, false, "state"},
      {"refused", false, true, false, true, "access_denied"},
      {"code exchange refused", false, false, true, false, "invalid_client"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AuthHarness harness;
    auto settings = harness.fakes.settings();
    if (c.badSecret) settings.clientSecret = "other";
    // Built separately because the harness's own auth already has the right secret. It shares the
    // keyring, so hasKey() still tells whether anything was stored.
    GoogleAuth auth(settings, harness.secrets, harness.fakes.browser(),
                    std::make_shared<HttpClient>());
    if (c.wrongState) harness.fakes.stateOverride = "forged";
    harness.fakes.refuse = c.refuse;
    try {
      auth.signIn();
      ADD_FAILURE() << "signed in";
    } catch (const NetworkFailure& failure) {
      EXPECT_EQ(failure.message(), c.cancelledText ? currentTexts().googleSignInCancelled()
                                                   : currentTexts().googleSignInFailed());
      EXPECT_NE(failure.details().value_or("").find(c.detail), std::string::npos);
      // The secret and the code were both in play during the sign-in, so the failure text is
      // searched for each of them.
      EXPECT_EQ(std::string(failure.what()).find(kSecret), std::string::npos);
      EXPECT_EQ(std::string(failure.what()).find(kCode), std::string::npos);
    }
    EXPECT_FALSE(harness.hasKey());
    std::lock_guard lock(harness.fakes.mutex);
    // The browser sees 500 even when the exchange failed, so the listener must hold back its
    // answer until the token endpoint has replied.
    EXPECT_EQ(harness.fakes.listenerStatuses, std::vector<int>{500});
  }
}

TEST(GoogleAuthTest, RequestsOffTheRedirectPathChangeNothing) {
  AuthHarness harness;
  harness.fakes.iconFirst = true;
  EXPECT_NE(harness.auth.signIn(), nullptr);
  std::lock_guard lock(harness.fakes.mutex);
  // The icon request gets 404 and leaves the sign-in waiting; the redirect after it completes the
  // same sign-in with 200.
  EXPECT_EQ(harness.fakes.listenerStatuses, (std::vector<int>{404, 200}));
}

int portOf(const std::string& authUrl) {
  // The listener's address sits percent-encoded inside the query, so its colon reads "%3A". The
  // text searched for has 12 characters, which puts the port right after it, and stoi stops at the
  // first character that is not a digit.
  const auto at = authUrl.find("127.0.0.1%3A");
  return std::stoi(authUrl.substr(at + 12));
}

bool canConnect(int port) {
  try {
    // Any HTTP answer counts as a connection, whatever its status; a failed transfer is what shows
    // a closed port.
    HttpClient({.connectTimeout = 500ms}).send({.url = "http://127.0.0.1:" + std::to_string(port)});
    return true;
  } catch (const HttpTransferFailure&) {
    return false;
  }
}

TEST(GoogleAuthTest, CancelAndTimeLimitEndAWaitingSignIn) {
  for (const bool byCancel : {true, false}) {
    SCOPED_TRACE(byCancel ? "cancel" : "time limit");
    // The limit is 10 minutes when cancelling, so a cancel that does nothing cannot pass as a
    // timeout, and 300 ms when the limit itself is tested.
    AuthHarness harness(GoogleAuth::Options{.signInLimit = byCancel ? 10min : 300ms});
    harness.fakes.silent = true;
    CancelToken cancel;
    std::thread canceller;
    if (byCancel) {
      canceller = std::thread([&] {
        // Waits until the browser was given the address, so the cancel hits a sign-in that has got
        // as far as its listener. The lock is taken after the sleep and released at the end of
        // each round, which lets the browser record the address.
        while (true) {
          std::this_thread::sleep_for(20ms);
          std::lock_guard lock(harness.fakes.mutex);
          if (!harness.fakes.opened.empty()) break;
        }
        cancel.cancel();
      });
    }
    // The two endings must stay apart for the caller: a cancel throws CancelledFailure, a passed
    // limit NetworkFailure.
    if (byCancel) {
      EXPECT_THROW(harness.auth.signIn(cancel), CancelledFailure);
    } else {
      EXPECT_THROW(harness.auth.signIn(cancel), NetworkFailure);
    }
    // Joined before the lock below is taken, since the thread needs the same mutex to finish its
    // loop.
    if (canceller.joinable()) canceller.join();
    std::lock_guard lock(harness.fakes.mutex);
    ASSERT_EQ(harness.fakes.opened.size(), 1U);
    EXPECT_FALSE(canConnect(portOf(harness.fakes.opened[0])));
  }
}

TEST(GoogleAuthTest, MissingClientIdFailsBeforeAnythingOpens) {
  AuthHarness harness;
  // A copy of the settings with no client id; the failure must name the setup guide, and no
  // address may have been opened.
  auto settings = harness.fakes.settings();
  settings.clientId.clear();
  GoogleAuth auth(settings, harness.secrets, harness.fakes.browser(),
                  std::make_shared<HttpClient>());
  try {
    auth.signIn();
    ADD_FAILURE() << "signed in";
  } catch (const ValidationFailure& failure) {
    EXPECT_NE(failure.message().find("docs/setup/google-oauth.md"), std::string::npos);
  }
  EXPECT_TRUE(harness.fakes.opened.empty());
}

TEST(GoogleAuthTest, FreshAccessTokenRefreshesOnlyWithinFiveMinutes) {
  // One value on either side of the limit of 300 s: 240 s must refresh and 360 s must not.
  for (const auto left : {240s, 360s}) {
    SCOPED_TRACE(left.count());
    AuthHarness harness;
    harness.store(credentialsJson(credentialsExpiringIn(left)));
    const bool refresh = left < 300s;
    EXPECT_EQ(harness.auth.freshAccessToken(), refresh ? kRefreshed : kAccess);
    const auto stored = harness.stored();
    EXPECT_EQ(stored.accessToken.data, refresh ? kRefreshed : kAccess);
    // A refresh keeps the refresh token and scopes.
    EXPECT_EQ(stored.refreshToken, kRefresh);
    EXPECT_EQ(stored.scopes, std::vector<std::string>{std::string(kDriveFileScope)});
    std::lock_guard lock(harness.fakes.mutex);
    // The token endpoint's count confirms that the longer-lived token was returned without asking
    // the server.
    EXPECT_EQ(harness.fakes.tokenForms.size(), refresh ? 1U : 0U);
  }
}

TEST(GoogleAuthTest, ConcurrentCallersShareOneRefresh) {
  AuthHarness harness;
  // With 10 s left all four threads find the token due for a refresh, so a second token request
  // would show that they did not share one.
  harness.store(credentialsJson(credentialsExpiringIn(10s)));
  std::vector<std::thread> threads;
  std::atomic<int> fresh = 0;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (harness.auth.freshAccessToken() == kRefreshed) ++fresh;
    });
  }
  // The keyring answers on the main loop.
  EXPECT_TRUE(runMainLoopUntil([&] { return fresh == 4; }, 10000));
  // Joined after the loop has run. Joining first would block the main thread while the workers
  // still wait for keyring answers that it has to deliver.
  for (auto& thread : threads) thread.join();
  std::lock_guard lock(harness.fakes.mutex);
  EXPECT_EQ(harness.fakes.tokenForms.size(), 1U);
}

TEST(GoogleAuthTest, RefusedRefreshFailsWithoutTheToken) {
  AuthHarness harness;
  harness.fakes.refreshRefused = true;
  harness.store(credentialsJson(credentialsExpiringIn(10s)));
  try {
    harness.auth.freshAccessToken();
    ADD_FAILURE() << "refreshed";
  } catch (const NetworkFailure& failure) {
    const std::string text = failure.what();
    // The server's error code should reach the failure text, because it tells why the refresh was
    // refused, but the refresh token that was sent should not.
    EXPECT_NE(text.find("invalid_grant"), std::string::npos);
    EXPECT_EQ(text.find(kRefresh), std::string::npos);
  }
}

TEST(GoogleAuthTest, SignOutForgetsTheClientAndTheKey) {
  AuthHarness harness;
  // Signed out already: still deletes and does not fail.
  harness.store("left over");
  EXPECT_NO_THROW(harness.auth.signOut());
  EXPECT_FALSE(harness.hasKey());

  const auto client = harness.auth.signIn();
  harness.auth.signOut();
  // The test still holds the client after the sign-out, so it has to be closed and not merely
  // forgotten by GoogleAuth.
  EXPECT_TRUE(client->isClosed());
  EXPECT_FALSE(harness.hasKey());
  EXPECT_EQ(harness.auth.loadClient(), nullptr);
  EXPECT_EQ(harness.auth.freshAccessToken(), std::nullopt);
}

TEST(GoogleAuthTest, SignOutTheKeyringKeepsFailsButSignsOutThisRun) {
  AuthHarness harness;
  harness.auth.signIn();
  {
    std::lock_guard lock(harness.keyring.mutex);
    // With both methods failing, the stored text can be neither deleted nor overwritten. Sign-out
    // reports that, yet the same GoogleAuth must not load the old credentials again.
    harness.keyring.failingMethods = {"delete", "write"};
  }
  EXPECT_THROW(harness.auth.signOut(), SecretStoreFailure);
  EXPECT_EQ(harness.auth.loadClient(), nullptr);
}

TEST(GoogleAuthTest, OnlyTheLatestSignInStoresRefreshes) {
  AuthHarness harness;
  const auto first = harness.auth.signIn();
  const auto second = harness.auth.signIn();
  // The token has about an hour left, so asking for validity two hours ahead forces a refresh. The
  // first client's new token must not replace what the second sign-in stored.
  first->refreshIfExpiringBefore(Clock::now() + 2h);
  EXPECT_EQ(harness.stored().accessToken.data, kAccess);
  second->refreshIfExpiringBefore(Clock::now() + 2h);
  EXPECT_EQ(harness.stored().accessToken.data, kRefreshed);
}

TEST(AuthorizedClientTest, SignsOnlyTheApiOriginAndRepeatsOnceAfter401) {
  GoogleFakes fakes;
  std::atomic<int> calls = 0;
  fakes.server.handle("/drive/v3/about", [&](const FakeHttpServer::Request& request) {
    ++calls;
    // Answers 200 to the refreshed token alone, so the first request, signed with kAccess, gets a
    // 401 although that token has not expired.
    const auto auth = request.headers.find("authorization")->second;
    return FakeHttpServer::Response{.status =
                                        auth == std::string("Bearer ") + kRefreshed ? 200 : 401};
  });
  AuthorizedClient client(fakes.settings(), credentialsExpiringIn(3600s),
                          std::make_shared<HttpClient>());
  std::vector<GoogleCredentials> announced;
  client.setCredentialsListener([&](const GoogleCredentials& c) { announced.push_back(c); });
  EXPECT_EQ(client.send({.url = fakes.server.url("/drive/v3/about")}).status, 200);
  EXPECT_EQ(calls, 2);
  // The listener hears of the new credentials once, for the one refresh between the two calls.
  ASSERT_EQ(announced.size(), 1U);
  EXPECT_EQ(announced[0].accessToken.data, kRefreshed);

  struct Case {
    std::string url;
    bool allowed;
  };
  auto settings = fakes.settings();
  const std::vector<Case> cases = {
      {settings.apiRoot + "/drive/v3/files", true},
      {"http://127.0.0.2:" + std::to_string(fakes.server.port()) + "/drive", false},
      {"http://127.0.0.1:1/drive", false},
      {"https://www.googleapis.com/drive/v3/files", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthorizedClient::isTokenAddress(settings, c.url), c.allowed) << c.url;
  }
  // Here the address matches the root, but plain http is accepted for the loopback root above and
  // not for another host. With https the same kind of match is allowed.
  settings.apiRoot = "http://example.com";
  EXPECT_FALSE(AuthorizedClient::isTokenAddress(settings, "http://example.com/drive"));
  settings.apiRoot = "https://www.googleapis.com";
  EXPECT_TRUE(AuthorizedClient::isTokenAddress(settings, "https://www.googleapis.com/upload/x"));
}

}  // namespace
}  // namespace tandrel
