#include "account/cloud_api_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/cloud_api_failure.h"
#include "account/diagnostics_report.h"
#include "account/loopback_listener.h"
#include "cloud_harness.h"
#include "core/logging.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::CloudHarness;
using testing::FakeHttpServer;

// Runs the request and gives its reply, or the failure's code, status and
// message as {"failure": ..., "status": ..., "message": ..., "data": ...}.
json outcomeOf(const std::function<json()>& call) {
  try {
    return call();
  } catch (const CloudApiFailure& failure) {
    // Pairs whose first element is a string make nlohmann::json build an object here, not an
    // array.
    json outcome{
        {"failure", failure.code()}, {"status", failure.status()}, {"message", failure.message()}};
    // The key is added only when the failure carries data, so a case that expects no "data" also
    // fails if the client makes some up.
    if (failure.data()) outcome["data"] = *failure.data();
    return outcome;
  } catch (const NetworkFailure& failure) {
    // A transfer failure has no code or status, so it gets a key of its own and cannot equal a
    // reply's failure. Its details are left out; a test that needs them has to catch
    // NetworkFailure itself.
    return {{"network", failure.message()}};
  }
}

TEST(CloudApiClient, RequestTurnsEveryKindOfReplyIntoAResultOrAFailure) {
  CloudHarness h;
  // request() authenticates unless told otherwise. Without this token each case would end in
  // app_token_invalid before reaching its handler.
  h.keyring.stored[kCloudAppTokenSecret] = "tok-1";
  // The replies fall into two groups. A 2xx reply gives its JSON object, or an empty object when
  // the body is missing, is not JSON or is not an object. An error status takes code and message
  // from the envelope one by one, and a member that is absent or not a string falls back to
  // "http_" or "HTTP " plus the status. The charset rows use the single byte E9, which is é in
  // ISO-8859-1 and windows-1252 and must come out as UTF-8.
  const struct Case {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    json expected;
  } cases[] = {
      {"empty 204", 204, "", "", json::object()},
      {"object", 200, R"({"a":1})", "application/json", {{"a", 1}}},
      {"not JSON", 200, "<html>ok</html>", "text/html", json::object()},
      {"JSON that is no object", 200, "[1,2]", "application/json", json::object()},
      {"HTML error page",
       502,
       "<html>bad gateway</html>",
       "text/html",
       {{"failure", "http_502"}, {"status", 502}, {"message", "HTTP 502"}}},
      {"error envelope",
       409,
       R"({"error":{"code":"x","message":"y","data":{"a":1}}})",
       "application/json",
       {{"failure", "x"}, {"status", 409}, {"message", "y"}, {"data", {{"a", 1}}}}},
      {"error that is a text",
       400,
       R"({"error":"x"})",
       "application/json",
       {{"failure", "http_400"}, {"status", 400}, {"message", "HTTP 400"}}},
      {"code and message of other types",
       422,
       R"({"error":{"code":7,"message":["m"]}})",
       "application/json",
       {{"failure", "http_422"}, {"status", 422}, {"message", "HTTP 422"}}},
      {"ISO-8859-1 without a charset",
       400,
       "{\"error\":{\"message\":\"caf\xE9\"}}",
       "text/plain",
       {{"failure", "http_400"}, {"status", 400}, {"message", "café"}}},
      {"JSON without a charset is UTF-8",
       400,
       R"({"error":{"message":"café"}})",
       "application/json",
       {{"failure", "http_400"}, {"status", 400}, {"message", "café"}}},
      {"a named charset",
       400,
       "{\"error\":{\"message\":\"caf\xE9\"}}",
       "application/json; charset=\"windows-1252\"",
       {{"failure", "http_400"}, {"status", 400}, {"message", "café"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The element's offset in the array gives each case its own path, such as /v1/case/0 for the
    // first. This works only while c is a reference into cases; a copy would have an unrelated
    // address.
    const std::string path = "/v1/case/" + std::to_string(&c - cases);
    h.server.handle(path, [&c](const FakeHttpServer::Request&) {
      std::map<std::string, std::string> headers;
      // An empty contentType stands for a reply for which the handler sets no such header.
      if (!c.contentType.empty()) headers["Content-Type"] = c.contentType;
      return FakeHttpServer::Response{c.status, c.body, headers};
    });
    EXPECT_EQ(outcomeOf([&] { return h.client()->request("GET", path); }), c.expected);
  }
}

TEST(CloudApiClient, HeadersTokenAndBodyOfAuthenticatedAndAnonymousRequests) {
  CloudHarness h;
  h.serveJson("/v1/x", 200, json::object());
  // One client serves the whole test, so the token written further down can reach the last request
  // only if the client looks it up again.
  auto client = h.client();
  // No token: an authenticated request fails before any traffic, an
  // anonymous one goes out without "authorization".
  EXPECT_EQ(outcomeOf([&] { return client->request("GET", "/v1/x"); }),
            (json{{"failure", "app_token_invalid"},
                  {"status", 401},
                  {"message", currentTexts().cloudNotSignedIn()}}));
  EXPECT_TRUE(h.server.requests().empty());
  // The last argument turns authentication off, which is why this request passes while the keyring
  // is still empty.
  client->request("POST", "/v1/x", json{{"k", "v"}}, false);
  // The token is read for every request: one written meanwhile is sent.
  h.secrets->write(kCloudAppTokenSecret, "tok-2");
  client->request("GET", "/v1/x");

  const auto requests = h.server.requests();
  // Two, not three: the first GET was refused before it was sent, so index 0 is the anonymous POST
  // and index 1 the GET with the token.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, R"({"k":"v"})");
  EXPECT_FALSE(requests[0].headers.contains("authorization"));
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].headers.find("authorization")->second, "Bearer tok-2");
  EXPECT_EQ(requests[1].headers.find("content-type")->second, "application/json");
}

TEST(CloudApiClient, SecretsTravelOnlyToSafeAddressesAndNeverThroughRedirects) {
  CloudHarness h;
  h.keyring.stored[kCloudAppTokenSecret] = "tok-3";
  // http to another host than 127.0.0.1: neither the token nor a password
  // leaves.
  const auto insecure = h.client({}, "http://localhost:" + std::to_string(h.server.port()));
  EXPECT_TRUE(outcomeOf([&] { return insecure->request("GET", "/v1/x"); }).contains("network"));
  EXPECT_THROW(insecure->signInWithPassword("a@b.co", "pw"), NetworkFailure);
  // The address used the fake server's own port, so a request that did leave could show up here.
  EXPECT_TRUE(h.server.requests().empty());

  // The target is on the same server, so a followed redirect would be recorded under
  // /v1/elsewhere. The client has to hand back the 302 itself as a failure.
  h.server.redirect("/v1/moved", h.server.url("/v1/elsewhere"));
  EXPECT_EQ(outcomeOf([&] { return h.client()->request("GET", "/v1/moved"); }),
            (json{{"failure", "http_302"}, {"status", 302}, {"message", "HTTP 302"}}));
  EXPECT_TRUE(h.requestsFor("/v1/elsewhere").empty());
}

TEST(CloudApiClient, TransferFailuresAreNetworkFailuresWithTheDetails) {
  CloudHarness h;
  // 4 << 20 is 4,194,304, so the body is 4,194,305 bytes, one more than 4 MiB. The client must
  // give up on it as a failed transfer, although the server answers normally.
  h.server.serveFile("/v1/huge", std::string((size_t{4} << 20) + 1, 'x'));
  auto huge =
      outcomeOf([&] { return h.client()->request("GET", "/v1/huge", std::nullopt, false); });
  EXPECT_EQ(huge, (json{{"network", currentTexts().cloudUnreachable()}}));

  int closedPort = 0;
  {
    // The listener exists only to obtain a port number. The inner block ends its life before the
    // number is used, so that the connection below finds nobody listening.
    LoopbackListener listener([](const LoopbackRequest&) { return ""; },
                              [](const LoopbackRequest&) {});
    closedPort = listener.port();
  }
  const auto refused = h.client({}, "http://127.0.0.1:" + std::to_string(closedPort));
  // Caught by hand because outcomeOf drops the details, and this test has to see that they are
  // present.
  try {
    refused->request("GET", "/v1/x", std::nullopt, false);
    FAIL() << "no failure";
  } catch (const NetworkFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().cloudUnreachable());
    EXPECT_TRUE(failure.details().has_value());
  }
}

TEST(CloudApiClient, PasswordSignInSendsTheTrimmedAddressAndStoresTheToken) {
  CloudHarness h;
  h.serveJson("/v1/app/login", 200,
              {{"app_token", "tok-pw"}, {"config", {{"contact_whatsapp", "+62 1"}}}});
  // Only the address is trimmed. Spaces around a password may belong to it, so it has to arrive
  // unchanged.
  h.client()->signInWithPassword(" a@b.co ", " secret ");
  const auto login = h.requestsFor("/v1/app/login");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(json::parse(login[0].body), (json{{"email", "a@b.co"}, {"password", " secret "}}));
  // Sign-in has to go out as an anonymous request: with no token stored yet, an authenticated one
  // would fail before any traffic.
  EXPECT_FALSE(login[0].headers.contains("authorization"));
  EXPECT_EQ(h.storedToken(), "tok-pw");
  // The sink receives just the reply's "config" member, once, and not the whole reply with the
  // token in it.
  EXPECT_EQ(h.configs, (std::vector<json>{json{{"contact_whatsapp", "+62 1"}}}));

  // A second harness starts with an empty keyring, so the last check shows that the refused
  // sign-in stored nothing.
  CloudHarness refused;
  refused.serveJson("/v1/app/login", 401,
                    {{"error", {{"code", "invalid_credentials"}, {"message", "Wrong password"}}}});
  EXPECT_EQ(
      outcomeOf([&] {
        refused.client()->signInWithPassword("a@b.co", "x");
        // Reached only if sign-in wrongly succeeds; outcomeOf needs a callable that returns json.
        return json();
      }),
      (json{{"failure", "invalid_credentials"}, {"status", 401}, {"message", "Wrong password"}}));
  EXPECT_EQ(refused.storedToken(), std::nullopt);
}

TEST(CloudApiClient, SignInKeepsGoingWhenTheConfigurationCannotBeCached) {
  CloudHarness h;
  h.serveJson("/v1/app/login", 200,
              {{"app_token", "tok-c"}, {"config", {{"contact_whatsapp", "x"}}}});
  std::vector<LogRecord> records;
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  // Built by hand because the harness's own sink just records. This one throws, and sign-in must
  // still store the token and report the problem as a single warning.
  auto client = std::make_shared<const CloudApiClient>(
      CloudEndpoints{
          .apiBaseUrl = h.server.url(), .webBaseUrl = h.server.url(), .pinnedKeyDigests = {"p"}},
      h.http, h.secrets, [](const json&) { throw std::runtime_error("disk full"); },
      [](const std::string&) { return false; });
  client->signInWithPassword("a@b.co", "pw");
  // The listener holds a reference to records, so it has to be removed before that vector goes out
  // of scope.
  removeLogListener(id);
  EXPECT_EQ(h.storedToken(), "tok-c");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "cannot cache server config");
  EXPECT_EQ(records[0].level, log_level::kWarning);
}

TEST(CloudApiClient, FeedbackSendsItsMembersInOrderAsTheSignedInAccount) {
  CloudHarness out;
  // Signed out: nothing leaves the machine.
  try {
    out.client()->sendFeedback("b", "bug", "", "en", "s");
    // ADD_FAILURE lets the test run on, where FAIL would leave it and skip the signed-in half.
    ADD_FAILURE() << "sent while signed out";
  } catch (const CloudApiFailure& failure) {
    EXPECT_EQ(failure.code(), "app_token_invalid");
    EXPECT_EQ(failure.status(), 401);
    EXPECT_EQ(failure.message(), currentTexts().cloudNotSignedIn());
  }
  EXPECT_TRUE(out.server.requests().empty());

  CloudHarness h;
  h.keyring.stored[kCloudAppTokenSecret] = "tok-f";
  const auto client = h.client();
  h.serveJson("/v1/app/feedback", 200, json::object());
  // The arguments are body, category, diagnostics, locale and subject. Body and subject are sent
  // trimmed: "  It stops.\n " becomes "It stops." and " Render " becomes "Render".
  client->sendFeedback("  It stops.\n ", "feature", "", "fr", " Render ");
  const auto sent = h.requestsFor("/v1/app/feedback");
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].headers.find("authorization")->second, "Bearer tok-f");
  // Compared as text, so the order of the members counts. ordered_json keeps them as listed,
  // whereas plain json would sort them by key. Empty diagnostics are still sent as an empty
  // string.
  EXPECT_EQ(sent[0].body, nlohmann::ordered_json({
                                                     {"category", "feature"},
                                                     {"subject", "Render"},
                                                     {"body", "It stops."},
                                                     {"app_version", "1.0.4"},
                                                     {"os", operatingSystemText()},
                                                     {"locale", "fr"},
                                                     {"diagnostics", ""},
                                                 })
                              .dump());

  // Registers the same path again, so the client that just succeeded now meets an error envelope.
  h.serveJson("/v1/app/feedback", 429,
              {{"error", {{"code", "rate_limited"}, {"message", "Too many messages"}}}});
  try {
    client->sendFeedback("b", "bug", "report", "en", "s");
    ADD_FAILURE() << "an error envelope passed";
  } catch (const CloudApiFailure& failure) {
    EXPECT_EQ(failure.message(), "Too many messages");
  }
}

}  // namespace
}  // namespace tandrel
