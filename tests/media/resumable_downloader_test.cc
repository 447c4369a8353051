/*
 * Tests downloads that go through a partial file and can be continued after a break. Each test
 * sets what a fake server does with "/file", runs the download, and then compares the thrown
 * failure, the progress reports, the Range headers the server saw and the two files on disk. The
 * rule behind most checks is that the target appears only when the whole content has arrived and
 * passed its digest, if one was given; until then received bytes stay in the partial file, from
 * which a later call goes on.
 */
#include "media/resumable_downloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <future>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "l10n/current_texts.h"
#include "media/file_sha256.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;
using testing::FileServeOptions;

// The i / 251 term breaks the 256-byte period that i * 7 alone would have: byte 0 is 0, but byte
// 256 is (1792 + 1) % 256 = 1. Content joined at a wrong offset therefore differs from the
// original.
std::string served() {
  std::string content(300000, '\0');
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return content;
}

std::string upper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A downloader talking to a fake server, with the files of one target.
class Download {
 public:
  explicit Download(FakeHttpServer::Scheme scheme = FakeHttpServer::Scheme::http,
                    HttpClient::Options options = {})
      : server(scheme) {
    // Set here for every test, so a caller can pass options such as an idle limit and still reach
    // the https server, whose certificate is checked against this file.
    options.caFile = FakeHttpServer::caFile();
    client = std::make_shared<HttpClient>(options);
    // Nothing creates "sub" here. Tests that don't make it themselves leave that to the download.
    target = dir / "sub" / "file.bin";
    // Asks the downloader's own function for the path, so a test can plant a partial file where
    // the download will look for it.
    partial = partialFileOf(target);
  }

  // The scratch file lies outside "sub", so it never mixes with the target or the partial file.
  // Each call overwrites it.
  std::string digestOf(const std::string& content) {
    testing::writeFile(dir / "digest-input", content);
    return sha256OfFile(dir / "digest-input");
  }

  // Runs one download; the failure it threw, if any, is kept.
  void run(const std::optional<std::string>& digest = std::nullopt,
           const CancelToken& cancel = CancelToken(),
           const std::function<void(const TransferProgress&)>& watch = {}) {
    // Reports and failure describe the latest run only, while the server's request list goes on
    // growing, so ranges() covers all runs of one Download.
    reports.clear();
    failure = nullptr;
    try {
      // A new downloader for each run: what a second run knows of the first can only come from the
      // partial file.
      auto result = ResumableDownloader(client).download(
          server.url("/file"), target, cancel,
          [&](const TransferProgress& progress) {
            reports.push_back(progress);
            if (watch) watch(progress);
          },
          digest);
      EXPECT_EQ(result, target);
    } catch (...) {
      // Kept as a pointer rather than as text, so a test can rethrow it and check its type as
      // well.
      failure = std::current_exception();
    }
  }

  // The failure's message and details; empty when the call succeeded.
  std::pair<std::string, std::string> failureText() const {
    if (!failure) return {};
    try {
      std::rethrow_exception(failure);
    } catch (const AppFailure& error) {
      return {error.message(), error.details().value_or("")};
    } catch (const std::exception& error) {
      // The prefix makes a failure of another type stand out, as it won't equal one of the
      // expected texts.
      return {std::string("unexpected: ") + error.what(), ""};
    }
  }

  // One entry for each request to "/file", in order; an entry without a value is a request that
  // sent no Range header.
  std::vector<std::optional<std::string>> ranges() const {
    std::vector<std::optional<std::string>> result;
    for (const auto& request : server.requests()) {
      if (request.path == "/file") result.push_back(request.range);
    }
    return result;
  }

  testing::TempDir dir;
  FakeHttpServer server;
  std::shared_ptr<HttpClient> client;
  std::filesystem::path target;
  std::filesystem::path partial;
  std::vector<TransferProgress> reports;
  std::exception_ptr failure;
};

class ResumableDownloaderTable : public ::testing::TestWithParam<FakeHttpServer::Scheme> {};

// Each case plants the files, runs one download and checks requests, reports and files. It runs
// over http and https alike.
TEST_P(ResumableDownloaderTable, EndsWithTheServedFileOrLeavesTheTargetAlone) {
  const std::string content = served();
  const auto size = static_cast<int64_t>(content.size());
  const std::string sizeText = std::to_string(size);
  enum class Digest { none, right, rightInUpperCase, wrong };
  using Ranges = std::vector<std::optional<std::string>>;
  struct Case {
    const char* name;
    FileServeOptions serve;
    // Content of the partial file before the run; its length decides the first request. Ten bytes
    // give "bytes=10-", and the content plus "extra" gives "bytes=300005-".
    std::optional<std::string> partial;
    std::optional<std::string> oldTarget;
    Digest digest;
    // Fields of every progress report.
    std::optional<int64_t> total;
    // An empty entry after a range means that the answer to the range was of no use and the
    // download began again from zero.
    Ranges ranges;
    // A case that sets this also needs a digest and an old target, because the checks below
    // dereference both.
    bool fails = false;
  } cases[] = {
      {"fresh download", {}, std::nullopt, std::nullopt, Digest::right, size, {std::nullopt}},
      {"partial file continued",
       {},
       content.substr(0, 10),
       std::nullopt,
       Digest::right,
       size,
       {"bytes=10-"}},
      {"server ignores the range: rewritten",
       {.ignoreRange = true},
       "XXXXXXXXXX",
       std::nullopt,
       Digest::right,
       size,
       {"bytes=10-"}},
      {"complete partial file and 416, checked",
       {},
       content,
       std::nullopt,
       Digest::right,
       std::nullopt,
       {"bytes=" + sizeText + "-"}},
      {"complete partial file and 416, unchecked",
       {},
       content,
       std::nullopt,
       Digest::none,
       std::nullopt,
       {"bytes=" + sizeText + "-"}},
      {"foreign partial file past the end (416 of another size): from zero",
       {},
       content + "extra",
       std::nullopt,
       Digest::none,
       size,
       {"bytes=" + std::to_string(size + 5) + "-", std::nullopt}},
      {"206 from another start: from zero",
       {.rangeFromStart = true},
       "XXXXXXXXXX",
       std::nullopt,
       Digest::right,
       size,
       {"bytes=10-", std::nullopt}},
      {"upper-case digest",
       {},
       std::nullopt,
       std::nullopt,
       Digest::rightInUpperCase,
       size,
       {std::nullopt}},
      {"no content length",
       {.withoutLength = true},
       std::nullopt,
       std::nullopt,
       Digest::none,
       std::nullopt,
       {std::nullopt}},
      {"old target replaced", {}, std::nullopt, "old", Digest::right, size, {std::nullopt}},
      {"wrong digest", {}, std::nullopt, "old", Digest::wrong, size, {std::nullopt}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so no request or file of one case shows up in the next.
    Download download(GetParam());
    download.server.serveFile("/file", content, c.serve);
    std::filesystem::create_directories(download.target.parent_path());
    if (c.partial) testing::writeFile(download.partial, *c.partial);
    if (c.oldTarget) testing::writeFile(download.target, *c.oldTarget);
    std::optional<std::string> digest;
    if (c.digest == Digest::right) digest = download.digestOf(content);
    if (c.digest == Digest::rightInUpperCase) digest = upper(download.digestOf(content));
    if (c.digest == Digest::wrong) digest = download.digestOf("other");

    download.run(digest);

    EXPECT_EQ(download.ranges(), c.ranges);
    // The done count includes the bytes already on disk: a continued file ends at 300000, not at
    // 299990. It must also grow with every report, so a discarded first answer may not leave a
    // higher count behind before the restart.
    int64_t last = 0;
    for (const auto& report : download.reports) {
      EXPECT_EQ(report.total, c.total);
      EXPECT_GT(report.done, last);
      last = report.done;
    }
    // There are no reports when the partial file was already complete, since the 416 answer brings
    // no content.
    if (!download.reports.empty()) {
      EXPECT_EQ(last, size);
    }
    // Holds for the wrong digest too. If the bad bytes stayed, the next call would try to continue
    // from them.
    EXPECT_FALSE(std::filesystem::exists(download.partial));
    if (c.fails) {
      auto [message, details] = download.failureText();
      EXPECT_EQ(message, currentTexts().fileChecksumMismatch());
      EXPECT_EQ(details, "expected " + *digest + ", got " + download.digestOf(content));
      EXPECT_EQ(testing::readFile(download.target), *c.oldTarget);
    } else {
      EXPECT_EQ(download.failureText().first, "");
      // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both contents of 300000 bytes
      // on a mismatch.
      EXPECT_TRUE(testing::readFile(download.target) == content) << "target differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ResumableDownloaderTable,
                         ::testing::Values(FakeHttpServer::Scheme::http,
                                           FakeHttpServer::Scheme::https),
                         [](const auto& info) {
                           // The name becomes part of the test's name, where only letters, digits
                           // and underscores are allowed.
                           return info.param == FakeHttpServer::Scheme::http ? "http" : "https";
                         });

TEST(ResumableDownloader, FailedStatusesCarryTheirTextAndTouchNothing) {
  std::string accented;
  // Each "é" takes two bytes in UTF-8, so the first 500 characters are the first 1000 bytes, which
  // is what the expected details cut off. Cutting at 500 bytes would give only 250 characters.
  for (int i = 0; i < 1000; ++i) accented += "é";
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::function<std::string()> message;
    // A function of the Download, because the server's address is known only once the case has
    // started it.
    std::function<std::string(const Download&)> details;
  } cases[] = {
      {"416 without a partial file", 416, "", [] { return currentTexts().serverRefusedRange(); },
       [](const Download& d) { return d.server.url("/file"); }},
      {"503: the first 500 characters", 503, accented,
       [] { return currentTexts().downloadFailedWithStatus(503); },
       [&accented](const Download&) { return accented.substr(0, 1000); }},
      {"404 with a body that is not UTF-8", 404, "bad \xff\xfe text",
       [] { return currentTexts().downloadFailedWithStatus(404); },
       [](const Download&) { return std::string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Download download;
    download.server.serveStatus("/file", c.status, c.body);
    download.run();
    // The 404 body isn't valid UTF-8 and is left out of the details altogether, while the message
    // still names the status.
    EXPECT_EQ(download.failureText(), std::make_pair(c.message(), c.details(download)));
    EXPECT_FALSE(std::filesystem::exists(download.target));
    EXPECT_FALSE(std::filesystem::exists(download.partial));
  }
}

TEST(ResumableDownloader, AShorterRangeThanAskedForIsIncomplete) {
  const std::string content = served();
  Download download;
  // The server answers the range with 1000 bytes instead of the remaining 299990. The partial file
  // then holds 10 + 1000 = 1010 bytes, which are kept although the call fails.
  download.server.serveFile("/file", content, {.rangeBytes = 1000});
  std::filesystem::create_directories(download.target.parent_path());
  testing::writeFile(download.partial, content.substr(0, 10));
  download.run();
  EXPECT_EQ(download.failureText().first, currentTexts().downloadIncomplete());
  EXPECT_EQ(std::filesystem::file_size(download.partial), 1010u);
  ASSERT_FALSE(download.reports.empty());
  // The total is the size of the whole file, not the 1010 bytes that this answer could reach.
  EXPECT_EQ(download.reports.back().total, static_cast<int64_t>(content.size()));
  EXPECT_FALSE(std::filesystem::exists(download.target));
}

TEST(ResumableDownloader, ADroppedTransferResumesToTheSameBytes) {
  const std::string content = served();
  Download download;
  download.server.serveFile("/file", content, {.dropAfter = 100000});
  download.run();
  EXPECT_EQ(download.failureText().first, currentTexts().downloadConnectionProblem());
  EXPECT_EQ(std::filesystem::file_size(download.partial), 100000u);
  EXPECT_FALSE(std::filesystem::exists(download.target));

  // Replaces the dropping answer, so the second run can get the remaining 200000 bytes.
  download.server.serveFile("/file", content);
  // The digest is that of the whole content, so it also covers the bytes written by the first run.
  download.run(download.digestOf(content));
  EXPECT_EQ(download.ranges(),
            (std::vector<std::optional<std::string>>{std::nullopt, "bytes=100000-"}));
  EXPECT_TRUE(testing::readFile(download.target) == content);
  ASSERT_FALSE(download.reports.empty());
  EXPECT_EQ(download.reports.front().total, static_cast<int64_t>(content.size()));
}

TEST(ResumableDownloader, StallsEndAtTheIdleLimitOrOnCancelKeepingTheBytes) {
  const std::string content = served();
  {
    // This half ends by the client's idle limit, shortened to two seconds to keep the test quick.
    Download download(FakeHttpServer::Scheme::http, {.idleTimeout = std::chrono::seconds(2)});
    download.server.serveFile("/file", content, {.stallAfter = 50000});
    download.run();
    EXPECT_EQ(download.failureText().first, currentTexts().downloadConnectionProblem());
    EXPECT_EQ(std::filesystem::file_size(download.partial), 50000u);
  }
  // The server stalls until the test ends; only the cancel ends the call.
  Download download;
  download.server.serveFile("/file", content, {.stallAfter = 50000});
  CancelToken cancel;
  download.run(std::nullopt, cancel, [&cancel](const TransferProgress& progress) {
    // The server sends 50000 bytes and then stalls, so at this count everything sent has been
    // received. The cancel thus meets a transfer that is waiting for data and has bytes worth
    // keeping.
    if (progress.done == 50000) cancel.cancel();
  });
  EXPECT_EQ(download.failureText().first, currentTexts().cancelled());
  EXPECT_EQ(std::filesystem::file_size(download.partial), 50000u);
  EXPECT_FALSE(std::filesystem::exists(download.target));

  // Without the release the stall would still be in force for the run that is to finish the file.
  download.server.releaseStalls();
  download.run();
  EXPECT_EQ(download.ranges().back(), "bytes=50000-");
  EXPECT_TRUE(testing::readFile(download.target) == content);
}

TEST(ResumableDownloader, RefusesARedirectFromHttpsToHttp) {
  FakeHttpServer plain;
  plain.serveFile("/file", "plain");
  Download download(FakeHttpServer::Scheme::https);
  download.server.redirect("/file", plain.url("/file"));
  download.run();
  EXPECT_FALSE(download.failureText().first.empty());
  // An empty request list shows that the redirect was refused before the plain server was
  // contacted, not after its answer came.
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(download.target));
}

TEST(ResumableDownloader, TwoCallsForOneTargetMakeOneTransfer) {
  const std::string content = served();
  Download download;
  download.server.serveFile("/file", content, {.stallAfter = 100000});
  auto digest = download.digestOf(content);
  // Shared by all three calls, unlike in run(), which makes a new downloader each time.
  ResumableDownloader downloader(download.client);
  auto fetch = [&](std::promise<void>* started) {
    return downloader.download(
        download.server.url("/file"), download.target, CancelToken(),
        [&started](const TransferProgress&) {
          // Reports come many times, but a promise may be set only once. The exchange clears the
          // pointer on the first report, and the second call passes null from the start.
          if (started) std::exchange(started, nullptr)->set_value();
        },
        digest);
  };
  std::promise<void> firstStarted;
  auto first = std::async(std::launch::async, fetch, &firstStarted);
  // The first report proves that the transfer is running, so the second call can't overtake the
  // first. The stall at 100000 bytes then keeps it running during the checks below.
  firstStarted.get_future().wait();
  // The first call holds the target now; the second waits for it.
  auto second = std::async(std::launch::async, fetch, nullptr);
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // A waiting call that is cancelled gives up its turn.
  CancelToken cancel;
  auto third = std::async(std::launch::async, [&] {
    return downloader.download(
        download.server.url("/file"), download.target, cancel, [](const TransferProgress&) {},
        digest);
  });
  EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  cancel.cancel();
  // The first call is still stalled here, so the third can only have ended by its own cancel, not
  // by getting its turn.
  EXPECT_THROW(third.get(), CancelledFailure);
  download.server.releaseStalls();
  EXPECT_EQ(first.get(), download.target);
  EXPECT_EQ(second.get(), download.target);
  // One request for two successful calls: the second took the finished file without a transfer of
  // its own.
  EXPECT_EQ(download.ranges().size(), 1u);
  EXPECT_TRUE(testing::readFile(download.target) == content);
}

TEST(ResumableDownloader, AFullDiskFailsAsADiskErrorAndRenamesNothing) {
  // Every write to /dev/full fails with ENOSPC, as on a full disk.
  Download download;
  download.server.serveFile("/file", served());
  std::filesystem::create_directories(download.target.parent_path());
  // Opening the partial file for writing follows the link, so the writes fail without the need to
  // fill a real disk.
  std::filesystem::create_symlink("/dev/full", download.partial);
  download.run();
  ASSERT_TRUE(download.failure);
  try {
    // Only FileSystemFailure is caught. A failure of another type leaves the test body and fails
    // the test.
    std::rethrow_exception(download.failure);
  } catch (const FileSystemFailure& failure) {
    EXPECT_NE(failure.message(), currentTexts().downloadFailedSeeLog());
    EXPECT_NE(failure.details().value_or("").find("No space left"), std::string::npos);
  }
  // exists() follows links, so a link renamed to the target would be found here as well.
  EXPECT_FALSE(std::filesystem::exists(download.target));
}

}  // namespace
}  // namespace tandrel
