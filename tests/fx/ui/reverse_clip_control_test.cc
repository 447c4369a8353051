/*
 * Drives the switch that plays a clip backwards, from the click through the job queue and FFmpeg
 * to the segment's settings. SetUp() generates a clip, adds it to a project and makes a
 * controller; show() then builds the container and the control, so a test that wants another
 * controller replaces it in between. The queue is shared between the container and the fixture,
 * which lets tests watch and cancel jobs directly. One test renders for real, while scripts in
 * place of FFmpeg produce a failure and a run that hangs.
 */
#include "fx/ui/reverse_clip_control.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "controls/ui/message_bar.h"
#include "controls/ui/toggle_row.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/part_file.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "fx/clip_reversal.h"
#include "l10n/current_texts.h"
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

// One segment (0.5 s .. 2.5 s) of a generated clip in a real project, on a
// real controller; the control sits in a message bar host.
class ReverseClipControlTest : public ::testing::Test {
 protected:
  // Generates three seconds of picture and sound, so the segment's 500 to 2500 ms lies well inside
  // the clip. The name "Beach" returns in the job's title.
  void SetUp() override {
    testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=3", "-f", "lavfi", "-i",
                        "sine=f=1000:d=3", "-c:v", "ffv1", "-c:a", "pcm_s16le"},
                       clip_);
    const Project project = projects_->createProject("Trip", (db_.dir / "work").string());
    // Taken from the created project, not from the folder passed in, because target() has to look
    // where the project really lives.
    root_ = project.rootPath;
    asset_ = projects_->addAsset(clip_.string(), project.id, "", "file", "Beach").get();
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{
            testing::reelOf({testing::seg("s1", 500, 2500, SegmentType::clip, asset_.id)}),
            ReelComposition{}},
        std::make_shared<testing::ManualClock>());
  }

  // Builds the control with FFmpeg found through the locator.
  ReverseClipControl& show(const ToolLocator& locator) {
    // The locator decides which FFmpeg the control gets: the real one or a test's script. The
    // repository and the queue are the fixture's own objects.
    container_.emplace(std::vector<ProviderOverride>{
        projectRepositoryProvider.overrideWithValue(projects_),
        jobQueueProvider.overrideWithValue(queue_),
        ffmpegServiceProvider.overrideWithValue(std::make_shared<const FfmpegService>(locator))});
    // The control needs a host above it for its messages; the tests read them from there.
    host_ = Gtk::make_managed<MessageBarHost>();
    control_ = Gtk::make_managed<ReverseClipControl>(*container_, controller_, "s1");
    host_->add(*control_);
    window_.show(*host_);
    return *control_;
  }

  const SegmentSettings& settings() const {
    return controller_->composition().segmentSettings("s1");
  }
  // The path depends on the asset and the range alone, so the same segment always leads to the
  // same file, which makes reuse possible.
  fs::path target() const { return reversedClipPath(root_, asset_.id, 500, 2500); }
  // progress() has a value for as long as a reversal is under way, including the time before its
  // job is queued.
  bool waitIdle() {
    return runMainLoopUntil([&] { return !control_->progress(); }, 30000);
  }

  testing::GtkReady gtk_;
  testing::TestDatabase db_;
  fs::path clip_ = db_.dir / "clip.mkv";
  fs::path root_;
  MediaAsset asset_;
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_.db);
  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  std::shared_ptr<TimelineController> controller_;
  std::optional<Container> container_;
  // Declared after the container and the controller, so the window and the widgets in it are
  // destroyed before them.
  testing::TestWindow window_;
  MessageBarHost* host_ = nullptr;
  ReverseClipControl* control_ = nullptr;
};

TEST_F(ReverseClipControlTest, OnRendersOnceOffKeepsTheFileOnAgainReusesIt) {
  ReverseClipControl& control = show(testing::locatorWith());
  control.row().toggle().set_active(true);
  // Progress is there as soon as the switch is flipped, while the job shows up in the queue later
  // and is waited for.
  ASSERT_TRUE(control.progress().has_value());
  ASSERT_TRUE(runMainLoopUntil([&] { return !queue_->jobsOf(asset_.projectId).empty(); }, 5000));
  const auto jobs = queue_->jobsOf(asset_.projectId);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, JobKind::analyze);
  EXPECT_EQ(jobs[0].title, currentTexts().reverseNamed("Beach"));
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(host_->shownMessage().has_value());
  EXPECT_TRUE(settings().reversed);
  EXPECT_EQ(settings().reversedPath, target().string());
  EXPECT_TRUE(fs::exists(target()));
  EXPECT_TRUE(control.row().value());
  // The flag and the path were stored together as one undo step.
  EXPECT_EQ(controller_->undoCount(), 1u);

  control.row().toggle().set_active(false);
  EXPECT_FALSE(settings().reversed);
  // Switching off clears the flag and keeps the path and the file.
  EXPECT_EQ(settings().reversedPath, target().string());
  EXPECT_EQ(controller_->undoCount(), 2u);

  // Again on: the file is there, so no job and no FFmpeg run.
  control.row().toggle().set_active(true);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(settings().reversed);
  // The finished job is still listed, so a count of 1 proves that no second one was queued.
  EXPECT_EQ(queue_->jobsOf(asset_.projectId).size(), 1u);
  // Undoes the second switching on; the row follows the controller without being touched.
  controller_->undo();
  EXPECT_FALSE(settings().reversed);
  EXPECT_FALSE(control.row().value());
}

TEST_F(ReverseClipControlTest, AFailedJobShowsItsErrorAndLeavesTheFlagOff) {
  const testing::TempDir bin;
  // The script writes a partial file to its last argument on each run and fails just when its
  // arguments contain "concat". Earlier runs succeed, so the failure comes late, with output
  // already on disk.
  const std::string fake = testing::script(bin, "ffmpeg",
                                           "for a; do last=$a; done\n"
                                           "echo partial > \"$last\"\n"
                                           "case \"$*\" in *concat*) echo 'join broke' >&2; "
                                           "exit 1;; esac\n");
  ReverseClipControl& control = show(testing::locatorWith({{Tool::ffmpeg, fake}}));
  control.reverse();
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_TRUE(host_->shownMessage()->error);
  EXPECT_FALSE(settings().reversed);
  EXPECT_FALSE(fs::exists(target()));
  // Neither the finished file nor the partial one may be left, or a later attempt could take
  // broken output for a rendered clip.
  EXPECT_FALSE(fs::exists(ffmpegPartPath(target())));
  EXPECT_EQ(controller_->undoCount(), 0u);
}

TEST_F(ReverseClipControlTest, TapsWhileBusyAreIgnoredAndCancelChangesNothing) {
  const testing::TempDir bin;
  // exec replaces the shell with sleep, so stopping the process stops the sleep itself and leaves
  // no child behind.
  const std::string fake = testing::script(bin, "ffmpeg", "exec sleep 30\n");
  ReverseClipControl& control = show(testing::locatorWith({{Tool::ffmpeg, fake}}));
  control.reverse();
  ASSERT_TRUE(runMainLoopUntil([&] { return !queue_->jobsOf(asset_.projectId).empty(); }, 5000));
  control.row().toggle().set_active(true);
  // The switch was set to on but is shown as off again: its value follows the segment's flag,
  // which is not set before the job is done.
  EXPECT_FALSE(control.row().value());
  EXPECT_EQ(queue_->jobsOf(asset_.projectId).size(), 1u);
  // The switch stays with the segment being reversed.
  EXPECT_FALSE(control.setSegment("s2"));
  queue_->cancel(queue_->jobsOf(asset_.projectId)[0].id);
  ASSERT_TRUE(waitIdle());
  // A cancelled job is not an error, so no message is shown.
  EXPECT_FALSE(host_->shownMessage().has_value());
  EXPECT_FALSE(settings().reversed);
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_EQ(controller_->undoCount(), 0u);
}

// Moved to another segment, the switch shows and sets that segment's flag.
TEST_F(ReverseClipControlTest, MovedToAnotherSegmentTheSwitchFollowsIt) {
  EditorSnapshot snapshot{
      testing::reelOf({testing::seg("s1", 500, 2500, SegmentType::clip, asset_.id),
                       testing::seg("s2", 0, 500, SegmentType::clip, asset_.id)}),
      ReelComposition{}};
  // s2 starts out reversed and s1 does not, so the switch must change when the control moves.
  SegmentSettings reversed;
  reversed.reversed = true;
  snapshot.composition = snapshot.composition.withSegmentSettings("s2", reversed);
  // Replaced before show(), as the control takes the controller when it is built.
  controller_ =
      std::make_shared<TimelineController>(std::make_shared<testing::FakeReelStore>(), snapshot,
                                           std::make_shared<testing::ManualClock>());
  ReverseClipControl& control = show(testing::locatorWith());
  EXPECT_FALSE(control.row().value());
  ASSERT_TRUE(control.setSegment("s2"));
  EXPECT_TRUE(control.row().value());
  control.row().toggle().set_active(false);
  EXPECT_FALSE(controller_->composition().segmentSettings("s2").reversed);
  EXPECT_FALSE(settings().reversed);
  // One step for the click alone: moving to s2 turned the switch on without that counting as a
  // user's change.
  EXPECT_EQ(controller_->undoCount(), 1u);
}

}  // namespace
}  // namespace tandrel
