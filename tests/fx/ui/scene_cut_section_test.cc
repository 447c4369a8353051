// The scene-cut section on a real controller and project, with the real
// FFmpeg on the four-shot clip or a counting stand-in.
#include "fx/ui/scene_cut_section.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "../scene_clip.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/segmented_choice.h"
#include "core/container.h"
#include "core/db/companion.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The order of the members carries their lifetimes. gtk_ comes before anything that holds a
// widget, db_ before the repository built on it, and window_ after controller_ and container_.
// Members are destroyed in reverse, so the window goes before the controller and the container
// that its section was constructed with. A test has to call show() before press(), message() or
// spans(), because those read what show() sets.
class SceneCutSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = projects_->createProject("Trip", (db_.dir / "work").string());
    video_ = addAsset(testing::makeSceneClip(db_.dir.path()), 320);
    // Nothing in the fixture writes sound.m4a; only its database row exists. The missing width is
    // what sets it apart from the video, which gets 320.
    sound_ = addAsset(db_.dir / "sound.m4a", std::nullopt);
  }

  // Adds the row first and sets the width in a second update, blocking on both futures, so the
  // database is ready when SetUp() returns. The returned asset was read before the update and does
  // not carry the new width; the tests use just its id.
  MediaAsset addAsset(const fs::path& path, std::optional<int64_t> width) {
    const MediaAsset asset = projects_->addAsset(path.string(), project_.id, "", "file", "A").get();
    MediaAssetsCompanion values;
    values.set(&MediaAsset::width, width);
    projects_->updateAsset(asset.id, values).get();
    return asset;
  }

  // Opens the reel in a controller and shows the section in a message host.
  SceneCutSection& show(std::vector<ReelSegment> segments, ReelComposition composition = {},
                        const ToolLocator& locator = testing::locatorWith()) {
    Reel reel = testing::reelOf(std::move(segments));
    reel.projectId = project_.id;
    controller_ = std::make_shared<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, std::move(composition)},
                                                       std::make_shared<testing::ManualClock>());
    // The overrides are given when the container is built, and the section receives that
    // container. Project lookups therefore reach the test database, and FFmpeg runs go through the
    // locator the test chose.
    container_.emplace(std::vector<ProviderOverride>{
        projectRepositoryProvider.overrideWithValue(projects_),
        ffmpegServiceProvider.overrideWithValue(std::make_shared<const FfmpegService>(locator))});
    // Managed widgets belong to their parent, so host_ and section_ are plain pointers into the
    // tree under window_ and must not be deleted here.
    host_ = Gtk::make_managed<MessageBarHost>();
    section_ = Gtk::make_managed<SceneCutSection>(*container_, *controller_);
    host_->add(*section_);
    window_.show(*host_);
    return *section_;
  }

  // Presses the button and waits for the section to be idle again.
  void press() {
    section_->button().clicked();
    // Checked before the main loop turns: the click itself has to set the busy state. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(section_->busy());
    ASSERT_TRUE(runMainLoopUntil([&] { return !section_->busy(); }, 30000));
  }

  std::string message() const {
    const auto& shown = host_->shownMessage();
    return shown ? shown->text : "";
  }

  // The source range of each segment in the order the reel plays them, which for a reversed clip
  // is not the order of the source.
  std::vector<std::pair<int64_t, int64_t>> spans() const {
    std::vector<std::pair<int64_t, int64_t>> result;
    for (const auto& s : controller_->reel().segments) result.emplace_back(s.startMs, s.endMs);
    return result;
  }

  testing::GtkReady gtk_;
  testing::TestDatabase db_;
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_.db);
  Project project_;
  MediaAsset video_;
  MediaAsset sound_;
  std::shared_ptr<TimelineController> controller_;
  std::optional<Container> container_;
  testing::TestWindow window_;
  MessageBarHost* host_ = nullptr;
  SceneCutSection* section_ = nullptr;
};

// The changes near 2000, 3500 and 6000 ms divide the 0 to 8000 clip into four pieces. With the
// untouched sound segment the reel goes from two segments to five.
TEST_F(SceneCutSectionTest, CutsAtTheChangesAsOneUndoStep) {
  auto& section = show({testing::seg("v", 0, 8000, SegmentType::clip, video_.id),
                        testing::seg("m", 0, 3000, SegmentType::clip, sound_.id)},
                       testing::withSettings({}, "v", [](SegmentSettings& s) {
                         s.transition = TransitionType::fade;
                         s.holdMs = 400;
                         s.speedCurve = SpeedCurve::hero;
                       }));
  EXPECT_EQ(section.threshold(), 10);
  EXPECT_EQ(section.sensitivity().selected(), std::optional<double>(10));
  // Taken before the cut, so that the comparison after undo() covers the reel and the composition
  // together.
  const EditorSnapshot before = controller_->current();
  press();
  EXPECT_EQ(message(), currentTexts().sceneClipsBeforeAfter(2, 5));
  const auto cut = spans();
  ASSERT_EQ(cut.size(), 5u);
  EXPECT_EQ(cut.front().first, 0);
  EXPECT_NEAR(double(cut[0].second), 2000, 34);
  EXPECT_NEAR(double(cut[1].second), 3500, 34);
  EXPECT_NEAR(double(cut[2].second), 6000, 34);
  // The outer ends come from the segment and not from detection, so they are compared exactly,
  // while the inner cuts may be 34 ms off.
  EXPECT_EQ(cut[3].second, 8000);
  EXPECT_EQ(controller_->reel().segments[4].id, "m");
  const auto& segments = controller_->reel().segments;
  // The first piece keeps the id of the segment that was cut. Settings are looked up by id, so the
  // other pieces need entries of their own.
  EXPECT_EQ(segments[0].id, "v");
  for (std::size_t i = 0; i < 4; ++i) {
    const SegmentSettings& settings = controller_->composition().segmentSettings(segments[i].id);
    // Settings that belong to an end of the clip stay at that end: the fade on the first piece,
    // the 400 ms hold on the last. The inner joins become plain cuts without a hold, while the
    // speed curve goes to all four pieces.
    EXPECT_EQ(settings.transition, i == 0 ? TransitionType::fade : TransitionType::cut) << i;
    EXPECT_EQ(settings.holdMs, i == 3 ? 400 : 0) << i;
    EXPECT_EQ(settings.speedCurve, SpeedCurve::hero) << i;
  }
  EXPECT_EQ(controller_->undoCount(), 1u);
  controller_->undo();
  EXPECT_EQ(controller_->current(), before);
  EXPECT_TRUE(section.button().get_sensitive());
}

// Played backwards, the range 1000 to 8000 has to start with the piece that ends at 8000 and
// finish with the one that starts at 1000. Ascending source order would make the picture jump at
// each join.
TEST_F(SceneCutSectionTest, AReversedSegmentsPiecesPlayInOrder) {
  show({testing::seg("r", 1000, 8000, SegmentType::clip, video_.id)},
       testing::withSettings({}, "r", [](SegmentSettings& s) {
         s.reversed = true;
         s.reversedPath = "/cache/reversed/r.mp4";
         s.stabilization = StabilizationData{};
         s.holdMs = 600;
       }));
  press();
  const auto cut = spans();
  ASSERT_EQ(cut.size(), 4u);
  // Last part of the source first.
  EXPECT_EQ(cut[0].second, 8000);
  EXPECT_EQ(cut[3].first, 1000);
  // The original id stays with the piece that starts at the segment's source start, and here that
  // piece plays last.
  EXPECT_EQ(controller_->reel().segments[3].id, "r");
  for (std::size_t i = 0; i < 4; ++i) {
    const SegmentSettings& settings =
        controller_->composition().segmentSettings(controller_->reel().segments[i].id);
    EXPECT_TRUE(settings.reversed);
    // The reversed file and the stabilization were set for the whole 1000 to 8000 range, so a
    // shorter piece must not inherit them. The reversed flag itself stays.
    EXPECT_FALSE(settings.reversedPath.has_value()) << i;
    EXPECT_FALSE(settings.stabilization.has_value()) << i;
    EXPECT_EQ(settings.holdMs, i == 3 ? 600 : 0) << i;
  }
}

TEST_F(SceneCutSectionTest, SoundOnlyClipsAreNeverAnalysed) {
  // An FFmpeg that only counts its runs: no change is ever reported.
  testing::TempDir bin;
  const fs::path count = bin / "runs";
  const std::string counting =
      testing::script(bin, "ffmpeg", "echo run >> '" + count.string() + "'\necho 'frame=1' >&2\n");
  show({testing::seg("m", 0, 3000, SegmentType::clip, sound_.id)}, {},
       testing::locatorWith({{Tool::ffmpeg, counting}}));
  press();
  // Each run of the script would append a line and so create the file; its absence shows that
  // FFmpeg was not started at all.
  EXPECT_FALSE(fs::exists(count));
  EXPECT_EQ(message(), currentTexts().sceneClipsBeforeAfter(1, 1));
  // A press that finds nothing to cut still reports 1 before and 1 after, but leaves no empty step
  // in the undo history.
  EXPECT_EQ(controller_->undoCount(), 0u);
}

// The range ends at 1800, before the clip's first change near 2000, so the analysis has nothing to
// report inside it.
TEST_F(SceneCutSectionTest, ASpanWithoutAChangeStaysWhole) {
  show({testing::seg("v", 0, 1800, SegmentType::clip, video_.id)});
  press();
  EXPECT_EQ(message(), currentTexts().sceneClipsBeforeAfter(1, 1));
  EXPECT_EQ(spans(), (std::vector<std::pair<int64_t, int64_t>>{{0, 1800}}));
}

TEST_F(SceneCutSectionTest, BusyDisablesTheButtonAndAFailureChangesNothing) {
  testing::TempDir bin;
  const std::string failing = testing::script(bin, "ffmpeg", "echo 'no such file' >&2\nexit 1\n");
  auto& section = show({testing::seg("v", 0, 8000, SegmentType::clip, video_.id)}, {},
                       testing::locatorWith({{Tool::ffmpeg, failing}}));
  // Choosing the segment in the widget has to reach threshold(), which starts at 10.
  section.sensitivity().segmentOf(6.0)->set_active(true);
  EXPECT_EQ(section.threshold(), 6);
  // Clicked directly and not through press(), which would run the main loop until idle and leave
  // no moment to look at the disabled button and the spinner.
  section.button().clicked();
  EXPECT_TRUE(section.busy());
  EXPECT_FALSE(section.button().get_sensitive());
  EXPECT_TRUE(section.spinner().get_visible());
  // A second press while busy does nothing.
  section.cutAtSceneChanges();
  ASSERT_TRUE(runMainLoopUntil([&] { return !section.busy(); }, 30000));
  EXPECT_TRUE(section.button().get_sensitive());
  EXPECT_FALSE(section.spinner().get_visible());
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_TRUE(host_->shownMessage()->error);
  // The failure has to end the busy state and show an error, with the reel and the undo history as
  // they were.
  EXPECT_EQ(controller_->undoCount(), 0u);
  EXPECT_EQ(spans(), (std::vector<std::pair<int64_t, int64_t>>{{0, 8000}}));
}

}  // namespace
}  // namespace tandrel
