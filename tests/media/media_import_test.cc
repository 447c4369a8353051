/*
 * Tests importing local files into a project, from the chosen file name to the stored row and the
 * final job status. Each test makes a small clip, imports it through a MediaImportFixture and
 * compares three things that have to agree: the rows, the files in the project's source folder and
 * the jobs. Names are given out when the import is called, while copying and analysis run later as
 * jobs, so several tests look at the state in between.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "core/delete_retry.h"
#include "core/formatting.h"
#include "core/job_progress.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "l10n/current_texts.h"
#include "manual_retry_timer.h"
#include "media/media_import_service.h"
#include "media_import_fixture.h"
#include "support/media_fixtures.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A folder that doesn't exist gives the same empty list as an empty one. The sort is needed
// because directory iteration has no fixed order; it puts "clip (2).mp4" before "clip.mp4", since
// a space sorts before a dot.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The rows follow the order of the given paths, without the files that were not accepted: the text
// file in the first case and the image in the third leave one row each.
TEST(ImportLocalFiles, CopiesOrLinksTheAcceptedFilesInOrder) {
  testing::TempDir media;
  const auto clip = testing::makeTestClip(media.path()).string();
  const auto png = (media / "still.png").string();
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "color=blue:size=32x24", "-frames:v", "1", png});
  const auto text = (media / "notes.txt").string();
  testing::writeFile(text, "not media");

  struct Case {
    std::string name;
    std::vector<std::string> paths;
    bool copy;
    bool allowImages;
    std::vector<std::string> localNames;  // file names of local_path, in order
    std::vector<std::string> sourceFolder;
  } cases[] = {
      {"linked in place", {clip, text}, false, false, {"clip.mp4"}, {}},
      {"copied twice in one call",
       {clip, clip},
       true,
       false,
       {"clip.mp4", "clip (2).mp4"},
       {"clip (2).mp4", "clip.mp4"}},
      {"images skipped", {png, clip}, true, false, {"clip.mp4"}, {"clip.mp4"}},
      {"images allowed",
       {png, clip},
       true,
       true,
       {"still.png", "clip.mp4"},
       {"clip.mp4", "still.png"}},
  };
  for (const auto& c : cases) {
    testing::MediaImportFixture f;
    const auto rows = f.importAndWait(c.paths, c.copy, c.allowImages);
    std::vector<std::string> localNames;
    for (const auto& row : rows) {
      localNames.push_back(fs::path(row.localPath).filename());
      EXPECT_EQ(row.projectId, "p1") << c.name;
      EXPECT_EQ(row.sourceType, "local") << c.name;
      EXPECT_EQ(row.linked, !c.copy) << c.name;
      EXPECT_TRUE(fs::exists(row.localPath)) << c.name;
      // Both sides are booleans: a copy has to lie in the source folder, and a linked file has to
      // lie outside it.
      EXPECT_EQ(fs::path(row.localPath).parent_path() == f.dir / "project" / "source", c.copy)
          << c.name;
      // The title comes from the source's name, so the second copy of one clip isn't titled after
      // its numbered file.
      EXPECT_EQ(row.title, fs::path(row.sourceRef).stem()) << c.name;
      // Every source was analysed.
      EXPECT_TRUE(row.durationMs > 0 || isImage(row)) << c.name;
      EXPECT_TRUE(row.thumbnailPath.has_value()) << c.name;
    }
    EXPECT_EQ(localNames, c.localNames) << c.name;
    EXPECT_EQ(namesIn(f.dir / "project" / "source"), c.sourceFolder) << c.name;
    EXPECT_THAT(namesIn(f.dir / "project"), ElementsAre("cache", "renders", "source", "transcript"))
        << c.name;
    // A reservation lasts only while the copy is under way; one left over would block its name for
    // later imports.
    EXPECT_TRUE(f.service->reservedDestinations().empty()) << c.name;
    for (const auto& job : f.queue->jobsOf("p1")) EXPECT_EQ(job.status, JobStatus::done) << c.name;
  }
}

TEST(ImportLocalFiles, ACancelledCopyLeavesNoPartAndARowWithoutFile) {
  testing::TempDir media;
  const auto clip = testing::makeTestClip(media.path()).string();
  testing::MediaImportFixture f;
  // Two jobs of the same kind hold both places, so the copy waits.
  std::promise<void> release;
  // Shared, because two jobs wait on it. The promise is declared after the fixture, so if an
  // ASSERT ends the test early it is destroyed first, which makes the future ready and lets the
  // jobs go before the queue is destroyed.
  const auto held = release.get_future().share();
  for (int i = 0; i < 2; ++i)
    (void)f.queue->enqueue([held](JobProgress&) { held.wait(); }, "other", JobKind::analyze,
                           "hold");
  const auto rows = f.service->importLocalFiles(f.project, {clip}, true);
  ASSERT_EQ(rows.size(), 1u);
  // The name is reserved by the call itself, before the copy job has started. The two holding jobs
  // belong to the project "other", so the copy is the only job of "p1".
  EXPECT_THAT(f.service->reservedDestinations(), ElementsAre(rows[0].localPath));
  const auto copy = f.queue->jobsOf("p1");
  ASSERT_EQ(copy.size(), 1u);
  // Cancelled before the release, while the copy still waits for a place; the other way round it
  // might already be running.
  f.queue->cancel(copy[0].id);
  release.set_value();
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return f.queue->jobsOf("p1")[0].status == JobStatus::cancelled; }, 10000));
  EXPECT_TRUE(namesIn(f.dir / "project" / "source").empty());
  // The row outlives the cancelled copy and still names its destination. The duration stays 0
  // because analysis would have set it.
  const auto row = f.row(rows[0].id);
  EXPECT_FALSE(fs::exists(row.localPath));
  EXPECT_EQ(row.durationMs, 0);
  EXPECT_EQ(f.queue->jobsOf("p1").size(), 1u) << "no analysis after a cancelled copy";
  EXPECT_TRUE(f.service->reservedDestinations().empty());
}

TEST(ImportLocalFiles, ANameARowHoldsIsTakenAndItsDeleteSparesTheOtherCopy) {
  testing::TempDir media;
  const auto clip = testing::makeTestClip(media.path()).string();
  testing::MediaImportFixture f;
  // A copy that never finished (killed, cancelled, disk full): its row
  // names source/clip.mp4, and no file is there.
  const auto broken = f.projects
                          ->addAsset((f.dir / "project" / "source" / "clip.mp4").string(), "p1",
                                     clip, "local", "clip")
                          .get();
  // The free name on disk isn't enough: the unfinished row still holds clip.mp4, so this copy
  // becomes "clip (2).mp4". If both rows named one file, deleting the broken row below would take
  // the new copy with it.
  const auto again = f.importAndWait({clip}, true);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(fs::path(again[0].localPath).filename(), "clip (2).mp4");
  ASSERT_TRUE(fs::exists(again[0].localPath));

  testing::ManualRetryTimer timers;
  const auto retries = DeleteRetries::create(timers.timer());
  std::optional<bool> ok;
  f.projects->deleteAsset(broken.id, retries, [&](const Result<void>& r) { ok = r.ok(); });
  ASSERT_TRUE(testing::waitFor(ok));
  EXPECT_TRUE(fs::exists(again[0].localPath));
  EXPECT_EQ(f.row(again[0].id).localPath, again[0].localPath);
}

TEST(ImportLocalFiles, ACopyWithoutRoomFailsWithTheLowSpaceText) {
  testing::TempDir media;
  const auto clip = testing::makeTestClip(media.path()).string();
  // 10 * 2^20 = 10485760 bytes. The probe answers this for every path, and the same number goes
  // into the expected text below, so the result doesn't depend on the real disk.
  const int64_t free = 10 << 20;
  testing::MediaImportFixture f(testing::MediaImportFixture::defaultLocator(), {VideoEncoder::x264},
                                [&](const std::string&) { return free; });
  const auto rows = f.importAndWait({clip}, true);
  ASSERT_EQ(rows.size(), 1u);
  const auto job = f.queue->jobsOf("p1").at(0);
  EXPECT_EQ(job.status, JobStatus::failed);
  EXPECT_EQ(job.error, currentTexts().diskSpaceLow(formatBytes(free)));
  EXPECT_TRUE(namesIn(f.dir / "project" / "source").empty());
}

TEST(ImportLocalFiles, AnExistingFileKeepsItsNameAndAReservedNameIsNotReused) {
  testing::TempDir media;
  const auto clip = testing::makeTestClip(media.path()).string();
  testing::MediaImportFixture f;
  fs::create_directories(f.dir / "project" / "source");
  // No row names this file, so only its presence on disk can keep the import away from the name.
  testing::writeFile(f.dir / "project" / "source" / "clip.mp4", "the user's own");
  // The main loop doesn't run between the two calls, so the second has to respect a name that was
  // only just given out. With clip.mp4 on disk the first gets "clip (2).mp4" and the second "clip
  // (3).mp4".
  const auto first = f.service->importLocalFiles(f.project, {clip}, true);
  const auto second = f.service->importLocalFiles(f.project, {clip}, true);
  EXPECT_EQ(fs::path(first.at(0).localPath).filename(), "clip (2).mp4");
  EXPECT_EQ(fs::path(second.at(0).localPath).filename(), "clip (3).mp4");
  (void)f.importAndWait({}, true);
  // The import without paths adds nothing; it is there to wait for the two copies started above.
  EXPECT_EQ(testing::readFile(f.dir / "project" / "source" / "clip.mp4"), "the user's own");
  EXPECT_THAT(namesIn(f.dir / "project" / "source"),
              UnorderedElementsAre("clip.mp4", "clip (2).mp4", "clip (3).mp4"));
}

}  // namespace
}  // namespace tandrel
