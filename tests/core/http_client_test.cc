/*
 * Runs HttpClient against local fake servers, over plain http and over https. The tests cover the
 * order of the streaming callbacks, redirects, request fields, certificate checks, limits and
 * cancelling. Where a failure is caught, responseStarted tells a connection that gave no answer
 * from a response that broke off. The servers are told to stall or drop after a number of bytes,
 * so that each failure comes at a known point of the transfer.
 */
#include "core/http_client.h"

#include <gtest/gtest.h>

#include <future>
#include <utility>

#include "support/fake_http_server.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// Adds the test server's certificate authority to the given options and leaves the others as they
// are; without it the https server is refused.
HttpClient trustingClient(HttpClient::Options options = {}) {
  options.caFile = FakeHttpServer::caFile();
  return HttpClient(std::move(options));
}

TEST(HttpClient, StreamReportsTheHeadBeforeTheBodyAndPassesBytesAsSent) {
  FakeHttpServer server;
  // Announced as compressed: the client must hand the bytes over undecoded.
  server.serveFile("/f", "not really gzip", {.headers = {{"Content-Encoding", "gzip"}}});
  std::vector<std::string> events;
  std::string body;
  // The events list records the order of the callbacks. "not really gzip" has 15 bytes, which must
  // be the length reported, and the header is looked up in capitals to show that case does not
  // matter.
  HttpClient().stream(
      HttpRequest{.url = server.url("/f")}, CancelToken(),
      [&](const HttpResponseHead& head) {
        events.push_back("head " + std::to_string(head.status) + " " +
                         std::to_string(head.contentLength.value_or(-1)) + " " +
                         head.headers.get("CONTENT-ENCODING").value_or("-"));
      },
      [&](std::string_view piece) {
        // The body may arrive in several pieces, so only the first one, when nothing is collected
        // yet, is recorded as an event.
        if (body.empty()) events.push_back("body");
        body += piece;
        return true;
      });
  EXPECT_EQ(events, (std::vector<std::string>{"head 200 15 gzip", "body"}));
  EXPECT_EQ(body, "not really gzip");
}

TEST(HttpClient, SendCoversHeadRequestsRedirectsAndTheirRefusal) {
  FakeHttpServer server;
  server.serveFile("/file", "payload", {.headers = {{"X-Linked-Etag", "abc"}}});
  server.redirect("/moved", "/file");
  server.serveStatus("/latest", 302, "", {{"Location", "https://example.invalid/tag/v1"}});

  HttpClient client;
  auto head = client.send(HttpRequest{.method = "HEAD", .url = server.url("/file")});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers.get("x-linked-etag"), "abc");
  // A HEAD response carries the status and the fields but no body, although the same path serves
  // "payload" to a GET.
  EXPECT_EQ(head.body, "");

  auto followed = client.send(HttpRequest{.url = server.url("/moved")});
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "payload");

  // The target's host is under .invalid, a name reserved never to resolve, so following the
  // redirect would fail. The 302 itself has to come back, with its Location readable.
  auto notFollowed =
      client.send(HttpRequest{.url = server.url("/latest"), .followRedirects = false});
  EXPECT_EQ(notFollowed.status, 302);
  EXPECT_EQ(notFollowed.headers.get("location"), "https://example.invalid/tag/v1");
}

TEST(HttpClient, SendsMethodFieldsAndBodyAndHonoursATimeLimit) {
  FakeHttpServer server;
  // Answers with the method, the content type and the body, separated by blanks. A missing type
  // shows as "-", which is why the DELETE request below, having no body, yields "DELETE - " with a
  // blank at the end.
  server.handle("/echo", [](const FakeHttpServer::Request& request) {
    auto type = request.headers.find("content-type");
    return FakeHttpServer::Response{.status = 201,
                                    .body = request.method + " " +
                                            (type == request.headers.end() ? "-" : type->second) +
                                            " " + request.body,
                                    .headers = {{"Content-Type", "text/plain"}}};
  });
  server.serveFile("/slow", std::string(1000, 'x'), {.stallAfter = 10});
  HttpClient client;
  for (const std::string method : {"POST", "PUT", "PATCH"}) {
    auto response = client.send(HttpRequest{.method = method,
                                            .url = server.url("/echo"),
                                            .headers = {{"Content-Type", "application/json"}},
                                            .body = R"({"a":1})"});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, method + R"( application/json {"a":1})");
  }
  EXPECT_EQ(client.send(HttpRequest{.method = "DELETE", .url = server.url("/echo")}).body,
            "DELETE - ");

  // The server goes quiet after 10 of 1000 bytes, so the transfer cannot complete and the total
  // limit of 300 ms has to end it.
  EXPECT_THROW(client.send(HttpRequest{.url = server.url("/slow"),
                                       .totalTimeout = std::chrono::milliseconds(300)}),
               HttpTransferFailure);
}

TEST(HttpClient, VerifiesTlsPeersAndNeverFollowsHttpsToHttp) {
  FakeHttpServer secure(FakeHttpServer::Scheme::https);
  FakeHttpServer plain;
  plain.serveFile("/file", "plain bytes");
  secure.serveFile("/file", "secret bytes");
  // The address is absolute and leads from the https server to the plain one.
  secure.redirect("/down", plain.url("/file"));

  EXPECT_EQ(trustingClient().send(HttpRequest{.url = secure.url("/file")}).body, "secret bytes");

  // The system's certificates do not vouch for the test certificate.
  try {
    HttpClient().send(HttpRequest{.url = secure.url("/file")});
    FAIL() << "an unverified peer was accepted";
  } catch (const HttpTransferFailure& failure) {
    // The certificate is checked during the TLS handshake, before a response can begin.
    EXPECT_FALSE(failure.responseStarted());
  }

  EXPECT_THROW(trustingClient().send(HttpRequest{.url = secure.url("/down")}), NetworkFailure);
  // An exception alone would not show when the redirect was refused. The plain server's record
  // must be empty, so the refusal has to come before any request goes out.
  for (const auto& request : plain.requests())
    ADD_FAILURE() << "plain http reached: " << request.path;
}

TEST(HttpClient, FailuresNameTheHostOrTheBrokenResponse) {
  int closedPort = 0;
  {
    // Borrows a free port: the server ends with the block, and its port number is left with nobody
    // listening.
    FakeHttpServer gone;
    closedPort = gone.port();
  }
  try {
    HttpClient().send(HttpRequest{.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/x"});
    FAIL() << "a closed port answered";
  } catch (const HttpTransferFailure& failure) {
    EXPECT_FALSE(failure.responseStarted());
    EXPECT_NE(failure.message().find("127.0.0.1"), std::string::npos) << failure.message();
  }

  FakeHttpServer server;
  // The connection drops after 100 of 1000 bytes. The head has arrived by then, so responseStarted
  // must be true, and the short body must not pass as complete.
  server.serveFile("/dropped", std::string(1000, 'x'), {.dropAfter = 100});
  try {
    HttpClient().send(HttpRequest{.url = server.url("/dropped")});
    FAIL() << "a dropped body counted as complete";
  } catch (const HttpTransferFailure& failure) {
    EXPECT_TRUE(failure.responseStarted());
  }

  server.serveFile("/big", std::string(2000, 'x'));
  // The body of 2000 bytes is twice the limit, and the client must fail instead of returning a
  // shortened body.
  EXPECT_THROW(HttpClient({.maxBodyBytes = 1000}).send(HttpRequest{.url = server.url("/big")}),
               NetworkFailure);
}

TEST(HttpClient, AStalledTransferEndsAtTheIdleLimitOrOnCancel) {
  FakeHttpServer server;
  server.serveFile("/stall", std::string(1000, 'x'), {.stallAfter = 100});

  try {
    // The idle limit concerns time without data: 100 bytes arrive, then nothing, and the transfer
    // must end after about two seconds.
    HttpClient({.idleTimeout = std::chrono::seconds(2)})
        .send(HttpRequest{.url = server.url("/stall")});
    FAIL() << "a stalled transfer ended normally";
  } catch (const HttpTransferFailure& failure) {
    EXPECT_TRUE(failure.responseStarted());
  }

  // The server stalls for as long as the test lives: only the cancel can end
  // this transfer.
  CancelToken cancel;
  // Tells the test's thread that data has begun to flow, so that the cancel meets a running
  // transfer and not one that has yet to start.
  std::promise<void> firstPiece;
  // std::launch::async is needed: a deferred task would start only at get(), and the wait for the
  // first piece would never end.
  auto result = std::async(std::launch::async, [&] {
    bool seen = false;
    HttpClient().stream(
        HttpRequest{.url = server.url("/stall")}, cancel, [](const HttpResponseHead&) {},
        [&](std::string_view) {
          // A promise can be set only once and throws on a second attempt, so later pieces must
          // skip it.
          if (!std::exchange(seen, true)) firstPiece.set_value();
          return true;
        });
  });
  firstPiece.get_future().wait();
  cancel.cancel();
  // get() rethrows in this thread what ended the transfer in the other one, and a cancel has its
  // own type, apart from HttpTransferFailure.
  EXPECT_THROW(result.get(), CancelledFailure);
}

}  // namespace
}  // namespace tandrel
