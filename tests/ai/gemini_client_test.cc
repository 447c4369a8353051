/*
 * Exercises the Gemini client against servers on the local machine: retries, time limits,
 * cancellation, redirects, the key header and the exact request bodies. Most tests script an HTTP
 * fake and replace the client's sleep, and often its clock, so back-off and polling take no real
 * time. Two peers built on raw sockets supply misbehaviour: one closes without a reply, the other
 * sends its body a byte at a time. The last group passes status codes and JSON straight to the
 * reply parsers, with no server.
 */
#include "ai/gemini_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/formatting.h"
#include "core/logging.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using std::chrono::milliseconds;
using testing::FakeHttpServer;

// A client of the fake whose waits are recorded, not slept; the clock moves
// by each wait.
struct Harness {
  FakeHttpServer server;
  std::vector<milliseconds> waits;
  // Moves only when the client sleeps, so elapsed times come out exact: after waits of 800 and
  // 1600 ms it stands at 2400 ms.
  std::chrono::steady_clock::time_point now{};
  // The sleep and clock functions hold a pointer to this harness, so it must outlive the client
  // and stay where it is.
  GeminiClient client() {
    GeminiClient::Options options;
    options.baseUrl = server.url();
    options.sleep = [this](milliseconds wait) {
      waits.push_back(wait);
      now += wait;
    };
    options.now = [this] { return now; };
    return GeminiClient("key-123", AiModels{}, nullptr, options);
  }
};

// The run must not throw, because the listener refers to locals here and is removed only after the
// run returns. Callers wrap the client call in failureMessage for that reason.
std::vector<std::string> captureGeminiLines(const std::function<void()>& run) {
  std::vector<std::string> lines;
  std::mutex mutex;
  int id = addLogListener([&](const LogRecord& record) {
    if (record.loggerName != "Gemini") return;
    // Guards the list in case a record is logged from another thread.
    std::lock_guard lock(mutex);
    lines.push_back(levelName(record.level) + " " + record.message);
  });
  run();
  removeLogListener(id);
  return lines;
}

// Turns the outcome of a call into one string that can be compared. Only AppFailure is caught, so
// any other exception reaches gtest and fails the test.
template <typename F>
std::string failureMessage(F&& run) {
  try {
    run();
  } catch (const AppFailure& failure) {
    return failure.message();
  }
  return "(no failure)";
}

const std::string kTextPath = "/v1beta/models/gemini-2.5-flash:generateContent";

TEST(GeminiRetry, FourServerErrorsMakeFourRequestsWithBackoffAndLogLines) {
  Harness h;
  h.server.serveStatus(kTextPath, 503, "busy");
  auto client = h.client();
  std::string message;
  auto lines = captureGeminiLines(
      [&] { message = failureMessage([&] { client.generateJson("hi", Json::object()); }); });
  EXPECT_EQ(h.server.requests().size(), 4u);
  // The wait doubles from 800 ms. Four attempts have three gaps between them, and nothing is
  // waited for after the last attempt.
  EXPECT_EQ(h.waits,
            (std::vector<milliseconds>{milliseconds(800), milliseconds(1600), milliseconds(3200)}));
  EXPECT_EQ(lines, (std::vector<std::string>{"INFO Gemini 503, retry 1", "INFO Gemini 503, retry 2",
                                             "INFO Gemini 503, retry 3"}));
  // After the last attempt the failure names the status the server gave.
  EXPECT_EQ(message, currentTexts().geminiServerError(503));
}

// Only a whole number of seconds is obeyed, capped at 60000 ms. The number of twenty digits does
// not fit in 64 bits, yet it counts as very long and gets the cap. A date or a fraction is not
// understood and gets the usual first wait of 800 ms.
TEST(GeminiRetry, RetryAfterIsObeyedUpToAMinuteAndOtherwiseFallsBack) {
  struct Case {
    std::string header;
    milliseconds wait;
  };
  for (const Case& c :
       {Case{"7", milliseconds(7000)}, Case{"86400", milliseconds(60000)},
        Case{"99999999999999999999", milliseconds(60000)},
        Case{"Wed, 21 Oct 2026 07:28:00 GMT", milliseconds(800)}, Case{"1.5", milliseconds(800)}}) {
    // A new harness for each case, so the waits hold only this case's single retry.
    Harness h;
    std::atomic<int> calls = 0;
    h.server.handle(kTextPath, [&](const FakeHttpServer::Request&) {
      if (calls++ == 0) return FakeHttpServer::Response{429, "", {{"retry-after", c.header}}};
      return FakeHttpServer::Response{200,
                                      R"({"candidates":[{"content":{"parts":[{"text":"{}"}]}}]})"};
    });
    auto result = h.client().generateJson("hi", Json::object());
    EXPECT_EQ(result.text, "{}");
    EXPECT_EQ(h.waits, std::vector<milliseconds>{c.wait}) << c.header;
  }
}

// Only 200 counts as success: 201 and 204 fail like an error status, with the status in the
// message. None of the four codes is tried again.
TEST(GeminiRetry, OtherSuccessCodesAndClientErrorsFailWithoutRetry) {
  for (int status : {201, 204, 400, 404}) {
    Harness h;
    // HTTP allows no body with a 204.
    h.server.serveStatus(kTextPath, status, status == 204 ? "" : "{}");
    std::string message = failureMessage([&] { h.client().generateJson("hi", Json::object()); });
    EXPECT_EQ(h.server.requests().size(), 1u) << status;
    EXPECT_TRUE(h.waits.empty());
    if (status == 201 || status == 204) {
      EXPECT_EQ(message, currentTexts().geminiServerError(status));
    }
  }
}

TEST(GeminiRetry, RefusedConnectionIsRetriedThenUnreachable) {
  std::string base;
  {
    // The fake is destroyed at the end of this block. Its port then has no listener, so
    // connections to the saved address are refused.
    FakeHttpServer closed;
    base = closed.url();
  }
  std::vector<milliseconds> waits;
  GeminiClient::Options options{.baseUrl = base,
                                .sleep = [&](milliseconds w) { waits.push_back(w); }};
  GeminiClient client("k", AiModels{}, nullptr, options);
  EXPECT_EQ(failureMessage([&] { client.generateJson("hi", Json::object()); }),
            currentTexts().geminiUnreachable());
  // A refused connection gets the same four attempts, and so three waits, as a server error.
  EXPECT_EQ(waits.size(), 3u);
}

// A listening socket on 127.0.0.1 at a free port (set in `port`).
int listenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(listen(fd, 8), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Accepts connections, reads the request and closes without a reply.
class SilentPeer {
 public:
  // The socket listens before the thread starts, so the address is valid and connections can queue
  // as soon as the constructor returns.
  SilentPeer() {
    fd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] {
      while (true) {
        int connection = accept(fd_, nullptr, nullptr);
        // Accept fails once the destructor has shut the socket down, and that ends the thread.
        if (connection < 0) return;
        // Counted before the read, so every attempt that connects is seen, whatever it sends.
        ++accepted_;
        char buffer[4096];
        (void)recv(connection, buffer, sizeof buffer, 0);
        close(connection);
      }
    });
  }
  // Shutting down wakes the thread from its blocked accept. Joining first would wait forever, and
  // leaving out the join would end the process when the thread object is destroyed.
  ~SilentPeer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Written by the accepting thread and read by the test, hence atomic.
  std::atomic<int> accepted_ = 0;
  std::thread thread_;
};

// Once a POST has been sent, a lost reply does not show whether the server acted on it, and a
// second one could start a second video. A GET changes nothing, so it can be repeated.
TEST(GeminiRetry, AnUnansweredPostIsSentOnceAndAGetIsRetried) {
  SilentPeer peer;
  GeminiClient::Options options{.baseUrl = peer.url(), .sleep = [](milliseconds) {}};
  GeminiClient client("k", AiModels{}, nullptr, options);
  EXPECT_EQ(failureMessage([&] { client.startVideo("a cat", "9:16", 8); }),
            currentTexts().geminiUnreachable());
  EXPECT_EQ(peer.accepted(), 1);
  EXPECT_EQ(failureMessage([&] { client.listModels(); }), currentTexts().geminiUnreachable());
  // One connection from the POST and four from the attempts of the GET.
  EXPECT_EQ(peer.accepted(), 5);
}

TEST(GeminiRetry, CancelledTokenStopsBeforeTheNextAttempt) {
  Harness h;
  h.server.serveStatus(kTextPath, 500);
  CancelToken token;
  // The wait after the first 500 cancels the token, so the client must look at it again before it
  // sends the second request.
  GeminiClient::Options options{.baseUrl = h.server.url(),
                                .sleep = [&](milliseconds) { token.cancel(); }};
  GeminiClient client("k", AiModels{}, nullptr, options);
  EXPECT_THROW(client.generateJson("hi", Json::object(), {}, token), CancelledFailure);
  EXPECT_EQ(h.server.requests().size(), 1u);
}

TEST(GeminiClient, GenerateJsonSendsTheBodyAndHeadersAndReadsTheAnswer) {
  Harness h;
  // Only the path of the model "custom" is scripted, so the call succeeds only if the request's
  // model replaces the default one.
  h.server.serveStatus(
      "/v1beta/models/custom:generateContent", 200,
      R"({"candidates":[{"content":{"parts":[{"text":"```json\n{\"a\":1}\n```"}]}}],
          "usageMetadata":{"promptTokenCount":10,"candidatesTokenCount":5,"thoughtsTokenCount":2}})");
  GeminiClient::JsonRequest request{.extraParts = {Json{{"inlineData", "x"}}},
                                    .temperature = 0.2,
                                    .model = "custom",
                                    .system = "be brief"};
  auto result = h.client().generateJson("the prompt", Json{{"type", "OBJECT"}}, request);
  // The answer comes wrapped in a Markdown code fence, which decodeJson has to remove before it
  // parses.
  EXPECT_EQ(result.decodeJson(), Json({{"a", 1}}));
  // Thinking tokens count as output: 5 + 2 = 7.
  EXPECT_EQ(result.usage, (GeminiUsage{10, 7}));
  auto requests = h.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].headers.find("x-goog-api-key")->second, "key-123");
  EXPECT_EQ(requests[0].headers.find("content-type")->second, "application/json");
  // Compared as text, so the order of the keys matters too. The extra parts stand before the
  // prompt.
  EXPECT_EQ(
      requests[0].body,
      R"({"systemInstruction":{"parts":[{"text":"be brief"}]},"contents":[{"role":"user","parts":[{"inlineData":"x"},{"text":"the prompt"}]}],"generationConfig":{"temperature":0.2,"responseMimeType":"application/json","responseSchema":{"type":"OBJECT"}}})");
}

TEST(GeminiClient, KeyGoesOnlyToASafeBase) {
  for (std::string base : {"http://localhost:8080", "http://example.com", "ftp://127.0.0.1",
                           "https://user@127.0.0.1"}) {
    EXPECT_THROW(GeminiClient("k", AiModels{}, nullptr, {.baseUrl = base}), std::invalid_argument)
        << base;
  }
  EXPECT_NO_THROW(GeminiClient("k", AiModels{}));
}

TEST(GeminiClient, DownloadFollowsRedirectsAndDropsTheKeyAtAnotherHost) {
  Harness h;
  FakeHttpServer other;
  other.serveFile("/video.mp4", "VIDEO");
  // The target uses the name localhost and the other server's port, so the redirect leaves the
  // client's own base although it stays on this machine.
  h.server.redirect("/v1beta/files/abc",
                    "http://localhost:" + std::to_string(other.port()) + "/video.mp4");
  h.server.serveFile("/v1beta/files/local", "LOCAL");
  auto client = h.client();
  testing::TempDir dir;
  // The folder "sub" does not exist before the first call, so the download has to create it. Later
  // calls replace the finished file, and the ".part" file must be gone after each.
  const auto fetched = [&](const std::string& address) {
    const auto target = dir / "sub" / "video.mp4";
    client.downloadVideo(address, target);
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "video.mp4.part"));
    return testing::readFile(target);
  };
  EXPECT_EQ(fetched(h.server.url("/v1beta/files/abc")), "VIDEO");
  EXPECT_EQ(fetched(h.server.url("/v1beta/files/local")), "LOCAL");
  // An address of another host never gets the key, even as the first hop.
  EXPECT_EQ(fetched(other.url("/video.mp4")), "VIDEO");
  auto own = h.server.requests();
  // The redirected and the local download. The third fetch goes straight to the other server and
  // never comes here.
  ASSERT_EQ(own.size(), 2u);
  for (const auto& request : own) {
    EXPECT_EQ(request.headers.find("x-goog-api-key")->second, "key-123");
    EXPECT_EQ(request.headers.count("content-type"), 0u);
  }
  auto foreign = other.requests();
  // The end of the redirect and the direct fetch; neither may carry the key.
  ASSERT_EQ(foreign.size(), 2u);
  for (const auto& request : foreign) EXPECT_EQ(request.headers.count("x-goog-api-key"), 0u);
}

// The cap is 4096 bytes, and a body of exactly that size still passes. Too large a body is a final
// failure, not a broken transfer, so it is not fetched again.
TEST(GeminiClient, AVideoOverTheCapFailsAtOnceAndLeavesNoFile) {
  Harness h;
  const std::string big(size_t{64} * 1024, 'v');
  h.server.serveFile("/v1beta/files/long", big);
  // Without a declared length the client can notice the excess only by counting the bytes as they
  // arrive.
  h.server.serveFile("/v1beta/files/chunked", big, {.withoutLength = true});
  h.server.serveFile("/v1beta/files/fits", std::string(4096, 'v'), {.withoutLength = true});
  GeminiClient::Options options{
      .baseUrl = h.server.url(), .sleep = [](milliseconds) {}, .maxVideoBytes = 4096};
  GeminiClient client("k", AiModels{}, nullptr, options);
  testing::TempDir dir;
  const auto target = dir / "video.mp4";
  for (const char* path : {"/v1beta/files/long", "/v1beta/files/chunked"}) {
    const size_t before = h.server.requests().size();
    EXPECT_EQ(failureMessage([&] { client.downloadVideo(h.server.url(path), target); }),
              currentTexts().downloadTooLarge(formatBytes(4096)))
        << path;
    EXPECT_EQ(h.server.requests().size(), before + 1) << path << ": fetched again";
    // Neither the target nor a partial file may remain.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << path;
  }
  client.downloadVideo(h.server.url("/v1beta/files/fits"), target);
  EXPECT_EQ(std::filesystem::file_size(target), 4096u);
}

// Answers every request with a 200 whose body comes one byte every 100 ms,
// one connection at a time, until the client hangs up.
class TricklingPeer {
 public:
  TricklingPeer() {
    fd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] {
      while (!stopping_) {
        int connection = accept(fd_, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[4096];
        (void)recv(connection, buffer, sizeof buffer, 0);
        // The head promises 100000 bytes. At one every 100 ms the body would take nearly three
        // hours, so in practice the client is the one that ends the exchange.
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // signal would end the whole test process.
        bool open = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        // The flag is checked before each byte, so the destructor waits about 100 ms at most for a
        // connection still open.
        while (open && !stopping_) {
          std::this_thread::sleep_for(milliseconds(100));
          open = send(connection, " ", 1, MSG_NOSIGNAL) == 1;
        }
        close(connection);
      }
    });
  }
  ~TricklingPeer() {
    // Set before the shutdown and the join: the thread may be in the sending loop, which does not
    // notice that the listening socket is gone.
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

TEST(GeminiClient, ASlowAnswerEndsAtItsLimitOrWithinASecondOfACancel) {
  using Clock = std::chrono::steady_clock;
  TricklingPeer peer;
  {
    // One byte a second never trips the no-byte limit; the total limit
    // ends each attempt (the tests' 500 ms for the real 60 s).
    GeminiClient client(
        "k", AiModels{}, nullptr,
        {.baseUrl = peer.url(), .sleep = [](milliseconds) {}, .requestLimit = milliseconds(500)});
    const auto start = Clock::now();
    EXPECT_EQ(failureMessage([&] { client.listModels(); }), currentTexts().geminiUnreachable());
    // Four attempts of 500 ms take about 2 s, as the waits between them are skipped. The bound of
    // 8 s leaves room for a slow machine.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
  }
  // With the real limits, a cancel from another thread ends each call
  // within about a second, waits between polls included.
  FakeHttpServer pending;
  // Answers at once but never reports the end, so the cancel falls in the wait between two polls
  // and not in a transfer.
  pending.serveStatus("/v1beta/operations/op1", 200, R"({"done":false})");
  testing::TempDir dir;
  const struct {
    const char* name;
    std::string base;
    std::function<void(const GeminiClient&, const CancelToken&)> call;
  } cases[] = {
      {"models", peer.url(), [](const GeminiClient& c, const CancelToken& t) { c.listModels(t); }},
      {"poll of a slow answer", peer.url(),
       [](const GeminiClient& c, const CancelToken& t) { c.pollVideo("operations/op1", t, {}); }},
      {"wait between polls", pending.url(),
       [](const GeminiClient& c, const CancelToken& t) { c.pollVideo("operations/op1", t, {}); }},
      {"video", peer.url(),
       [&](const GeminiClient& c, const CancelToken& t) {
         c.downloadVideo(peer.url() + "/v1beta/files/v", dir / "v.mp4", t);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No sleep function and no limit are given, so the client really waits here.
    const GeminiClient client("k", AiModels{}, nullptr, {.baseUrl = c.base});
    CancelToken token;
    // The thread takes its own copy of the token, so this works only because copies share one
    // cancelled state.
    std::thread canceller([token] {
      std::this_thread::sleep_for(milliseconds(300));
      token.cancel();
    });
    const auto start = Clock::now();
    EXPECT_THROW(c.call(client, token), CancelledFailure);
    // The cancel comes at 300 ms and may take about a second to be noticed, which leaves 500 ms to
    // spare.
    EXPECT_LT(Clock::now() - start, milliseconds(1800));
    // Must be reached in every case, since destroying a thread that was not joined ends the
    // process. That is why the checks above are EXPECT and not ASSERT.
    canceller.join();
  }
}

// A redirect to another host is followed only by the video download, which
// drops the key there; every other request stops at the redirect, so the
// other host hears nothing and never sees the key.
TEST(GeminiClient, OnlyTheDownloadFollowsARedirectToAnotherHost) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const GeminiClient&, const FakeHttpServer&)> call;
    // Whether the other host should receive the request.
    bool followed;
  };
  const Case cases[] = {
      {"generate", kTextPath,
       [](const GeminiClient& c, const FakeHttpServer&) {
         c.generateJson("p", Json{{"type", "OBJECT"}});
       },
       false},
      {"count", "/v1beta/models/gemini-2.5-flash:countTokens",
       [](const GeminiClient& c, const FakeHttpServer&) { c.countTokens("p", "gemini-2.5-flash"); },
       false},
      {"list", "/v1beta/models",
       [](const GeminiClient& c, const FakeHttpServer&) { c.listModels(); }, false},
      {"poll", "/v1beta/operations/op1",
       [](const GeminiClient& c, const FakeHttpServer&) {
         c.pollVideo("operations/op1", {}, nullptr);
       },
       false},
      {"download", "/v1beta/files/abc",
       [](const GeminiClient& c, const FakeHttpServer& own) {
         testing::TempDir dir;
         c.downloadVideo(own.url("/v1beta/files/abc"), dir / "video.mp4");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    FakeHttpServer other;
    // What a followed request would find there: a well-formed answer.
    other.serveStatus(c.path, 200,
                      R"({"done":true,"totalTokens":1,"models":[],"candidates":[{"content":)"
                      R"({"parts":[{"text":"{}"}]}}]})");
    // The redirect keeps the path, so a followed request would meet the scripted answer and be
    // counted there.
    h.server.redirect(c.path, other.url(c.path));
    auto client = h.client();
    try {
      c.call(client, h.server);
    } catch (const std::exception&) {
      // A refused redirect fails the request; only who heard what counts here.
    }
    const auto own = h.server.requests();
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(own.size(), 1u) << "no retry of a redirect";
    EXPECT_EQ(own[0].headers.find("x-goog-api-key")->second, "key-123");
    const auto foreign = other.requests();
    // Counting at the other host shows more than the exception would: a client that followed the
    // redirect and failed afterwards would still be caught.
    EXPECT_EQ(foreign.size(), c.followed ? 1u : 0u);
    for (const auto& request : foreign) EXPECT_EQ(request.headers.count("x-goog-api-key"), 0u);
  }
}

TEST(GeminiClient, ListModelsFollowsPagesAndStripsThePrefix) {
  Harness h;
  h.server.handle("/v1beta/models", [&](const FakeHttpServer::Request&) {
    // The fake lists a request before it calls the handler, so the first call sees a size of 1 and
    // the list can serve as a page counter.
    size_t page = h.server.requests().size();
    if (page == 1) {
      return FakeHttpServer::Response{
          200, R"({"models":[{"name":"models/a"},{"name":"b"},{}],"nextPageToken":"t 1"})"};
    }
    if (page == 2)
      return FakeHttpServer::Response{200,
                                      R"({"models":[{"name":"models/c"}],"nextPageToken":""})"};
    // An empty page token has to end the listing. A third request would get this error and break
    // the count below.
    return FakeHttpServer::Response{500};
  });
  // "b" has no prefix to strip and stays as it is. The entry without a name becomes an empty
  // string and is not skipped.
  EXPECT_EQ(h.client().listModels(), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(h.server.requests().size(), 2u);
}

TEST(GeminiClient, PollVideoOutcomes) {
  const std::string op = "/v1beta/operations/op1";
  struct Case {
    std::vector<std::string> replies;
    std::string result;  // the address, or the failure message
  };
  const auto& t = currentTexts();
  std::vector<Case> cases = {
      {{R"({"done":false})",
        R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":[{"video":{"uri":"https://v/1"}}]}}})"},
       "https://v/1"},
      {{R"({"done":true,"error":{"message":"bad prompt"}})"},
       t.videoGenerationFailedWithMessage("bad prompt")},
      {{R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":[]}}})"},
       t.generatedVideoBlockedOrEmpty()},
      {{R"({"done":false})"}, t.videoGenerationTimedOut()},
  };
  for (const Case& c : cases) {
    Harness h;
    h.server.handle(op, [&](const FakeHttpServer::Request&) {
      // The last reply repeats once the list is used up. With two replies, polls 1, 2 and 3 get
      // the indexes 0, 1 and 1, and a single "not done" reply lasts until the time-out.
      size_t index = std::min(h.server.requests().size(), c.replies.size()) - 1;
      return FakeHttpServer::Response{200, c.replies[index]};
    });
    std::vector<milliseconds> elapsed;
    std::string result;
    // The address or the failure text ends up in the same string, so one comparison covers both
    // outcomes.
    try {
      result =
          h.client().pollVideo("operations/op1", {}, [&](milliseconds e) { elapsed.push_back(e); });
    } catch (const GeminiFailure& failure) {
      result = failure.message();
    }
    EXPECT_EQ(result, c.result);
    if (c.result == t.videoGenerationTimedOut()) {
      // 60 polls have 59 waits between them; at 10 s each the last reported time is 590 s. The
      // harness clock makes this pass without real waiting.
      EXPECT_EQ(h.server.requests().size(), 60u);
      EXPECT_EQ(elapsed.back(), milliseconds(590000));
    }
  }
}

TEST(GeminiClient, CancellingDuringAPollWaitEndsAtTheNextPoll) {
  Harness h;
  h.server.serveStatus("/v1beta/operations/op1", 200, R"({"done":false})");
  CancelToken token;
  GeminiClient::Options options{.baseUrl = h.server.url(),
                                .sleep = [&](milliseconds) { token.cancel(); }};
  GeminiClient client("k", AiModels{}, nullptr, options);
  // The first poll says "not done" and the wait after it cancels the token, so the second poll is
  // never sent.
  EXPECT_THROW(client.pollVideo("operations/op1", token, nullptr), CancelledFailure);
  EXPECT_EQ(h.server.requests().size(), 1u);
}

TEST(GeminiClient, StartVideoAndSpeechAndImageRequests) {
  Harness h;
  h.server.serveStatus("/v1beta/models/veo-3.0-fast-generate-001:predictLongRunning", 200,
                       R"({"name":"operations/x"})");
  // One reply serves both speech and image. Its text part comes first, so the reader has to go on
  // to the part that holds the data.
  std::string media =
      R"({"candidates":[{"content":{"parts":[{"text":"t"},{"inlineData":{"data":"AAEC"}}]}}]})";
  h.server.serveStatus("/v1beta/models/gemini-2.5-flash-preview-tts:generateContent", 200, media);
  h.server.serveStatus("/v1beta/models/gemini-2.5-flash-image:generateContent", 200, media);
  auto client = h.client();
  EXPECT_EQ(client.startVideo("p", "9:16", 8), "operations/x");
  auto speech = client.synthesizeSpeech("Hi", "calm", "Kore");
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(speech.bytes, std::string("\0\1\2", 3));
  // The reply names no type, so the general binary type stands in.
  EXPECT_EQ(speech.mimeType, "application/octet-stream");
  std::string source = "PNG";
  // The source image is optional and passed by pointer. Its bytes go out in base64, "PNG" as
  // "UE5H", in a part before the text.
  client.generateImage("edit", "16:9", &source);
  auto requests = h.server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(
      requests[0].body,
      R"({"instances":[{"prompt":"p"}],"parameters":{"aspectRatio":"9:16","durationSeconds":8}})");
  EXPECT_EQ(
      requests[1].body,
      R"({"contents":[{"parts":[{"text":"calm:\nHi"}]}],"generationConfig":{"responseModalities":["AUDIO"],"speechConfig":{"voiceConfig":{"prebuiltVoiceConfig":{"voiceName":"Kore"}}}}})");
  EXPECT_EQ(
      requests[2].body,
      R"({"contents":[{"parts":[{"inlineData":{"mimeType":"image/png","data":"UE5H"}},{"text":"edit"}]}],"generationConfig":{"responseModalities":["IMAGE","TEXT"],"imageConfig":{"aspectRatio":"16:9"}}})");
}

// The text of a 400 decides its message. The phrase about the key is matched with exact case, so
// the lower-case form is only a rejected request. A body that is not JSON is quoted as it stands,
// and JSON without an error message gives an empty reason.
TEST(GeminiReplies, FailureForStatus) {
  const auto& t = currentTexts();
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {400, R"({"error":{"message":"API key not valid"}})", t.geminiKeyInvalid()},
           {400, R"({"error":{"message":"api key not valid"}})",
            t.geminiRequestRejected("api key not valid")},
           {400, "plain words", t.geminiRequestRejected("plain words")},
           {400, "[1]", t.geminiRequestRejected("")},
           {401, "", t.geminiKeyNoModelAccess()},
           {403, "", t.geminiKeyNoModelAccess()},
           {404, "", t.geminiModelNotFound()},
           {429, "", t.geminiQuotaReached()},
           {502, "x", t.geminiServerError(502)},
       }) {
    GeminiFailure failure = geminiFailureFor(c.status, c.body);
    EXPECT_EQ(failure.message(), c.message) << c.status << " " << c.body;
    // The raw body is kept as the details even when it is empty. The "-" would show up only if the
    // details were absent.
    EXPECT_EQ(failure.details().value_or("-"), c.body);
  }
}

// A candidate without usable parts gives an empty text, while a reply without candidates is a
// failure. Parts marked as thoughts are skipped, the other texts are joined without a separator,
// and a part with no text adds nothing.
TEST(GeminiReplies, AnswerTextAndMedia) {
  const auto& t = currentTexts();
  struct Case {
    std::string reply;
    std::string text;  // or the failure message
  };
  for (
      const Case& c : std::vector<Case>{
          {R"({"candidates":[{"content":{"parts":[{"text":"secret","thought":true},{"text":"a"},{"text":"b"},{"x":1}]}}]})",
           "ab"},
          {R"({"candidates":[{}]})", ""},
          {R"({"candidates":[{"content":{"parts":"odd"}}]})", ""},
          {R"({"candidates":[],"promptFeedback":{"blockReason":"SAFETY"}})",
           t.blockedBySafetyFilters("SAFETY")},
          {R"({})", t.geminiNoAnswer()},
          {R"({"candidates":"x"})", t.geminiNoAnswer()},
      }) {
    Json reply = Json::parse(c.reply);
    // The extracted text is wrapped in a failure so that it comes out through the same path as a
    // real one. The table then needs just one string for either outcome.
    EXPECT_EQ(failureMessage([&] { throw GeminiFailure(extractResponseText(reply)); }), c.text)
        << c.reply;
  }
  // An empty answer counts as "not JSON", not as an empty object.
  EXPECT_EQ(failureMessage([] { GeminiTextResult{"", {}}.decodeJson(); }), t.aiAnswerNotJson());
  for (std::string reply :
       {R"({})", R"({"candidates":[{"content":{"parts":[{"inlineData":{}}]}}]})"}) {
    // An inline part without data is treated like a missing one.
    EXPECT_EQ(failureMessage([&] { extractResponseMedia(Json::parse(reply)); }), t.geminiNoMedia());
  }
  auto media = extractResponseMedia(Json::parse(
      R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":"aGk=","mimeType":"audio/L16;rate=24000"}}]}}],"usageMetadata":{"promptTokenCount":3}})"));
  EXPECT_EQ(media.bytes, "hi");
  EXPECT_EQ(media.mimeType, "audio/L16;rate=24000");
  EXPECT_EQ(media.usage, (GeminiUsage{3, 0}));
}

// A count that is negative, too large or not a number is taken as 0 on its own and does not spoil
// the others: -3 with 2 thinking tokens gives 2. Two counts of 2147483647 add up to that same
// maximum instead of overflowing.
TEST(GeminiReplies, UsageCountsOutOfRangeAreAbsent) {
  struct Case {
    std::string metadata;
    GeminiUsage usage;
  };
  for (const Case& c : std::vector<Case>{
           {R"({})", {0, 0}},
           {R"({"promptTokenCount":4,"candidatesTokenCount":5})", {4, 5}},
           {R"({"promptTokenCount":1e300,"candidatesTokenCount":-3,"thoughtsTokenCount":2})",
            {0, 2}},
           {R"({"promptTokenCount":99999999999999999999,"candidatesTokenCount":"7"})", {0, 0}},
           {R"({"candidatesTokenCount":2147483647,"thoughtsTokenCount":2147483647})",
            {0, 2147483647}},
       }) {
    EXPECT_EQ(GeminiUsage::fromMetadata(Json::parse(c.metadata)), c.usage) << c.metadata;
  }
}

// A language tag directly after the opening fence is dropped together with the line break behind
// it; digits and underscores belong to the tag, as in "json_v2". The line break before the closing
// fence stays, which JSON parsing ignores. A fence with nothing after it leaves an empty text.
TEST(GeminiReplies, StripCodeFences) {
  for (auto [input, output] : std::vector<std::pair<std::string, std::string>>{
           {"  {\"a\":1}  ", "{\"a\":1}"},
           {"```json\n{\"a\":1}\n```", "{\"a\":1}\n"},
           {"```\n[1]```", "[1]"},
           {"```json_v2 [1]", " [1]"},
           {"```", ""},
       }) {
    EXPECT_EQ(stripCodeFences(input), output) << input;
  }
}

TEST(GeminiReplies, CostByTier) {
  // With a million tokens each way, the cost is simply the sum of the input and output prices per
  // million, such as 0.3 + 2.5 = 2.8 for the plain flash model.
  GeminiUsage usage{1'000'000, 1'000'000};
  for (auto [model, cost] : std::vector<std::pair<std::string, double>>{
           {"gemini-2.5-pro-tts", 11.25},
           {"gemini-2.5-flash-preview-tts", 10.5},
           {"gemini-2.5-flash-image", 30.3},
           {"gemini-2.5-flash", 2.8},
           {"PRO", 2.8},
       }) {
    // The tier is read from the model's name with exact case, so "PRO" falls back to the flash
    // price. The name with both "pro" and "tts" has its own total, apart from the flash speech
    // model.
    EXPECT_DOUBLE_EQ(estimateGeminiCostUsd(model, usage), cost) << model;
  }
}

}  // namespace
}  // namespace tandrel
