// The link download job over the fake yt-dlp of the fixtures and, at the
// end, Debian's yt-dlp against a local server.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_failure.h"
#include "core/job_progress.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/link_download_job.h"
#include "media_import_fixture.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Only yt-dlp is mapped to the fixture script; no other tool is replaced here, so the analysis
// that follows a download does not run on a fake named by this function.
ToolLocator fakeYtDlp() {
  return testing::locatorWith({{Tool::ytDlp, testing::fixturePath("bin/yt-dlp").string()}});
}

// Copies the matching jobs and keeps the queue's order. That order is newest first, which the
// tests below rely on when they take front() as the job added last.
std::vector<Job> jobsOfKind(const JobQueue& queue, const std::string& owner, JobKind kind) {
  std::vector<Job> found;
  for (const auto& job : queue.jobsOf(owner)) {
    if (job.kind == kind) found.push_back(job);
  }
  return found;
}

// Waits until no job of the project is active.
bool idle(testing::MediaImportFixture& f) {
  // Follow-up jobs count too, so a test that waits here after a download also waits for the
  // analysis the download queued. A project without jobs is idle at once, as the loop then finds
  // nothing active.
  return runMainLoopUntil(
      [&] {
        for (const auto& job : f.queue->jobsOf(f.project.id)) {
          if (isJobActive(job)) return false;
        }
        return true;
      },
      60000);
}

// Blocks on the future, so the rows are those stored at the moment of the call.
std::vector<MediaAsset> assets(const testing::MediaImportFixture& f) {
  return f.projects->listAssets(f.project.id).get();
}

TEST(LinkDownloadJob, TitlesRowsSubtitlesAndResultWithTheFakeYtDlp) {
  struct Case {
    std::vector<std::string> links;
    // The title the dialog passes: the video's title, or the link itself.
    std::optional<std::string> title;
    // A title that differs from the link is used as it is. When the link itself is passed as the
    // title, the job is named by platform and link, and vimeo.com falls under the text for other
    // links.
    std::vector<std::string> jobTitles;
    // The rows take their titles from what yt-dlp reports, not from the title passed in: without
    // one, ".../shorts/first1" ends up as "first1".
    std::vector<std::string> assetTitles;
    bool subtitle;
  } cases[] = {
      {{"https://www.youtube.com/watch/video"},
       "The video title",
       {"The video title"},
       {"The video title"},
       true},
      {{"https://www.youtube.com/shorts/first1", "https://vimeo.com/second",
        "https://www.tiktok.com/@u/video/third3"},
       std::nullopt,
       {"YouTube • https://www.youtube.com/shorts/first1",
        currentTexts().otherLinks() + " • https://vimeo.com/second",
        "TikTok • https://www.tiktok.com/@u/video/third3"},
       {"first1", "second", "third3"},
       false},
  };
  for (const auto& c : cases) {
    // A new fixture for each case keeps the jobs and rows of one case out of the counts of the
    // next.
    testing::MediaImportFixture f(fakeYtDlp());
    // The futures are dropped because idle() below waits for the downloads and for the analyses
    // they start.
    for (const auto& link : c.links) {
      (void)f.service->importFromUrl(f.project, link, std::nullopt, DownloadQuality::p720,
                                     c.title.value_or(link), false);
    }
    ASSERT_TRUE(idle(f));
    const auto downloads = jobsOfKind(*f.queue, f.project.id, JobKind::download);
    std::vector<std::string> jobTitles;
    for (const auto& job : downloads) {
      // Inserting at the front turns the newest-first list round, so the titles compare with the
      // order in which the links were queued.
      jobTitles.insert(jobTitles.begin(), job.title);
      EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");
      // The last progress report: all bytes, speed and time left.
      EXPECT_EQ(job.progress, 1.0);
      // The time left is in Indonesian, the language the tests run under, so this text changes
      // with the current texts.
      EXPECT_EQ(job.statusText, "4.0 KB / 4.0 KB • 3.4 MB/s • sisa 0s");
    }
    EXPECT_EQ(jobTitles, c.jobTitles);
    auto rows = assets(f);
    ASSERT_EQ(rows.size(), c.links.size());
    std::vector<std::string> titles;
    // Rows are looked up by their link, so the check does not depend on the order in which
    // listAssets returns them. A link without a row leaves the title list too short, which the
    // comparison after the loop reports.
    for (const auto& link : c.links) {
      for (const auto& row : rows) {
        if (row.sourceRef != link) continue;
        titles.push_back(row.title);
        EXPECT_EQ(row.sourceType, "url");
        // The stored path has its symbolic links resolved, so the expected folder must be made
        // canonical as well; otherwise a temp folder reached through a link would fail here.
        EXPECT_EQ(fs::path(row.localPath).parent_path(),
                  fs::canonical(fs::path(f.project.rootPath) / "source"));
        EXPECT_TRUE(fs::is_regular_file(row.localPath));
        // The downloads and the rows are ordered differently, so it is enough that some job names
        // this file as its result.
        const bool resultIsTheFile =
            std::any_of(downloads.begin(), downloads.end(),
                        [&](const Job& job) { return job.resultPath == row.localPath; });
        EXPECT_TRUE(resultIsTheFile) << row.localPath;
        if (c.subtitle) {
          // The fixture's video offers en and id; the downloader prefers id.
          ASSERT_TRUE(row.subtitlePath.has_value());
          EXPECT_TRUE(row.subtitlePath->ends_with(".id.vtt")) << *row.subtitlePath;
        } else {
          EXPECT_FALSE(row.subtitlePath.has_value());
        }
      }
    }
    EXPECT_EQ(titles, c.assetTitles);
    // Each new source went on to its analysis.
    EXPECT_EQ(jobsOfKind(*f.queue, f.project.id, JobKind::analyze).size(), c.links.size());
  }
}

// The space check runs before yt-dlp: a byte short of 1 GiB fails, 1 GiB
// runs.
TEST(LinkDownloadJob, TooLittleFreeSpaceFailsBeforeYtDlpRuns) {
  testing::MediaImportFixture f(fakeYtDlp());
  const fs::path log = f.dir / "runs.log";
  // Must be set before a job starts yt-dlp. The log file is the only sign the test has that the
  // program ran at all.
  testing::ScopedEnv logEnv("TANDREL_FAKE_YTDLP_LOG", log.string());
  const YtDlpDownloader downloader(fakeYtDlp(), ProcessRunner());
  // Queues runLinkDownload directly instead of going through the service, so that the free space
  // can be given as a number. The request and the number are captured by copy because they are
  // local to this lambda, while the job runs from the main loop.
  auto run = [&](int64_t freeBytes) {
    const LinkDownloadRequest request{.project = f.project,
                                      .link = "https://www.youtube.com/watch/space",
                                      .title = "https://www.youtube.com/watch/space"};
    auto finished =
        f.queue
            ->enqueue(
                [&, request, freeBytes](JobProgress& progress) {
                  (void)runLinkDownload(
                      downloader, *f.projects,
                      [freeBytes](const std::string&) { return freeBytes; }, request, progress);
                },
                f.project.id, JobKind::download, "space")
            .finished;
    EXPECT_TRUE(testing::MediaImportFixture::finished(finished));
    // The newest job is at the front, so the second call returns its own job and not the failed
    // one before it.
    return f.queue->jobsOf(f.project.id).front();
  };
  // One byte less than 2^30. Divided by 1048576 that is 1023.999999, which reads 1024.0 with one
  // decimal, as in the message expected below.
  const Job tooLittle = run(1073741823);
  EXPECT_EQ(tooLittle.status, JobStatus::failed);
  EXPECT_EQ(tooLittle.error, currentTexts().diskSpaceLow("1024.0 MB"));
  // This has to be checked before the second run, which creates the log.
  EXPECT_FALSE(fs::exists(log));
  const Job enough = run(1073741824);
  EXPECT_EQ(enough.status, JobStatus::done) << enough.error.value_or("");
  EXPECT_TRUE(fs::exists(log));
}

// A job waiting for the folder's running download ends at once when
// cancelled.
TEST(LinkDownloadJob, AWaitingDownloadIsCancelledAtOnce) {
  testing::MediaImportFixture f(fakeYtDlp());
  (void)f.service->importFromUrl(f.project, "https://www.youtube.com/watch/slow", std::nullopt,
                                 DownloadQuality::best, "slow", false);
  // The slow download must be running before the second one is queued; otherwise it would not be
  // certain which of the two holds the folder.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return f.queue->jobsOf(f.project.id).front().status == JobStatus::running; }, 10000));
  auto waiting = f.service->importFromUrl(f.project, "https://www.youtube.com/watch/video",
                                          std::nullopt, DownloadQuality::best, "video", false);
  // The front is now the second job. The queue already calls it running, so its wait for the
  // folder happens inside the job, and cancelling has to interrupt that wait rather than drop a
  // job that never started.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return f.queue->jobsOf(f.project.id).front().status == JobStatus::running; }, 10000));
  f.queue->cancel(f.queue->jobsOf(f.project.id).front().id);
  // A wait of zero seconds only polls the future, so the main loop keeps turning between the
  // checks.
  EXPECT_TRUE(runMainLoopUntil(
      [&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      3000));
  EXPECT_TRUE(assets(f).empty());
  // The slow download is still to be ended here; without this, idle() would have to wait for it.
  for (const auto& job : f.queue->jobsOf(f.project.id)) f.queue->cancel(job.id);
  EXPECT_TRUE(idle(f));
}

// Debian's yt-dlp serving a clip made by ffmpeg on 127.0.0.1.
class LinkDownloadRealTest : public ::testing::Test {
 protected:
  // The body runs after all members exist, so the server is already there when it is given the
  // clip's contents.
  LinkDownloadRealTest() {
    fs::create_directories(served_);
    server_.serveFile("/media/sample.mp4", testing::readFile(testing::makeTestClip(served_)));
  }

  // The order of the members matters: served_ is built from served_dir_, and destruction goes
  // backwards, so the fixture goes before the server and the server before the folder.
  testing::TempDir served_dir_;
  fs::path served_ = served_dir_ / "served";
  testing::FakeHttpServer server_;
  testing::MediaImportFixture f_;
};

// The query makes the second link a different text, but both lead to the same file name, so the
// jobs meet at one file. The second must end as done with that file as its result and must not add
// a second row.
TEST_F(LinkDownloadRealTest, OneLinkTwiceGivesOneAnalysedRowAndBothJobsEndDone) {
  const auto link = server_.url("/media/sample.mp4");
  auto first =
      f_.service->importFromUrl(f_.project, link, std::nullopt, DownloadQuality::best, link, true);
  auto second = f_.service->importFromUrl(f_.project, link + "?x=1", std::nullopt,
                                          DownloadQuality::best, link + "?x=1", true);
  ASSERT_TRUE(testing::MediaImportFixture::finished(first));
  ASSERT_TRUE(testing::MediaImportFixture::finished(second));
  ASSERT_TRUE(idle(f_));
  for (const auto& job : jobsOfKind(*f_.queue, f_.project.id, JobKind::download)) {
    EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");
    EXPECT_EQ(fs::path(job.resultPath.value_or("")).filename(), "sample [sample].mp4");
  }
  const auto rows = assets(f_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "sample");
  // Analysed by the real analysis job, which then asked for the
  // transcription.
  EXPECT_GT(rows[0].durationMs, 0);
  EXPECT_TRUE(rows[0].thumbnailPath.has_value());
  // Both imports pass true, yet the one row is handed over for transcription only once.
  ASSERT_EQ(f_.autoTranscribed.size(), 1u);
  EXPECT_EQ(f_.autoTranscribed[0].id, rows[0].id);
}

// yt-dlp reports a file of the "source" folder that is a link to a file
// elsewhere: it never becomes a source, which deleting would remove.
TEST_F(LinkDownloadRealTest, AReportedPathOutsideTheSourceFolderIsRefused) {
  // The folder is made by hand, because the link has to be in place before the download starts.
  const auto source = fs::path(f_.project.rootPath) / "source";
  fs::create_directories(source);
  const auto elsewhere = f_.dir / "users-own.mp4";
  fs::copy_file(served_ / "clip.mp4", elsewhere);
  // The name is the one yt-dlp gives this download, as the test above shows, so it takes the link
  // for a file it already has and reports its path.
  fs::create_symlink(elsewhere, source / "sample [sample].mp4");
  const auto link = server_.url("/media/sample.mp4");
  auto done =
      f_.service->importFromUrl(f_.project, link, std::nullopt, DownloadQuality::best, link, false);
  ASSERT_TRUE(testing::MediaImportFixture::finished(done));
  const auto job = jobsOfKind(*f_.queue, f_.project.id, JobKind::download).front();
  EXPECT_EQ(job.status, JobStatus::failed);
  // The job ends with the same error as for an output that is not there, and the file behind the
  // link stays where it was.
  EXPECT_EQ(job.error, currentTexts().ytDlpOutputMissing());
  EXPECT_TRUE(assets(f_).empty());
  EXPECT_TRUE(fs::is_regular_file(elsewhere));
}

}  // namespace
}  // namespace tandrel
