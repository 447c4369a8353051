/*
 * Runs the stabilization analysis on one reel segment cut from a generated clip and checks what it
 * leaves in the controller, the message bar and the temporary folder. analyze() starts a run and
 * turns the main loop until the busy callback reports false. One test calls the function directly
 * instead, so that it can drop the alive token while the run is under way. A good result must be a
 * single undo step, and a run that fails or is abandoned must leave the reel's history alone.
 */
#include "fx/ui/stabilize_analysis.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../scratch_folders.h"
#include "controls/ui/message_bar.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// A reel of one segment cutting a generated clip, on a real controller,
// inside a message bar host the way the library panel places its section.
class StabilizeAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=3", "-pix_fmt", "yuv420p"},
                       clip_);
    const Project project = projects_->createProject("Trip", (db_.dir / "work").string());
    const MediaAsset asset =
        projects_->addAsset(clip_.string(), project.id, "", "file", "Clip").get();
    // The segment takes 500 to 2500 ms of the three-second clip, so there is source material on
    // both sides of it.
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{
            testing::reelOf({testing::seg("s1", 500, 2500, SegmentType::clip, asset.id)}),
            ReelComposition{}},
        std::make_shared<testing::ManualClock>());
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*Gtk::make_managed<Gtk::Label>("section"));
    window_.show(*host_);
  }

  // Runs the analysis and waits until the section is no longer busy.
  void analyze(Container& container, double strength) {
    // The callback writes to locals of this method, which is sound because the method waits for
    // the run to end before returning. busy_ is cleared first so that a value from an earlier run
    // cannot count.
    busy_ = false;
    bool started = false;
    runStabilizeAnalysis(
        *host_, container, *controller_, "s1", strength,
        [&](bool busy) {
          busy_ = busy;
          started = started || busy;
        },
        alive_);
    // Busy has to be reported before the call returns; otherwise the wait below would see busy_
    // false and end at once.
    EXPECT_TRUE(started);
    EXPECT_TRUE(runMainLoopUntil([&] { return !busy_; }, 20000));
  }

  testing::GtkReady gtk_;
  testing::TempDir scratch_;
  // Points TMPDIR at a folder of the test's own, so temporary files can be looked for there.
  // scratch_ is declared before it because its path is needed here.
  testing::ScopedEnv tmp_{"TMPDIR", scratch_.path().string()};
  testing::TestDatabase db_;
  fs::path clip_ = db_.dir / "clip.mp4";
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_.db);
  std::shared_ptr<TimelineController> controller_;
  // Stands for the life of the section. The value does not matter, only whether somebody still
  // holds it.
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
  bool busy_ = false;
  testing::TestWindow window_;
  MessageBarHost* host_ = nullptr;
};

TEST_F(StabilizeAnalysisTest, StoresTheResultAsOneUndoStep) {
  Container container({projectRepositoryProvider.overrideWithValue(projects_),
                       ffmpegServiceProvider.overrideWithValue(
                           std::make_shared<const FfmpegService>(testing::locatorWith()))});
  analyze(container, 0.9);
  EXPECT_FALSE(host_->shownMessage().has_value());
  const auto& stored = controller_->composition().segmentSettings("s1").stabilization;
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->strength, 0.9);
  // Two seconds of the segment at the clip's 30 frames per second give 60 entries, one for each
  // frame.
  EXPECT_EQ(stored->path.size(), 60u);
  EXPECT_EQ(controller_->undoCount(), 1u);
  controller_->undo();
  EXPECT_FALSE(controller_->composition().segmentSettings("s1").stabilization.has_value());
}

TEST_F(StabilizeAnalysisTest, MissingFfmpegShowsTheErrorAndChangesNothing) {
  ToolLocator nowhere = testing::locatorWith();
  nowhere.environment = {{"PATH", scratch_.path().string()}};
  // With no path accepted as executable, the lookup finds no FFmpeg whatever is installed on the
  // machine.
  nowhere.isExecutable = [](const std::string&) { return false; };
  Container container(
      {projectRepositoryProvider.overrideWithValue(projects_),
       ffmpegServiceProvider.overrideWithValue(std::make_shared<const FfmpegService>(nowhere))});
  const ReelComposition before = controller_->composition();
  analyze(container, 0.5);
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_TRUE(host_->shownMessage()->error);
  // The failed run must not leave its tandrel_gray entries behind in the temporary folder.
  EXPECT_TRUE(testing::entriesStartingWith(scratch_.path(), "tandrel_gray").empty());
  EXPECT_EQ(controller_->composition(), before);
  EXPECT_EQ(controller_->undoCount(), 0u);
}

TEST_F(StabilizeAnalysisTest, ASectionClosedMeanwhileIsLeftAlone) {
  Container container({projectRepositoryProvider.overrideWithValue(projects_),
                       ffmpegServiceProvider.overrideWithValue(
                           std::make_shared<const FfmpegService>(testing::locatorWith()))});
  int calls = 0;
  runStabilizeAnalysis(
      *host_, container, *controller_, "s1", 0.5, [&](bool) { ++calls; }, alive_);
  // Releases the fixture's token while the analysis is still pending, as closing the section
  // would.
  alive_.reset();
  // The condition is expected to stay false, so this waits out the full limit to give a late
  // callback its chance. The one call counted is the busy report from the start.
  EXPECT_FALSE(runMainLoopUntil([&] { return calls > 1; }, 3000));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(controller_->undoCount(), 0u);
  // An unknown segment does nothing at all.
  runStabilizeAnalysis(
      *host_, container, *controller_, "nope", 0.5, [&](bool) { ++calls; },
      std::make_shared<int>(0));
  // Had the unknown segment been accepted, the callback would have reported busy during the call
  // and made this 2.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tandrel
