/*
 * Deletes media sources through ProjectRepository against a real database and real files, and
 * checks which rows and files remain. The fixture creates a project folder, and each test inserts
 * assets whose paths point at small files in or outside it. Deletion removes the rows first of all
 * in its effect: they are gone even when a file cannot be removed. Files that fail go to
 * DeleteRetries, whose timer is fired by hand, so the long delays cost no waiting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/delete_retry.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "db_test_support.h"
#include "manual_retry_timer.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A project in a real folder; deletions run through retries on a timer the
// test fires.
class AssetDeleteTest : public ::testing::Test {
 protected:
  // The project row must exist before an asset is inserted, since assets reference it, and its
  // root path ties it to the real folder on disk.
  void SetUp() override {
    folders_.ensure();
    Project project = testing::sampleProject("p1");
    project.rootPath = folders_.root.string();
    db_.db->run([&](DbSession& s) { s.insert(project); });
  }

  fs::path file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testing::writeFile(path, "x");
    return path;
  }
  // A source row with a transcript and a segment that cuts it.
  void insert(const MediaAsset& asset) {
    // Parents go in before children: the transcript needs the asset, and the segment needs both
    // the reel and the asset. With foreign keys enforced, another order would fail.
    db_.db->run([&](DbSession& s) {
      s.insert(asset);
      s.insert(TranscriptRow{.assetId = asset.id,
                             .source = "whisper",
                             .data = "{}",
                             .updatedAt = DateTime::fromSeconds(1)});
      s.insert(testing::sampleReel("r-" + asset.id, "p1"));
      s.insert(testing::sampleSegment("s-" + asset.id, "r-" + asset.id, asset.id, 0, 0, 100));
    });
  }
  void deleteAsset(const std::string& id) {
    std::optional<bool> ok;
    repository_.deleteAsset(id, retries_, [&](const Result<void>& r) { ok = r.ok(); });
    ASSERT_TRUE(testing::waitFor(ok));
    EXPECT_TRUE(*ok);
  }
  // Adds up the rows in three tables, so 0 means that the transcript and the segment went along
  // with the asset. The reel is not counted.
  int64_t rowsOf(const std::string& id) {
    return db_.db->run([&](DbSession& s) {
      return static_cast<int64_t>(s.selectRows<MediaAsset>("id = ?", {id}).size() +
                                  s.selectRows<TranscriptRow>("asset_id = ?", {id}).size() +
                                  s.selectRows<ReelSegmentRow>("asset_id = ?", {id}).size());
    });
  }

  // Declaration order matters: folders_ and repository_ are initialised from db_, and retries_
  // from timers_. Destruction runs in reverse, so the fixture lets go of retries_ before the timer
  // it uses.
  testing::TestDatabase db_;
  ProjectFolders folders_{db_.dir / "Trip"};
  ProjectRepository repository_{db_.db};
  testing::ManualRetryTimer timers_;
  std::shared_ptr<DeleteRetries> retries_ = DeleteRetries::create(timers_.timer());
};

TEST_F(AssetDeleteTest, DeletesTheRowDerivedFilesAndOnlyTheProjectsOwnCopy) {
  const auto userFile = file(db_.dir / "home" / "holiday.mp4");
  const auto userImage = file(db_.dir / "home" / "photo.jpg");
  const auto copy = file(folders_.source() / "clip.mp4");
  const auto bareCopy = file(folders_.source() / "bare.mp4");
  const auto neighbour = file(folders_.source() / "neighbour.mp4");
  const auto cached = [&](const std::string& name) { return file(folders_.cache() / name); };

  struct Case {
    const char* name;
    MediaAsset asset;
    std::vector<fs::path> gone;
    std::vector<fs::path> kept;
  };
  std::vector<Case> cases;
  {
    auto a = testing::sampleAsset("linked", "p1");
    // A linked asset points at the user's own file, which must survive. The derived files made for
    // it are still deleted.
    a.linked = true;
    a.localPath = userFile.string();
    a.thumbnailPath = cached("linked_thumb.jpg").string();
    a.waveformPath = cached("linked.wave").string();
    a.stripPath = cached("linked_strip.jpg").string();
    a.proxyPath = cached("linked_proxy.mp4").string();
    a.subtitlePath = file(folders_.source() / "linked.srt").string();
    cases.push_back(
        {"linked video",
         a,
         {*a.thumbnailPath, *a.waveformPath, *a.stripPath, *a.proxyPath, *a.subtitlePath},
         {userFile}});
  }
  {
    auto a = testing::sampleAsset("image", "p1");
    a.linked = true;
    a.localPath = userImage.string();
    // The thumbnail path is the user's image itself, so treating each thumbnail as a derived file
    // would delete the original.
    a.thumbnailPath = userImage.string();
    cases.push_back({"linked image that is its own thumbnail", a, {}, {userImage}});
  }
  {
    auto a = testing::sampleAsset("copy", "p1");
    a.localPath = copy.string();
    a.thumbnailPath = cached("copy_thumb.jpg").string();
    cases.push_back({"copy", a, {copy, *a.thumbnailPath}, {}});
  }
  {
    auto a = testing::sampleAsset("bare", "p1");
    a.localPath = bareCopy.string();
    // With no derived paths set, the copy is the only file to go. The neighbour shows that the
    // rest of the folder is left alone.
    cases.push_back({"copy without derived files", a, {bareCopy}, {neighbour}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    insert(c.asset);
    deleteAsset(c.asset.id);
    EXPECT_EQ(rowsOf(c.asset.id), 0);
    for (const auto& path : c.gone) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : c.kept) EXPECT_TRUE(fs::exists(path)) << path;
  }
  // Every deletion worked at the first attempt, so no retry was scheduled.
  EXPECT_TRUE(timers_.started.empty());
  // The helper expects success, so deleting an unknown id must count as done and not as an error.
  deleteAsset("no-such-source");
}

TEST_F(AssetDeleteTest, RetriesAFileThatCannotBeDeletedWithOneChainPerPath) {
  // A folder that is not empty cannot be deleted as a file, also by root.
  const auto busy = folders_.cache() / "shared_proxy.mp4";
  file(busy / "inside");
  const auto insertWithBusyProxy = [&](const char* id) {
    auto a = testing::sampleAsset(id, "p1");
    a.localPath = file(folders_.source() / (std::string(id) + ".mp4")).string();
    a.proxyPath = busy.string();
    insert(a);
  };

  insertWithBusyProxy("first");
  deleteAsset("first");
  // The row goes at once although the proxy is stuck. The failure is reported through the pending
  // list, not through the result.
  EXPECT_EQ(rowsOf("first"), 0);
  EXPECT_FALSE(fs::exists(folders_.source() / "first.mp4"));
  EXPECT_THAT(retries_->pendingDeleteRetries(), ::testing::ElementsAre(busy.string()));
  ASSERT_EQ(timers_.started.size(), 1u);
  insertWithBusyProxy("second");
  deleteAsset("second");  // the same path: the running chain covers it
  EXPECT_EQ(timers_.started.size(), 1u);
  EXPECT_FALSE(fs::exists(folders_.source() / "second.mp4"));

  // The failed deletion scheduled the first retry after 1 second. These three firings fail again
  // and schedule 5, 30 and 120 seconds. Once the folder is empty it can be removed like a file, so
  // the fourth firing succeeds and ends the chain.
  timers_.fireLast();
  timers_.fireLast();
  timers_.fireLast();
  fs::remove(busy / "inside");
  timers_.fireLast();
  EXPECT_FALSE(fs::exists(busy));
  EXPECT_EQ(timers_.delays(),
            (std::vector<milliseconds>{seconds(1), seconds(5), seconds(30), seconds(120)}));
  EXPECT_TRUE(retries_->pendingDeleteRetries().empty());
}

TEST_F(AssetDeleteTest, AFileAnotherSourceStillNamesStays) {
  // Two rows on one copy (as an interrupted import once left them), and a
  // thumbnail one source names as its own file.
  const auto copy = file(folders_.source() / "clip.mp4");
  const auto thumb = file(folders_.cache() / "shared_thumb.jpg");
  auto first = testing::sampleAsset("first", "p1");
  first.localPath = copy.string();
  first.thumbnailPath = thumb.string();
  auto second = testing::sampleAsset("second", "p1");
  // The extra "." makes the text differ while naming the same file, so comparing the stored
  // strings would miss that the copy is shared.
  second.localPath = (folders_.source() / "." / "clip.mp4").string();
  auto third = testing::sampleAsset("third", "p1");
  third.localPath = file(folders_.source() / "third.mp4").string();
  third.linked = true;
  // The same file is a thumbnail for one source and a proxy for another, so the check for other
  // users has to look across different path columns.
  third.proxyPath = thumb.string();
  for (const auto& a : {first, second, third}) insert(a);

  // The second source still names the copy and the third still names the thumbnail, so both files
  // stay until their last user is deleted.
  deleteAsset("first");
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(thumb));
  deleteAsset("second");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(thumb));
  deleteAsset("third");
  EXPECT_FALSE(fs::exists(thumb));
  // This file lies in the project's source folder, but the asset is linked, and that alone keeps
  // it.
  EXPECT_TRUE(fs::exists(third.localPath));
  // Keeping a shared file is not a failed deletion, so it must not start a retry.
  EXPECT_TRUE(timers_.started.empty());
}

}  // namespace
}  // namespace tandrel
