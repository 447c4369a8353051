/*
 * Checks how the yt-dlp program is looked up, verified and installed from a fake release host. An
 * update reads the checksum list first, takes the digest for its platform's file, and only then
 * downloads the program and compares it. The tests change what the host serves and look at the
 * recorded requests and at the installed file, which must stay untouched when a step fails. The
 * latest version is found separately, from the redirect of the release page.
 */
#include "media/yt_dlp_updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "core/process_runner.h"
#include "l10n/current_texts.h"
#include "media/file_sha256.h"
#include "media/resumable_downloader.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// Both paths must equal what the updater builds for the platform "linux" given by the fixture,
// since the fake server matches requests by path.
constexpr const char* kSums = "/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS";
constexpr const char* kProgram = "/yt-dlp/yt-dlp/releases/latest/download/yt-dlp_linux";

TEST(YtDlpUpdater, ChecksumForFileReadsSumListLines) {
  // The same digest in mixed and in lower case: the list may use either, and the result is lower
  // case.
  const std::string hash = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
  const std::string lower = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
  struct Case {
    const char* name;
    std::string list;
    std::optional<std::string> digest;
  } cases[] = {
      {"plain line", lower + "  yt-dlp_linux\n", lower},
      {"binary-mode star, upper case", "111  yt-dlp\n" + hash + "  *yt-dlp_linux\n", lower},
      {"tabs and carriage returns", "\t" + lower + "\tyt-dlp_linux\r\n", lower},
      {"last line without a line feed", "1 a\n" + lower + " yt-dlp_linux", lower},
      {"three fields are skipped", lower + " yt-dlp linux\n" + lower + " yt-dlp_linux x\n",
       std::nullopt},
      {"only other files", lower + "  yt-dlp_linux.zip\n" + lower + "  yt-dlp_macos\n",
       std::nullopt},
      {"empty list", "", std::nullopt},
  };
  // A line counts only if blanks or tabs split it into exactly two fields and the second, without
  // a leading star, equals the file name. So "yt-dlp_linux.zip" is no match, and neither is a line
  // with a third field. Lines that do not match are passed over and the search goes on.
  for (const auto& c : cases)
    EXPECT_EQ(checksumForFile(c.list, "yt-dlp_linux"), c.digest) << c.name;
}

TEST(YtDlpUpdater, LatestTagIsTheLastSegmentOfTheRedirect) {
  struct Case {
    std::optional<std::string> location;
    std::optional<std::string> tag;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"https://host/yt-dlp/yt-dlp/releases/tag/2025.01.15", "2025.01.15"},
      {"/yt-dlp/yt-dlp/releases/tag/2024.12.23?x=1#y", "2024.12.23"},
      {"https://host/yt-dlp/yt-dlp/releases/latest", std::nullopt},
      {"https://host/yt-dlp/yt-dlp/releases/", std::nullopt},
      {"https://host", std::nullopt},
      {"", std::nullopt},
  };
  // The tag is what follows "/releases/tag/", with query and fragment cut off: "2024.12.23?x=1#y"
  // gives "2024.12.23". An address ending in "/releases/latest" gives nothing, so "latest" is
  // never taken for a version.
  for (const auto& c : cases) {
    EXPECT_EQ(latestTagFromLocation(c.location), c.tag) << c.location.value_or("none");
  }
  // The line feed is how the program prints its version, and it must not make equal versions
  // differ.
  EXPECT_TRUE(isYtDlpUpToDate("2025.01.15\n", "2025.01.15"));
  EXPECT_FALSE(isYtDlpUpToDate("2024.12.23", "2025.01.15"));
  // If either version is unknown, the program does not count as up to date.
  EXPECT_FALSE(isYtDlpUpToDate(std::nullopt, "2025.01.15"));
  EXPECT_FALSE(isYtDlpUpToDate("2025.01.15", std::nullopt));
}

// An updater whose release host is a fake.
class ReleaseHost : public ::testing::Test {
 protected:
  ReleaseHost() : updater_(std::make_shared<HttpClient>(), dir_ / "bin", "linux", server_.url()) {}

  std::filesystem::path update() {
    // Returns the path of the installed program or throws; progress reports are ignored.
    return downloadLatestYtDlp(updater_, CancelToken(), [](const TransferProgress&) {});
  }
  // Tells a failure before the download from one after it, which the thrown type alone does not
  // show.
  bool programRequested() const {
    for (const auto& request : server_.requests()) {
      if (request.path == kProgram) return true;
    }
    return false;
  }
  std::string digestOf(const std::string& content) {
    testing::writeFile(dir_ / "digest-input", content);
    return sha256OfFile(dir_ / "digest-input");
  }

  testing::TempDir dir_;
  FakeHttpServer server_;
  YtDlpUpdater updater_;
};

TEST_F(ReleaseHost, FetchesTheLatestTagWithoutFollowingTheRedirect) {
  // A host without the page gives no tag and raises no failure.
  EXPECT_EQ(fetchLatestYtDlpTag(updater_), std::nullopt) << "no page";
  server_.redirect("/yt-dlp/yt-dlp/releases/latest", "/yt-dlp/yt-dlp/releases/tag/2025.01.15");
  EXPECT_EQ(fetchLatestYtDlpTag(updater_), "2025.01.15");
  // The tag is read from the redirect's target address, so the target page itself is not
  // requested.
  for (const auto& request : server_.requests())
    EXPECT_NE(request.path, "/yt-dlp/yt-dlp/releases/tag/2025.01.15");
}

TEST_F(ReleaseHost, WithoutAUsableChecksumListNothingIsDownloaded) {
  // The program is available, so a missing request for it can only come from the checksum step.
  server_.serveFile(kProgram, "program");
  struct Case {
    const char* name;
    // The status also appears in the expected message, as with 404 in the first case.
    int status;
    std::string list;
    std::string message;
  } cases[] = {
      {"list missing", 404, "", currentTexts().ytDlpChecksumFetchFailed(404)},
      {"no line for the program", 200, digestOf("x") + "  yt-dlp_macos\n",
       currentTexts().checksumNotFoundFor("yt-dlp_linux")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the answer of the previous case.
    server_.serveStatus(kSums, c.status, c.list);
    try {
      update();
      FAIL() << "no failure";
    } catch (const NetworkFailure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
    EXPECT_FALSE(programRequested());
    EXPECT_FALSE(std::filesystem::exists(updater_.binaryPath()));
  }
}

TEST_F(ReleaseHost, InstallsAVerifiedExecutableOrKeepsTheOldOne) {
  // A runnable program is needed, because the test executes it at the end.
  auto program = testing::readFile(testing::fixturePath("bin/yt-dlp"));
  server_.serveFile(kProgram, program);
  std::filesystem::create_directories(dir_ / "bin");
  testing::writeFile(updater_.binaryPath(), "old program");

  // A digest that does not match: the old program stays as it was.
  server_.serveStatus(kSums, 200, digestOf("another build") + "  yt-dlp_linux\n");
  EXPECT_THROW(update(), NetworkFailure);
  // The download is checked before it replaces anything, so a bad one leaves the working program
  // in place.
  EXPECT_EQ(testing::readFile(updater_.binaryPath()), "old program");
  // The rejected bytes are removed as well, so a later update does not resume from them.
  EXPECT_FALSE(std::filesystem::exists(partialFileOf(updater_.binaryPath())));

  // The list now uses the star form, so that form is also covered by a complete update.
  server_.serveStatus(kSums, 200, digestOf(program) + " *yt-dlp_linux\n");
  EXPECT_EQ(update(), dir_ / "bin" / "yt-dlp");
  struct stat info {};
  ASSERT_EQ(::stat(updater_.binaryPath().c_str(), &info), 0);
  // The mask removes the file type bits. 0755 lets everyone read and run the program but only the
  // owner change it, and without the execute bits the run below would fail.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  auto output = ProcessRunner().run(updater_.binaryPath().string(), {"--version"});
  // The output ends with a line feed, the same form that isYtDlpUpToDate accepts as the installed
  // version.
  EXPECT_EQ(output.stdout, "2025.01.15\n");
}

}  // namespace
}  // namespace tandrel
