/*
 * Tests signing in through the browser, from the one-time values to the stored token. The client
 * listens on a loopback port and has the connect page opened; FakeBrowser takes the port and the
 * attempt's state from that address, visits the listener and keeps the answers. The client then
 * exchanges the code at the fake service and stores the token from the reply. The main table also
 * checks that the listener is closed after each attempt, however it ended.
 */
#include "account/browser_sign_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <thread>

#include "account/cloud_api_failure.h"
#include "cloud_harness.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::CloudHarness;
using testing::FakeHttpServer;

std::string percentDecode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound makes sure that two digits follow; a percent sign nearer the end is kept as it is.
    // In "a%2Fb" the sign is at 1, "2F" gives a slash, and i moves to 3 so that the loop goes on
    // with b.
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The query of an address as ordered (name, decoded value) pairs.
std::vector<std::pair<std::string, std::string>> queryOf(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Without a question mark npos + 1 wraps to 0, and the whole text is read as the query.
  std::string_view rest = std::string_view(url).substr(url.find('?') + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const auto piece = rest.substr(0, amp);
    const auto equals = piece.find('=');
    // Names are kept undecoded. A piece without an equals sign ends up as both name and value.
    pairs.emplace_back(std::string(piece.substr(0, equals)),
                       percentDecode(piece.substr(equals + 1)));
    // Needed to end the loop: after the last pair amp + 1 would wrap to 0, and nothing more would
    // be removed.
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return pairs;
}

// True whenever no answer comes, not just for a refused connection. The one-second limit on
// connecting keeps the check short.
bool portRefuses(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1, 0);
  return !client.Get("/callback");
}

// A "browser" that requests the given addresses of the loopback listener in
// order when the client opens the connect page; "{state}" stands for the
// attempt's state. It keeps every page it was answered with.
struct FakeBrowser {
  std::vector<std::string> visits{};
  std::vector<std::string> pages{};
  std::string connectUrl{};
  int port = 0;

  bool open(const std::string& url) {
    connectUrl = url;
    // Relies on redirect_uri and state being the first two pairs, an order the main table checks.
    const auto query = queryOf(url);
    const std::string redirect = query.at(0).second;
    const std::string state = query.at(1).second;
    // stoi stops at the slash after the port. The port is kept so that a test can check later that
    // nothing listens there.
    port = std::stoi(redirect.substr(std::string("http://127.0.0.1:").size()));
    httplib::Client client("127.0.0.1", port);
    // Each visit is copied, since the placeholder is replaced in place; 7 is the length of
    // "{state}".
    for (auto visit : visits) {
      if (const auto at = visit.find("{state}"); at != std::string::npos)
        visit.replace(at, 7, state);
      const auto answer = client.Get(visit.c_str());
      // A body other than the success page counts as a failure, the answer for the site icon
      // included.
      pages.push_back(answer ? (answer->body == loopbackResultPage(true) ? "success" : "failure")
                             : "no answer");
    }
    // The visits are over by now, so the listener must already be answering while the client is
    // still inside its call to open the link.
    return true;
  }
};

TEST(BrowserSignIn, OneTimeValuesAndTheConnectPage) {
  // Base64 holds 6 bits in a character: 24 bytes are 192 bits and make 32 characters, 8 bytes are
  // 64 bits and round up to 11, without padding.
  const auto verifier = randomUrlSafeToken(24);
  EXPECT_EQ(verifier.size(), 32u);
  EXPECT_EQ(randomUrlSafeToken(8).size(), 11u);
  EXPECT_NE(randomUrlSafeToken(24), verifier);
  EXPECT_EQ(verifier.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // RFC 7636, appendix B.
  EXPECT_EQ(codeChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // Reserved signs are percent-encoded and other letters byte by byte, so ü becomes %C3%BC, while
  // - and _ stay as they are.
  EXPECT_EQ(connectPageUrl("https://w.test", {.redirectUri = "http://127.0.0.1:5/callback",
                                              .state = "s-_",
                                              .codeChallenge = "c",
                                              .deviceName = "my pc/ü"}),
            "https://w.test/app/connect?redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcallback"
            "&state=s-_&code_challenge=c&device_name=my%20pc%2F%C3%BC&os=linux");
  const auto success = loopbackResultPage(true);
  EXPECT_TRUE(success.starts_with("<!doctype html>"));
  EXPECT_THAT(success, ::testing::HasSubstr("<title>Quorvel</title>"));
  EXPECT_THAT(success, ::testing::HasSubstr("Berhasil terhubung ✓"));
  EXPECT_THAT(loopbackResultPage(false), ::testing::HasSubstr("Login dibatalkan"));
}

TEST(BrowserSignIn, EveryWayAnAttemptEndsClosesTheListener) {
  const auto tokenReply = json{{"app_token", "tok-browser"}};
  const struct Case {
    const char* name;
    // Visited in order, with one entry in pages for each. A wrong or missing state gets the
    // failure page but leaves the attempt waiting, so a later good visit still succeeds; an error
    // with the right state ends it.
    std::vector<std::string> visits;
    json exchangeReply;
    // "cancel-before", "cancel-during-exchange" or "".
    std::string cancel;
    // Attempts that end by themselves get 20 seconds; the row that tests the limit gets 300 ms, so
    // it stays quick.
    std::chrono::milliseconds limit;
    // The failure code, or "" for success.
    std::string failure;
    std::vector<std::string> pages;
  } cases[] = {
      {"the site icon first",
       {"/favicon.ico", "/callback?state={state}&code=c1"},
       tokenReply,
       "",
       std::chrono::seconds(20),
       "",
       {"failure", "success"}},
      {"a wrong state first",
       {"/callback?state=nope&code=c0", "/callback?code=c0", "/callback?state={state}&code=c1"},
       tokenReply,
       "",
       std::chrono::seconds(20),
       "",
       {"failure", "failure", "success"}},
      {"refused in the browser",
       {"/callback?state={state}&error=access_denied"},
       tokenReply,
       "",
       std::chrono::seconds(20),
       "access_denied",
       {"failure"}},
      {"cancelled", {}, tokenReply, "cancel-before", std::chrono::seconds(20), "cancelled", {}},
      {"timed out",
       {"/favicon.ico"},
       tokenReply,
       "",
       std::chrono::milliseconds(300),
       "timeout",
       {"failure"}},
      {"cancel after the code",
       {"/callback?state={state}&code=c1"},
       tokenReply,
       "cancel-during-exchange",
       std::chrono::seconds(20),
       "",
       {"success"}},
      {"no token in the reply",
       {"/callback?state={state}&code=c1"},
       json{{"token", "x"}},
       "",
       std::chrono::seconds(20),
       "app_token_missing",
       {"success"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloudHarness h;
    CancelToken cancel;
    h.server.handle("/v1/app/token", [&](const FakeHttpServer::Request&) {
      // By now the browser has handed over the code, and a cancel no longer stops the attempt: the
      // row expects success and a stored token.
      if (c.cancel == "cancel-during-exchange") cancel.cancel();
      return FakeHttpServer::Response{
          200, c.exchangeReply.dump(), {{"Content-Type", "application/json"}}};
    });
    FakeBrowser browser{.visits = c.visits};
    h.openLink = [&](const std::string& url) { return browser.open(url); };
    // Cancelled before the call starts, yet the connect page is still opened, so this row has a
    // port to check as well.
    if (c.cancel == "cancel-before") cancel.cancel();

    // Stays empty when nothing is thrown, which matches the rows that expect success.
    std::string failure;
    try {
      h.client({.browserTimeLimit = c.limit})->signInWithBrowser(cancel);
    } catch (const CloudApiFailure& error) {
      failure = error.code();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(browser.pages, c.pages);
    EXPECT_EQ(h.storedToken(),
              c.failure.empty() ? std::optional<std::string>("tok-browser") : std::nullopt);
    // A port of 0 would mean that the link was not opened, leaving no listener to check.
    ASSERT_NE(browser.port, 0);
    EXPECT_TRUE(portRefuses(browser.port));

    const auto query = queryOf(browser.connectUrl);
    EXPECT_TRUE(browser.connectUrl.starts_with(h.server.url("/web") + "/app/connect?"));
    // Fatal, because the lines below index all five pairs.
    ASSERT_EQ(query.size(), 5u);
    EXPECT_EQ(query[0].first, "redirect_uri");
    EXPECT_EQ(query[0].second, "http://127.0.0.1:" + std::to_string(browser.port) + "/callback");
    EXPECT_EQ(query[1].first, "state");
    // The length that randomUrlSafeToken gives for 8 bytes.
    EXPECT_EQ(query[1].second.size(), 11u);
    EXPECT_EQ(query[2].first, "code_challenge");
    EXPECT_EQ(query[3].first, "device_name");
    EXPECT_EQ(query[4], (std::pair<std::string, std::string>{"os", "linux"}));

    const auto exchanges = h.requestsFor("/v1/app/token");
    // The last page decides whether an exchange is expected, not the failure code: the row without
    // a token in the reply fails after a success page, and its one exchange must still be there.
    if (c.pages.empty() || c.pages.back() != "success") {
      EXPECT_TRUE(exchanges.empty());
      continue;
    }
    ASSERT_EQ(exchanges.size(), 1u);
    const auto body = json::parse(exchanges[0].body);
    EXPECT_EQ(body.at("code"), "c1");
    EXPECT_EQ(body.at("redirect_uri"), query[0].second);
    // Ties the two halves together: hashing the verifier sent to the service must give the
    // challenge that went through the browser.
    EXPECT_EQ(codeChallengeOf(body.at("code_verifier").get<std::string>()), query[2].second);
    EXPECT_FALSE(exchanges[0].headers.contains("authorization"));
  }
}

TEST(BrowserSignIn, TheTokenReplysConfigurationIsHandedOver) {
  CloudHarness h;
  h.serveJson("/v1/app/token", 200,
              {{"app_token", "tok"}, {"config", {{"contact_whatsapp", " +62 812 "}}}});
  FakeBrowser browser{.visits = {"/callback?state={state}&code=c1"}};
  h.openLink = [&](const std::string& url) { return browser.open(url); };
  h.client()->signInWithBrowser();
  // The blanks around the number are still there: the client hands the object on unchanged, and
  // once.
  EXPECT_EQ(h.configs, (std::vector<json>{json{{"contact_whatsapp", " +62 812 "}}}));
}

TEST(BrowserSignIn, AnUnopenedBrowserStillWaitsForTheCallback) {
  CloudHarness h;
  h.serveJson("/v1/app/token", 200, {{"app_token", "tok"}});
  std::promise<std::string> opened;
  h.openLink = [&](const std::string& url) {
    // A promise takes one value, so opening the link a second time would throw here.
    opened.set_value(url);
    return false;
  };
  // The visit needs a thread of its own: openLink returns false at once, and signInWithBrowser
  // then blocks this thread until the callback comes.
  std::thread late([connectUrl = opened.get_future()]() mutable {
    FakeBrowser browser{.visits = {"/callback?state={state}&code=c1"}};
    browser.open(connectUrl.get());
  });
  h.client()->signInWithBrowser();
  // A thread that is still joinable when destroyed ends the program, so it is joined before the
  // test returns.
  late.join();
  EXPECT_EQ(h.storedToken(), "tok");
}

}  // namespace
}  // namespace tandrel
