/*
 * Runs YtDlpDownloader against a fake yt-dlp and checks results, progress, failures and the
 * processes it started. The fixture points the tool locator at the fake and, through an
 * environment variable, the fake's log at a temporary folder; runs() reads that log back, so a
 * test can check arguments, working directory and process ids. The fake's behaviour depends on the
 * link, such as "subfail" or "slow", so the links are part of each case. Entries are checked by
 * index, in the order of the runs.
 */
#include "media/ytdlp_downloader.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/app_failure.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using Args = std::vector<std::string>;

// Filled by position from pid, cwd and argv in runs(), so the fields must keep this order.
struct LoggedRun {
  int pid = 0;
  std::string cwd;
  Args argv;
};

bool contains(const Args& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// The fake yt-dlp of the fixtures, which logs every run.
class YtDlpDownloaderTest : public ::testing::Test {
 protected:
  // The members are already initialised when this body runs, so the log variable is set before the
  // downloader exists. The optional lets it be built here, once the override is in place.
  YtDlpDownloaderTest() {
    ToolLocator locator;
    locator.overrides[Tool::ytDlp] = testing::fixturePath("bin/yt-dlp").string();
    downloader_.emplace(locator, ProcessRunner());
  }

  // Reads the log afresh on each call, one JSON object per line. A line that isn't valid JSON
  // throws, which fails the test.
  std::vector<LoggedRun> runs() const {
    std::vector<LoggedRun> runs;
    std::istringstream lines(testing::readFile(log_));
    for (std::string line; std::getline(lines, line);) {
      const auto json = nlohmann::json::parse(line);
      runs.push_back({json["pid"], json["cwd"], json["argv"]});
    }
    return runs;
  }

  LinkDownloadResult download(const std::string& link, const CancelToken& cancel = {}) {
    return downloader_->download(
        link, cancel, std::nullopt, [this](const YtDlpProgress& p) { progress_.push_back(p); },
        [](const std::string&) {}, folder_.string(), DownloadQuality::best);
  }

  // Declaration order matters: log_ and folder_ are computed from dir_, and logEnv_ from log_, so
  // each must come after its source.
  testing::TempDir dir_;
  std::filesystem::path log_ = dir_ / "runs.log";
  testing::ScopedEnv logEnv_{"TANDREL_FAKE_YTDLP_LOG", log_.string()};
  std::filesystem::path folder_ = dir_ / "project" / "source";
  std::optional<YtDlpDownloader> downloader_;
  std::vector<YtDlpProgress> progress_;
};

TEST_F(YtDlpDownloaderTest, DownloadReportsProgressAndFindsTheFileAndItsSubtitles) {
  const auto result = download("https://www.youtube.com/watch/video");
  // The stem ends in a dot, so each suffix completes a file name, for example "T [x].id.vtt".
  const std::string stem = (folder_ / "T [x].").string();
  EXPECT_EQ(result, (LinkDownloadResult{stem + "mp4",
                                        {stem + "id.vtt", stem + "en.vtt", stem + "en-US.vtt"}}));
  EXPECT_EQ(progress_, (std::vector<YtDlpProgress>{{1024, 4096, std::nullopt, std::nullopt},
                                                   {2048, 4096, 2123456.25, 1},
                                                   {4096, 4096, 3604024.34, 0}}));
  const auto logged = runs();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].cwd, folder_.string());
  EXPECT_TRUE(contains(logged[0].argv, "--write-subs"));
  EXPECT_EQ(Args(logged[0].argv.end() - 2, logged[0].argv.end()),
            (Args{"--", "https://www.youtube.com/watch/video"}));
}

TEST_F(YtDlpDownloaderTest, SubtitleFailureRunsOnceMoreWithoutSubtitles) {
  std::filesystem::create_directories(folder_);
  // A subtitle that is in the folder before the download must be listed in the result, although
  // the second run asks for none.
  const auto kept = folder_ / "subfail [subfail].en.vtt";
  testing::writeFile(kept, "WEBVTT\n");
  const auto result = download("https://youtu.be/subfail");
  EXPECT_EQ(result.mediaPath, (folder_ / "subfail [subfail].mp4").string());
  EXPECT_EQ(result.subtitlePaths, Args{kept.string()});
  const auto logged = runs();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_TRUE(contains(logged[0].argv, "--write-subs"));
  for (const char* arg : {"--write-subs", "--write-auto-subs", "--sub-langs", "--convert-subs"}) {
    EXPECT_FALSE(contains(logged[1].argv, arg)) << arg;
  }
}

TEST_F(YtDlpDownloaderTest, CancelMidDownloadStopsTheProgram) {
  CancelToken cancel;
  // Cancelling inside the progress callback means the program has already started and reported
  // something, so this stops a live run rather than refusing to start one.
  EXPECT_THROW(downloader_->download(
                   "https://youtu.be/slow", cancel, std::nullopt,
                   [&cancel](const YtDlpProgress&) { cancel.cancel(); }, [](const std::string&) {},
                   folder_.string(), DownloadQuality::p720),
               CancelledFailure);
  const auto logged = runs();
  ASSERT_EQ(logged.size(), 1u);
  // Signal 0 delivers nothing and only checks that the process exists. A killed child that nobody
  // has waited for still exists, so ESRCH shows that it was reaped too.
  EXPECT_EQ(::kill(logged[0].pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(YtDlpDownloaderTest, RunsThatFailOrReportNoFileGiveOneMessage) {
  const AppLocalizations& t = currentTexts();
  struct Case {
    const char* link;
    std::string message;
    const char* detail;
  };
  // A null detail means that the failure must carry no details at all; otherwise the text has to
  // occur somewhere in them.
  const std::vector<Case> cases = {
      {"https://youtu.be/nomarker", t.ytDlpOutputMissing(), nullptr},
      {"https://www.instagram.com/p/private", t.downloadContentPrivate(), "Private video"},
      {"https://www.youtube.com/watch/bot", t.siteRequiresSignIn("YouTube"), "Sign in to confirm"},
      {"--version", t.downloadFailedSeeLog(), "is not a valid URL"},
  };
  for (const auto& c : cases) {
    try {
      download(c.link);
      // Reached only if nothing was thrown; it records a failure and lets the remaining links run.
      ADD_FAILURE() << c.link;
    } catch (const ProcessFailure& failure) {
      EXPECT_EQ(failure.message(), c.message) << c.link;
      if (c.detail) {
        EXPECT_NE(failure.details().value_or("").find(c.detail), std::string::npos) << c.link;
      } else {
        EXPECT_EQ(failure.details(), std::nullopt) << c.link;
      }
    }
  }
}

TEST_F(YtDlpDownloaderTest, MetadataAndStreamAddress) {
  const auto info = downloader_->fetchInfo("https://youtu.be/video", std::string("firefox"));
  EXPECT_EQ(info.title, "T");
  EXPECT_EQ(info.maxHeight, 720);
  EXPECT_EQ(downloader_->resolveStreamUrl("https://youtu.be/video"), "https://media.invalid/x.mp4");
  EXPECT_THROW(downloader_->fetchInfo("https://youtu.be/playlist", std::nullopt),
               ValidationFailure);
  try {
    downloader_->fetchInfo("https://www.youtube.com/watch/bot", std::nullopt);
    ADD_FAILURE();
  } catch (const ProcessFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().siteRequiresSignIn("YouTube"));
    EXPECT_NE(failure.details().value_or("").find("not a bot"), std::string::npos);
  }
  const auto logged = runs();
  // The first two entries belong to the first two calls above. The check is for at least two
  // because the later, failing calls may log runs as well.
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[0].argv, (Args{"--no-playlist", "--no-warnings", "--cookies-from-browser",
                                  "firefox", "-J", "--", "https://youtu.be/video"}));
  EXPECT_TRUE(contains(logged[1].argv, "-g"));
}

TEST_F(YtDlpDownloaderTest, MissingProgramIsReportedAsSuch) {
  ToolLocator nothing;
  // No path counts as executable, so the locator finds nothing. Empty callbacks are enough below,
  // because the download is expected to fail before a program starts.
  nothing.isExecutable = [](const std::string&) { return false; };
  const YtDlpDownloader downloader(nothing, ProcessRunner());
  EXPECT_THROW(downloader.fetchInfo("https://youtu.be/a", std::nullopt), BinaryNotFoundFailure);
  EXPECT_THROW(downloader.resolveStreamUrl("https://youtu.be/a"), BinaryNotFoundFailure);
  EXPECT_THROW(downloader.download("https://youtu.be/a", {}, std::nullopt, {}, {}, folder_.string(),
                                   DownloadQuality::best),
               BinaryNotFoundFailure);
}

}  // namespace
}  // namespace tandrel
