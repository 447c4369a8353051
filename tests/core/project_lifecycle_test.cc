/*
 * Checks how ProjectRepository keeps project rows, source rows and the folders on disk in step
 * through creating, renaming, clearing the cache and deleting. Each test starts with its own
 * temporary database and work folder, makes projects through the repository and then looks at both
 * sides. The clock is the fixture's `now` field, which tests move forward to see which calls stamp
 * a new time.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/project_folders.h"
#include "core/project_repository.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::sampleAsset;

const DateTime kNow = DateTime::fromSeconds(1'750'000'000);
const DateTime kLater = DateTime::fromSeconds(1'750'000'500);

struct Projects {
  testing::TestDatabase t;
  testing::TempDir work;
  DateTime now = kNow;
  // Declared after t and now, which it uses. The clock reads now at each call, so assigning to it
  // changes the later stamps. The lambda holds this, so a Projects must not be copied or moved.
  ProjectRepository repo{t.db, [this] { return now; }};

  Project create(const std::string& name) { return repo.createProject(name, work.path().string()); }
  std::string folderOf(const Project& p) { return fs::path(p.rootPath).filename().string(); }
};

TEST(ProjectLifecycle, CreateNamesFoldersAfterTheProject) {
  Projects p;
  const auto first = p.create("Trip");
  // The spaces are trimmed before the folder is chosen, so this is a second "Trip" and gets the
  // next free number.
  const auto second = p.create(" Trip ");
  const auto third = p.create("Trip");
  EXPECT_EQ(p.folderOf(first), "Trip");
  EXPECT_EQ(p.folderOf(second), "Trip (2)");
  EXPECT_EQ(p.folderOf(third), "Trip (3)");
  for (const auto& project : {first, second, third}) {
    EXPECT_EQ(project.name, "Trip");
    EXPECT_EQ(project.storageTarget, "local");
    EXPECT_EQ(project.createdAt, kNow);
    EXPECT_EQ(project.updatedAt, kNow);
    EXPECT_EQ(p.repo.findProject(project.id).get(), project);
    for (const char* sub : {"source", "cache", "transcript", "renders"}) {
      EXPECT_TRUE(fs::is_directory(fs::path(project.rootPath) / sub)) << sub;
    }
  }
  EXPECT_NE(first.id, second.id);

  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"???", "Untitled", "???"},
      {"   ", "Untitled (2)", "Untitled"},
      {"a/b?", "ab", "a/b?"},
      {"tab\there", "tabhere", "tab\there"},
      {"line\nbreak", "linebreak", "line\nbreak"},
      {"notes...", "notes", "notes..."},
  };
  for (const auto& [name, folder, displayName] : cases) {
    const auto project = p.create(name);
    EXPECT_EQ(p.folderOf(project), folder) << name;
    EXPECT_EQ(project.name, displayName) << name;
  }

  // A plain file of that name takes the name as a folder would.
  testing::writeFile(p.work / "Clash", "");
  EXPECT_EQ(p.folderOf(p.create("Clash")), "Clash (2)");
}

TEST(ProjectLifecycle, TouchAndRenameKeepTheFolder) {
  Projects p;
  const auto project = p.create("Trip");
  p.now = kLater;
  p.repo.touchProject(project.id).get();
  EXPECT_EQ(p.repo.findProject(project.id).get()->updatedAt, kLater);

  p.now = DateTime::fromSeconds(1'750'000'900);
  // Only the name and the time change. The folder keeps its first name, so paths stored under the
  // root stay valid.
  p.repo.renameProject(project.id, "  Summer trip \n").get();
  const auto renamed = p.repo.findProject(project.id).get();
  EXPECT_EQ(renamed->name, "Summer trip");
  EXPECT_EQ(renamed->updatedAt, p.now);
  EXPECT_EQ(renamed->rootPath, project.rootPath);
  EXPECT_TRUE(fs::is_directory(project.rootPath));
}

TEST(ProjectLifecycle, AssetsAreAddedFoundAndPartlyUpdated) {
  Projects p;
  const auto project = p.create("Trip");
  // Moved on from the creation time, so that the check of the project's updatedAt below can tell a
  // touch from the original stamp.
  p.now = kLater;
  const auto added =
      p.repo.addAsset("/w/source/a.mp4", project.id, "/home/a.mp4", "local", "a").get();
  EXPECT_EQ(added.id.size(), 36u);
  // A UUID is written in groups of 8, 4, 4, 4 and 12 digits; the version digit opens the third
  // group, at index 8 + 1 + 4 + 1 = 14.
  EXPECT_EQ(added.id[14], '4') << "a version-4 UUID";
  EXPECT_FALSE(added.linked);
  EXPECT_EQ(added.durationMs, 0);
  EXPECT_TRUE(added.hasAudio);
  EXPECT_EQ(added.createdAt, kLater);
  EXPECT_EQ(p.repo.findAsset(added.id).get(), added);
  EXPECT_EQ(p.repo.findProject(project.id).get()->updatedAt, kLater) << "the project is touched";

  // The last two arguments mark the source as linked and give its id, in place of a generated one.
  const auto given =
      p.repo.addAsset("/home/b.mov", project.id, "/home/b.mov", "local", "b", true, "b1").get();
  EXPECT_EQ(given.id, "b1");
  EXPECT_TRUE(given.linked);

  // Holds only the columns that were set; the update leaves the others as they are, which the
  // comparison with `expected` confirms.
  MediaAssetsCompanion values;
  values.set(&MediaAsset::durationMs, int64_t{4200})
      .set(&MediaAsset::width, std::optional<int64_t>(1920));
  p.repo.updateAsset("b1", values).get();
  // An unknown id is no error, and it must not create a row either.
  p.repo.updateAsset("missing", values).get();
  auto expected = given;
  expected.durationMs = 4200;
  expected.width = 1920;
  EXPECT_EQ(p.repo.findAsset("b1").get(), expected);
  EXPECT_EQ(p.repo.findAsset("missing").get(), std::nullopt);
  EXPECT_EQ(p.repo.listAssets(project.id).get().size(), 2u);
}

TEST(ProjectLifecycle, ClearCacheDeletesCachedFilesAndDerivedPaths) {
  Projects p;
  EXPECT_EQ(p.repo.clearCache("unknown"), 0);

  const auto project = p.create("Trip");
  auto asset = sampleAsset("a1", project.id);
  asset.thumbnailPath = "t.jpg";
  asset.waveformPath = "w.wave";
  asset.stripPath = "s.jpg";
  asset.proxyPath = "p.mp4";
  // Set to show the difference: a subtitle is not a cached file, so its path survives the
  // clearing.
  asset.subtitlePath = "sub.srt";
  p.t.db->run([&](DbSession& s) { s.insert(asset); });
  const ProjectFolders folders(project.rootPath);
  testing::writeFile(folders.cache() / "a1_thumb.jpg", std::string(1000, 'x'));
  fs::create_directories(folders.cache() / "fonts");
  testing::writeFile(folders.cache() / "fonts" / "f.ttf", std::string(24, 'y'));
  testing::writeFile(folders.source() / "a1.mp4", "keep");

  // The result is the number of bytes freed, sub-folders included: 1000 + 24 = 1024. The file in
  // the source folder is neither deleted nor counted.
  EXPECT_EQ(p.repo.clearCache(project.id), 1024);
  // Files go but directories stay; is_empty would throw if "fonts" were gone.
  EXPECT_TRUE(fs::is_empty(folders.cache() / "fonts"));
  EXPECT_TRUE(fs::exists(folders.source() / "a1.mp4"));
  auto cleared = asset;
  cleared.thumbnailPath = cleared.waveformPath = cleared.stripPath = cleared.proxyPath =
      std::nullopt;
  EXPECT_EQ(p.repo.listAssets(project.id).get(), std::vector{cleared});

  // Without a cache folder nothing is freed and the paths are still cleared.
  p.t.db->run([&](DbSession& s) { s.upsert(asset); });
  // The upsert above has put the derived paths back, so the second call has something to clear.
  fs::remove_all(folders.cache());
  EXPECT_EQ(p.repo.clearCache(project.id), 0);
  EXPECT_EQ(p.repo.listAssets(project.id).get(), std::vector{cleared});
}

TEST(ProjectLifecycle, DeleteRemovesTheRowAndOnlyOnRequestTheFolder) {
  Projects p;
  const auto kept = p.create("Kept");
  // Gives the project a dependent row, to show that deleting the project takes its sources along.
  p.t.db->run([&](DbSession& s) { s.insert(sampleAsset("a1", kept.id)); });
  p.repo.deleteProject(kept.id, false);
  EXPECT_EQ(p.repo.findProject(kept.id).get(), std::nullopt);
  EXPECT_TRUE(p.repo.listAssets(kept.id).get().empty());
  EXPECT_TRUE(fs::is_directory(kept.rootPath));

  const auto gone = p.create("Gone");
  testing::writeFile(ProjectFolders(gone.rootPath).source() / "clip.mp4", "copy");
  testing::writeFile(ProjectFolders(gone.rootPath).cache() / "clip.wave", "wave");
  p.repo.deleteProject(gone.id, true);
  EXPECT_FALSE(fs::exists(gone.rootPath));

  // Only what the program made goes: the user's own files and the folder
  // holding them stay, and a link in place of a sub-folder loses only itself.
  const auto shared = p.create("Holiday");
  const ProjectFolders folders(shared.rootPath);
  testing::writeFile(fs::path(shared.rootPath) / "photo.jpg", "jpeg");
  fs::create_directories(fs::path(shared.rootPath) / "album");
  testing::writeFile(fs::path(shared.rootPath) / "album" / "b.jpg", "jpeg");
  testing::writeFile(folders.renders() / "reel.mp4", "render");
  const auto outside = fs::path(shared.rootPath).parent_path() / "outside";
  testing::writeFile(outside / "keep.txt", "keep");
  // The real folder has to go first, since a link cannot be created where a directory stands.
  fs::remove_all(folders.transcript());
  fs::create_directory_symlink(outside, folders.transcript());
  p.repo.deleteProject(shared.id, true);
  EXPECT_TRUE(fs::exists(fs::path(shared.rootPath) / "photo.jpg"));
  EXPECT_TRUE(fs::exists(fs::path(shared.rootPath) / "album" / "b.jpg"));
  for (const auto& folder :
       {folders.source(), folders.cache(), folders.transcript(), folders.renders()}) {
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << folder;
  }
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  const auto missingFolder = p.create("Missing");
  fs::remove_all(missingFolder.rootPath);
  // A folder that is already gone must not keep the row from being deleted.
  p.repo.deleteProject(missingFolder.id, true);
  EXPECT_EQ(p.repo.findProject(missingFolder.id).get(), std::nullopt);

  p.repo.deleteProject("unknown", true);
  EXPECT_TRUE(fs::is_directory(kept.rootPath));
}

}  // namespace
}  // namespace tandrel
