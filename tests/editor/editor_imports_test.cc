/*
 * Takes files into an open editor by the library's import, by the sticker import and by a drop on
 * the timeline, then removes sources from the library again. Clips are real media files, so
 * copying and reading them takes time, and tests wait for a message, a callback or a database row
 * before they check the result. A drop gets its timers from the test, which decides when a wait
 * runs out. Deleting goes through a confirm dialog that the test answers itself.
 */
#include "editor/editor_imports.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "captions/sticker_library.h"
#include "controls/ui/confirm_dialog.h"
#include "core/container.h"
#include "core/db/db_session.h"
#include "core/db/row_records.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/library/delete_media_asset.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "support/media_fixtures.h"
#include "support/ui/widgets.h"
#include "timeline/ops/library_items.h"
#include "timeline/timeline_controller.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

class EditorImports : public testing::EditorScreenFixture {
 protected:
  // Asks the repository, not the editor's own list, so it tells whether the row is really gone.
  bool assetExists(const std::string& id) {
    return container().read(projectRepositoryProvider)->findAsset(id).get().has_value();
  }
  std::vector<MediaAsset> projectAssets() {
    return container().read(projectRepositoryProvider)->listAssets("p1").get();
  }
  // a1 and a2 belong to the project before a test imports anything; what is left came from the
  // import.
  std::vector<MediaAsset> newAssets() {
    std::vector<MediaAsset> added;
    for (auto& asset : projectAssets()) {
      if (asset.id != "a1" && asset.id != "a2") added.push_back(asset);
    }
    return added;
  }
  // A real clip in its own folder under the given name.
  fs::path clip(const std::string& name) {
    // makeTestClip is given only a folder, so the name comes from the rename, and a folder for
    // each name keeps two clips apart.
    const fs::path folder = dir_ / ("in-" + name);
    fs::create_directories(folder);
    const fs::path made = testing::makeTestClip(folder);
    fs::rename(made, folder / name);
    return folder / name;
  }
  fs::path textFile() {
    const fs::path file = dir_ / "notes.txt";
    std::ofstream(file) << "not media";
    return file;
  }

  // The timers the drop asked for, fired by hand.
  struct Timers {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> started;
    RetryTimer timer() {
      // The function holds a pointer to this object, so Timers has to stay in place for as long as
      // the drop may start a wait.
      return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
        started.emplace_back(delay, std::move(fire));
      };
    }
    void fireAll() {
      // The list is moved out first. A callback that starts another wait then adds to the empty
      // member and doesn't disturb the loop.
      auto all = std::move(started);
      for (auto& [delay, fire] : all) fire();
    }
  };
};

// ---- the library's import

TEST_F(EditorImports, TheLibraryImportsMediaAndSaysHowManyOrRefusesWhatItCannotRead) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  const fs::path text = textFile();

  // A text file alone: the unsupported message, nothing imported.
  importFilesIntoEditor(*state, {text.string()});
  // Checked without waiting: the refusal is given before the call returns.
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0], std::make_pair(currentTexts().someFilesUnsupported(), true));
  EXPECT_TRUE(newAssets().empty());

  // Two clips and the text file: the two are copied into the project.
  importFilesIntoEditor(*state,
                        {clip("one.mp4").string(), text.string(), clip("two.mp4").string()});
  // The message with the count comes after the copying, so the assets can be read once it is
  // there. The text file isn't counted and gets no message of its own.
  ASSERT_TRUE(waitFor([&] { return recorded_.messages.size() == 2; }));
  EXPECT_EQ(recorded_.messages[1], std::make_pair(currentTexts().filesImported(2), false));
  const auto added = newAssets();
  ASSERT_EQ(added.size(), 2u);
  for (const auto& asset : added) {
    // An asset that isn't linked has its own copy, which is why its path lies in the project's
    // source folder and not in the folder it came from.
    EXPECT_FALSE(asset.linked);
    EXPECT_EQ(fs::path(asset.localPath).parent_path(), dir_ / "proj" / "source");
  }
  // Nothing went on the timeline.
  EXPECT_EQ(state->controller()->reel().segments.size(), 1u);
}

// The extension is stored in lower case, so Smile.PNG becomes Smile.png, and a second import of
// the same file becomes Smile-2.png.
TEST_F(EditorImports, StickersAreCopiedUnderFreeNamesAndPlacedAtThePlayhead) {
  addReel("r1", "reel", {{"a1", 0, 4000}});
  auto state = open("r1");
  TimelineController& controller = *state->controller();
  state->seekPreview(1500);
  // The stickers take their start from the playhead, so it has to have arrived at 1500 first.
  ASSERT_TRUE(waitFor([&] { return state->playheadMs() == 1500; }));
  auto stickers = std::make_shared<StickerLibrary>(dir_ / "stickers", dir_ / "bundled");
  const fs::path smile = dir_ / "Smile.PNG";
  // Not a real picture; the import takes it all the same, so it doesn't depend on decoding the
  // file.
  std::ofstream(smile, std::ios::binary) << "png";
  int refreshed = 0;
  importStickerFilesIntoEditor(*state, stickers, {smile.string(), textFile().string()},
                               [&] { ++refreshed; });
  ASSERT_TRUE(waitFor([&] { return refreshed == 1; }));
  // Started only after the first import has refreshed, when the name Smile.png is already taken.
  importStickerFilesIntoEditor(*state, stickers, {smile.string()}, [&] { ++refreshed; });
  ASSERT_TRUE(waitFor([&] { return refreshed == 2; }));

  const auto& images = controller.composition().images;
  ASSERT_EQ(images.size(), 2u);
  const fs::path imported = stickers->importedDirectory();
  EXPECT_EQ(images[0].path, (imported / "Smile.png").string());
  EXPECT_EQ(images[1].path, (imported / "Smile-2.png").string());
  for (const auto& image : images) {
    EXPECT_EQ(image.start, 1500);
    EXPECT_EQ(controller.composition().trackById(image.trackId)->kind, TrackKind::sticker);
  }
  // The text file in the first call was passed over silently, unlike in the library's import.
  EXPECT_TRUE(recorded_.messages.empty());
}

// ---- a drop on the timeline

TEST_F(EditorImports, DroppedSourcesAreInsertedOneAfterTheOtherOnceTheirDurationArrives) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  Timers timers;
  std::vector<AssetDropItem> inserted;
  importDroppedMediaIntoEditor(
      *state, {clip("first.mp4").string(), clip("second.mp4").string()},
      [&](const AssetDropItem& item) { inserted.push_back(item); }, timers.timer());
  // The items come only once the durations have been read from real clips, hence the long limit.
  // The text streamed after it is built only if the wait fails.
  ASSERT_TRUE(waitFor([&] { return inserted.size() == 2; }, 60000))
      << inserted.size() << " inserted; " << recorded_.messages.size() << " messages, last "
      << recorded_.messages.back().first << [&] {
           // One entry for each new asset: title, duration and path, with + when the file exists
           // and - when it doesn't.
           std::string rows;
           for (const auto& a : newAssets()) {
             rows += " " + a.title + ":" + std::to_string(a.durationMs) + ":" + a.localPath +
                     (fs::exists(a.localPath) ? "+" : "-");
           }
           return rows;
         }();
  EXPECT_EQ(recorded_.messages.front(),
            std::make_pair(currentTexts().preparingFilesForTimeline(2), false));
  // The order is that of the drop, whichever clip was read first, and a title is the file name
  // without its extension.
  EXPECT_EQ(inserted[0].title, "first");
  EXPECT_EQ(inserted[1].title, "second");
  for (const auto& item : inserted) {
    EXPECT_GT(item.durationMs, 0);
    EXPECT_TRUE(state->assetsById().contains(item.assetId));
  }
  ASSERT_FALSE(timers.started.empty());
  // The waits are still held in the list, because nothing fires them until the test does.
  EXPECT_EQ(timers.started.front().first, kDroppedSourceWait);
  // The waits of finished sources that end late change nothing.
  timers.fireAll();
  EXPECT_EQ(inserted.size(), 2u);
  EXPECT_EQ(recorded_.messages.size(), 1u);
}

// The file has a video's name but only text inside, so it never gets a duration and must not be
// inserted.
TEST_F(EditorImports, ADroppedFileWithoutDurationIsReportedByTitleWhenTheWaitRunsOut) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  const fs::path broken = dir_ / "broken.mp4";
  std::ofstream(broken) << "no video in here";
  Timers timers;
  std::vector<AssetDropItem> inserted;
  importDroppedMediaIntoEditor(
      *state, {broken.string()}, [&](const AssetDropItem& item) { inserted.push_back(item); },
      timers.timer());
  ASSERT_TRUE(waitFor([&] { return !timers.started.empty(); }));
  pump(1500);  // its analysis fails meanwhile
  const std::string reported = currentTexts().fileCannotBeRead("broken");
  // Looks through the whole list, because other messages of the drop may stand before this one.
  auto isReported = [&] {
    for (const auto& message : recorded_.messages) {
      if (message == std::make_pair(reported, true)) return true;
    }
    return false;
  };
  // The report may already have come from the failed analysis. If it hasn't, letting the waits run
  // out must bring it.
  if (!isReported()) timers.fireAll();
  EXPECT_TRUE(isReported());
  EXPECT_TRUE(inserted.empty());
}

TEST_F(EditorImports, ADropWhoseEditorIsGoneStopsWithoutTouchingIt) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  Timers timers;
  std::vector<AssetDropItem> inserted;
  importDroppedMediaIntoEditor(
      *state, {clip("late.mp4").string()},
      [&](const AssetDropItem& item) { inserted.push_back(item); }, timers.timer());
  // From here the drop is waiting for its source, so the editor is closed in the middle of the
  // work.
  ASSERT_TRUE(waitFor([&] { return !timers.started.empty(); }));
  const size_t messages = recorded_.messages.size();
  state->close();
  state.reset();
  // Lets results that are still under way arrive after the state is destroyed. The waits fired
  // next reach callbacks that outlived it, and neither may insert a clip or show a message.
  pump(3000);
  timers.fireAll();
  EXPECT_TRUE(inserted.empty());
  EXPECT_EQ(recorded_.messages.size(), messages);
}

// ---- deleting a source from the library

class DeleteFromLibrary : public EditorImports {
 protected:
  // The delete question needs a widget inside a shown window to open from; a plain label serves.
  void SetUp() override {
    testing::ensureThemedGtk();
    window_ = std::make_unique<testing::TestWindow>();
    context_ = Gtk::make_managed<Gtk::Label>("library");
    window_->show(*context_);
  }
  void TearDown() override {
    // A test that ended early may leave its dialog open. It is answered with no, before the window
    // it belongs to goes away.
    if (dialog_ != nullptr) dialog_->popWithFalse();
    window_.reset();
  }
  MediaAsset asset(const std::string& id) {
    // Dereferences the result at once, so the id must be one that exists.
    return *container().read(projectRepositoryProvider)->findAsset(id).get();
  }
  std::unique_ptr<testing::TestWindow> window_;
  Gtk::Label* context_ = nullptr;
  ConfirmDialog* dialog_ = nullptr;
};

TEST_F(DeleteFromLibrary, ASourceInUseLeavesWithItsClipsInOneUndoStepAndWaitsForTheClose) {
  // a1 is used twice, with a2 in between, so the warning has to say 2 and the clips to remove
  // aren't neighbours.
  addReel("r1", "reel", {{"a1", 0, 1000}, {"a2", 0, 1000}, {"a1", 1000, 2000}});
  MediaAsset used = asset("a1");
  used.thumbnailPath = (dir_ / "a1.jpg").string();
  // Stored before the editor opens, so the editor loads the asset together with its thumbnail.
  db_->run([&](DbSession& s) { s.upsert(used); });
  auto state = open("r1");
  TimelineController& controller = *state->controller();
  const auto before = controller.reel().segments;

  std::vector<std::string> forgotten;
  dialog_ = deleteMediaAsset(*context_, *state, used,
                             [&](const std::string& path) { forgotten.push_back(path); });
  ASSERT_NE(dialog_, nullptr);
  // The count first, then what happens to the file; the title says clips go.
  std::vector<std::string> texts;
  for (auto* label : testing::findWidgets<Gtk::Label>(*dialog_)) texts.push_back(label->get_text());
  const std::string message =
      currentTexts().deleteMediaClipsWarning(2) + "\n\n" + currentTexts().deleteMediaFilesWarning();
  EXPECT_NE(std::find(texts.begin(), texts.end(), message), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), currentTexts().deleteMediaAndClips()),
            texts.end());
  EXPECT_TRUE(forgotten.empty()) << "nothing goes before the answer";
  // dialog_ is cleared before the answer is given, so TearDown doesn't answer the same dialog a
  // second time.
  std::exchange(dialog_, nullptr)->popWithTrue();
  EXPECT_EQ(forgotten, std::vector<std::string>{used.thumbnailPath.value()});

  ASSERT_EQ(controller.reel().segments.size(), 1u);
  EXPECT_EQ(controller.reel().segments[0].assetId, "a2");
  // The clips are gone, but the source is only noted for removal under its id with its file path.
  // Its row stays, so the undo below brings back clips that still have their source.
  EXPECT_EQ(controller.pendingMediaRemovals().at("a1"), testing::assetPath("a1"));
  EXPECT_TRUE(assetExists("a1"));
  controller.undo();
  EXPECT_EQ(controller.reel().segments, before);
}

TEST_F(DeleteFromLibrary, AnUnusedSourceIsDeletedAtOnce) {
  addReel("r1", "reel", {{"a1", 0, 1000}});
  auto state = open("r1");
  dialog_ = deleteMediaAsset(*context_, *state, asset("a2"));
  ASSERT_NE(dialog_, nullptr);
  std::exchange(dialog_, nullptr)->popWithTrue();
  // No clip needs this source for an undo, so its row goes without waiting for the editor to
  // close, though shortly after the answer. Nothing is noted as pending.
  EXPECT_TRUE(waitFor([&] { return !assetExists("a2"); }));
  EXPECT_TRUE(state->controller()->pendingMediaRemovals().empty());
  EXPECT_EQ(state->controller()->reel().segments.size(), 1u);
}

TEST_F(DeleteFromLibrary, ALockedMainTrackUsingTheSourceGivesTheMessageAndNoQuestion) {
  addReel("r1", "reel", {{"a1", 0, 1000}});
  auto state = open("r1");
  TimelineController& controller = *state->controller();
  ReelComposition locked = controller.composition();
  locked.mainTrack.locked = true;
  controller.commit(std::move(locked));
  // Taken after the lock is committed, so the comparison covers the delete attempt alone.
  const auto before = controller.reel();

  // A null result means no dialog was opened; the refusal comes as an error message, and reel,
  // source and pending removals stay as they were.
  EXPECT_EQ(deleteMediaAsset(*context_, *state, asset("a1")), nullptr);
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0], std::make_pair(currentTexts().deleteMediaLockedClips(), true));
  EXPECT_EQ(controller.reel(), before);
  EXPECT_TRUE(controller.pendingMediaRemovals().empty());
  EXPECT_TRUE(assetExists("a1"));
}

}  // namespace
}  // namespace tandrel
