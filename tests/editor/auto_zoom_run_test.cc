// The auto-zoom command over a real database, controller and face-track
// cache, with a fake options dialog, transcription and progress dialog.
#include "editor/auto_zoom_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/companion.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "fx/auto_zoom_providers.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/face_tracker_tool.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// One message as the command showed it. The defaulted comparison lets a test compare the whole
// list, which checks text, error flag, order and count together.
struct Shown {
  std::string text;
  bool error = false;
  bool operator==(const Shown&) const = default;
};

// Runs the command on a reel of three clips: 10 s of video_, 6 s of other_ and 3 s of sound_,
// which has no frame size. Tests set choice_, transcribed_, cancelFaces_ and similar fields to
// script the fake UI, then read what it recorded in asked_, transcribing_, progressTitles_ and
// shown_.
class AutoZoomRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = projects_->createProject("Trip", (db_.dir / "work").string());
    video_ = addAsset("video.mp4", 1920, 1080);
    other_ = addAsset("other.mp4", 1920, 1080);
    sound_ = addAsset("sound.m4a", std::nullopt, std::nullopt);
    // The face service gets the same repository and queue as the providers, so the whole run works
    // on one database and one job queue.
    container_.emplace(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db_.db),
        projectRepositoryProvider.overrideWithValue(projects_),
        jobQueueProvider.overrideWithValue(queue_),
        ffmpegServiceProvider.overrideWithValue(std::make_shared<const FfmpegService>(locator_)),
        faceReframeServiceProvider.overrideWithValue(
            std::shared_ptr<const FaceReframeService>(std::make_shared<FaceReframeService>(
                projects_, FaceTrackerTool(locator_, ProcessRunner()), queue_)))});
    controller_ = open({testing::seg("s1", 0, 10000, SegmentType::clip, video_.id),
                        testing::seg("s2", 0, 6000, SegmentType::clip, other_.id),
                        testing::seg("m", 0, 3000, SegmentType::clip, sound_.id)});
  }

  MediaAsset addAsset(const std::string& name, std::optional<int64_t> width,
                      std::optional<int64_t> height) {
    // This copy dates from before the size is written, so the function reads the asset again at
    // the end to return a complete one.
    const MediaAsset asset =
        projects_->addAsset((db_.dir / name).string(), project_.id, "", "file", name).get();
    MediaAssetsCompanion values;
    values.set(&MediaAsset::width, width).set(&MediaAsset::height, height);
    projects_->updateAsset(asset.id, values).get();
    return *projects_->findAsset(asset.id).get();
  }

  // The reel takes the id of the stored project, whose root folder also holds the face-track cache
  // that cacheFace fills.
  std::unique_ptr<TimelineController> open(std::vector<ReelSegment> segments) {
    Reel reel = testing::reelOf(std::move(segments));
    reel.projectId = project_.id;
    return std::make_unique<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                EditorSnapshot{reel, ReelComposition{}},
                                                std::make_shared<testing::ManualClock>());
  }

  // Each line lasts 500 ms and says the same thing, since the cuts depend on the start times.
  void saveSentences(const std::string& assetId, const std::vector<int64_t>& starts) {
    std::vector<TranscriptSegment> lines;
    for (const int64_t start : starts)
      lines.push_back(TranscriptSegment::fromText(start, start + 500, "Hi"));
    Transcript transcript;
    transcript.segments = SharedList<TranscriptSegment>(std::move(lines));
    saveTranscript(TranscriptRepository(db_.db), assetId, transcript).get();
  }

  // One face per sample in [start, end] of the asset, in the project's
  // face-track cache.
  void cacheFace(const MediaAsset& asset, int64_t start, int64_t end, FaceBox face) {
    FaceTrackData track;
    track.width = 1920;
    track.height = 1080;
    track.startMs = start;
    track.endMs = end;
    track.fps = 2;
    std::vector<FaceTrackSample> samples;
    // A step of 500 ms matches the 2 fps above, and the end is included: 0 to 10000 gives 21
    // samples.
    for (int64_t t = start; t <= end; t += 500) samples.push_back({t, {face}});
    track.samples = std::move(samples);
    // The asset id and the range are part of the name, so a track from 0 to 10000 ends in
    // "_face_v1_0_10000.json". The range has to be the one the run asks for, or the cached track
    // is not the one it looks up.
    const fs::path file =
        fs::path(project_.rootPath) / "cache" /
        (asset.id + "_face_v1_" + std::to_string(start) + "_" + std::to_string(end) + ".json");
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // run reads it.
    std::ofstream(file) << track.toJson().dump();
  }

  // A fake UI: the dialog answers `choice` (or keeps the answer for the
  // test), transcription answers `transcribed` after running `onTranscribe`,
  // the progress dialog runs its task (cancelled at once when asked).
  AutoZoomRunUi ui() {
    // The callbacks capture the fixture, so they must not be called after the test has ended.
    AutoZoomRunUi fake;
    fake.askOptions = [this](const AutoZoomOptions& initial, bool hasSelection, bool all,
                             std::function<void(std::optional<AutoZoomChoice>)> answer) {
      asked_.push_back({initial, hasSelection, all});
      if (holdDialog_) {
        held_ = std::move(answer);
        return;
      }
      // The answer is posted instead of given at once, so the command has to cope with a reply
      // that comes after askOptions has returned. choice_ is copied now, and changing it later
      // does not affect this dialog.
      postToMain([answer = std::move(answer), choice = choice_] { answer(choice); });
    };
    fake.ensureTranscribed = [this](std::vector<MediaAsset> assets,
                                    std::function<void(bool)> done) {
      for (const auto& asset : assets) transcribing_.push_back(asset.id);
      // Runs before the reply is posted, so transcripts saved here are already in the database
      // when the command is told to go on.
      if (onTranscribe_) onTranscribe_();
      postToMain([done = std::move(done), ok = transcribed_] { done(ok); });
    };
    fake.runProgressDialog = [this](const std::string& title, ProgressTask task,
                                    ProgressDialogDone done) {
      progressTitles_.push_back(title);
      // The task gets the notifier by reference and may finish after this function has returned.
      // The completion callback holds a share to keep it alive until then.
      auto notifier = std::make_shared<ProgressNotifier>();
      CancelToken cancel;
      // The token is cancelled before the task starts, so the outcome does not depend on how fast
      // the analysis is.
      if (cancelFaces_) cancel.cancel();
      task(*notifier, cancel, [notifier, cancel, done = std::move(done)](Result<bool> outcome) {
        done(settleProgressTask(cancel, outcome));
      });
    };
    fake.showMessage = [this](const std::string& text, bool error) {
      shown_.push_back({text, error});
    };
    return fake;
  }

  // Runs the command and waits until it has shown its last message (or
  // until nothing more can happen).
  void run(std::optional<std::string> segmentId = std::nullopt,
           TimelineController* controller = nullptr) {
    // This starts the command and does not wait for it, so each test follows with waitForMessages
    // or settle.
    runAutoZoomWith(ui(), *container_, controller ? *controller : *controller_,
                    std::move(segmentId), editor_);
  }
  // Counts every message since shown_ was last cleared, over all runs. Returns false when 20 s
  // pass first.
  bool waitForMessages(std::size_t count) {
    return runMainLoopUntil([&] { return shown_.size() >= count; }, 20000);
  }
  // Lets pending work finish when no message is expected.
  void settle() {
    // The condition never holds, so the loop runs for the full 300 ms and late messages or commits
    // get a chance to show up.
    runMainLoopUntil([] { return false; }, 300);
  }

  // Looks in controller_, not in a second controller that a test may have opened.
  const SegmentSettings& settingsOf(const ReelSegment& s) const {
    return controller_->composition().segmentSettings(s.id);
  }

  testing::TestDatabase db_;
  testing::TempDir bin_;
  ToolLocator locator_ =
      testing::locatorWith({{Tool::facetrack, testing::fixturePath("bin/facetrack").string()}});
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_.db);
  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  Project project_;
  MediaAsset video_;
  MediaAsset other_;
  MediaAsset sound_;
  std::optional<Container> container_;
  std::unique_ptr<TimelineController> controller_;
  // The strong pointer stands for the open editor and the command gets the weak one. Resetting
  // editorLife_ expires editor_, which is how a test closes the editor.
  std::shared_ptr<const void> editorLife_ = std::make_shared<int>(0);
  std::weak_ptr<const void> editor_ = editorLife_;

  struct Asked {
    AutoZoomOptions initial;
    bool hasSelection;
    bool allTranscribed;
  };
  std::vector<Asked> asked_;
  // Empty means that the dialog is cancelled, which is also the state a test starts with.
  std::optional<AutoZoomChoice> choice_;
  bool holdDialog_ = false;
  std::function<void(std::optional<AutoZoomChoice>)> held_;
  std::vector<std::string> transcribing_;
  std::function<void()> onTranscribe_;
  bool transcribed_ = true;
  bool cancelFaces_ = false;
  std::vector<std::string> progressTitles_;
  std::vector<Shown> shown_;
};

// The other options keep their defaults, among them the interval of 4000 ms, which cuts a 10000 ms
// clip at 4000 and 8000.
AutoZoomChoice intervalChoice(bool wholeTimeline, bool faces) {
  AutoZoomChoice choice;
  choice.options.cut = AutoZoomCut::interval;
  choice.options.style = AutoZoomStyle::punchIn;
  choice.options.faceFollow = faces;
  choice.wholeTimeline = wholeTimeline;
  return choice;
}

TEST_F(AutoZoomRunTest, ZoomsTheChosenClipAtTheFaceAsOneUndoStep) {
  // The track covers the clip's whole source range. The box is centred at 0.5 across, and the
  // height used below, 0.38, is its top at 0.3 plus 40 percent of its height of 0.2.
  cacheFace(video_, 0, 10000, FaceBox{0.45, 0.3, 0.1, 0.2, 0.9});
  choice_ = intervalChoice(false, true);
  const EditorSnapshot before = controller_->current();
  run("s1");
  ASSERT_TRUE(waitForMessages(2));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].hasSelection);
  EXPECT_FALSE(asked_[0].allTranscribed);
  EXPECT_EQ(asked_[0].initial, AutoZoomOptions{});
  // The counts are the clips in the reel before and after, not just those that were cut: s1 turns
  // into three pieces and the other two clips stay, so 3 becomes 5.
  EXPECT_EQ(shown_, (std::vector<Shown>{{currentTexts().autoZoomCutting(), false},
                                        {currentTexts().autoZoomResult(3, 5), false}}));
  EXPECT_EQ(progressTitles_, std::vector<std::string>{currentTexts().autoZoomAnalysingFaces()});

  const auto& segments = controller_->reel().segments;
  ASSERT_EQ(segments.size(), 5u);
  EXPECT_EQ(segments[0].id, "s1");
  EXPECT_EQ(segments[2].startMs, 8000);
  EXPECT_EQ(segments[2].endMs, 10000);
  // The clip after the chosen one has moved back in the list but is otherwise unchanged.
  EXPECT_EQ(segments[3], before.reel.segments[1]);
  // The first piece is left unzoomed and centred, and the second gets the default zoom of 1.15.
  EXPECT_EQ(settingsOf(segments[0]).zoomStart, 1.0);
  EXPECT_EQ(settingsOf(segments[0]).zoomX, 0.5);
  // The face at source (0.5, 0.38) lies in the middle of the centred crop.
  EXPECT_EQ(settingsOf(segments[1]).zoomStart, 1.15);
  // The crop is 0.31640625 of the source width, so centred it begins at (1 - 0.31640625) / 2 =
  // 0.341796875. The face at 0.5 is then at 0.5 within the crop. The vertical position stays 0.38
  // because the crop keeps the full height.
  EXPECT_NEAR(settingsOf(segments[1]).zoomX, (0.5 - 0.341796875) / 0.31640625, 1e-9);
  EXPECT_NEAR(settingsOf(segments[1]).zoomY, 0.38, 1e-9);
  EXPECT_EQ(controller_->composition().segmentSettings("s2"), SegmentSettings{});

  EXPECT_EQ(controller_->undoCount(), 1u);
  // A single undo has to bring back the entire snapshot, so the cuts and the zoom settings must be
  // committed together.
  controller_->undo();
  EXPECT_EQ(controller_->current(), before);
}

TEST_F(AutoZoomRunTest, CancellingAStepChangesNothing) {
  // The dialog.
  run();
  // choice_ is still empty here, so the dialog answers with a cancel and there is no message to
  // wait for.
  settle();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_FALSE(asked_[0].hasSelection);
  EXPECT_TRUE(shown_.empty());

  // The face analysis.
  choice_ = intervalChoice(true, true);
  cancelFaces_ = true;
  run();
  // The cutting message comes before the face analysis and therefore appears even in a cancelled
  // run. Settling afterwards would reveal a result message that should not follow.
  ASSERT_TRUE(waitForMessages(1));
  settle();
  EXPECT_EQ(progressTitles_.size(), 1u);
  EXPECT_EQ(shown_, (std::vector<Shown>{{currentTexts().autoZoomCutting(), false}}));
  EXPECT_EQ(controller_->undoCount(), 0u);
  // The options confirmed are kept even so.
  EXPECT_EQ(container_->read(lastAutoZoomOptionsProvider)->get(), choice_->options);
}

// Only video_ has a transcript at first, so a run over the whole reel has to ask for the one of
// other_. The clip of sound_ is not sent for transcription.
TEST_F(AutoZoomRunTest, SentenceCutsTranscribeFirst) {
  saveSentences(video_.id, {0, 3000, 7000, 9800});
  choice_ = AutoZoomChoice{};
  choice_->options.faceFollow = false;
  choice_->options.leaveUnzoomed = false;

  // A transcript that still fails: the message, nothing cut.
  run();
  // Transcription reports success but onTranscribe_ is not set, so other_ still has no transcript
  // when the command looks again.
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_FALSE(asked_[0].allTranscribed);
  EXPECT_EQ(transcribing_, std::vector<std::string>{other_.id});
  EXPECT_EQ(shown_, (std::vector<Shown>{{currentTexts().autoZoomTranscriptFailed(), true}}));
  EXPECT_EQ(controller_->undoCount(), 0u);

  // Transcription stopped (its own messages tell why): nothing more.
  shown_.clear();
  transcribed_ = false;
  run();
  settle();
  EXPECT_TRUE(shown_.empty());

  // Transcribed: cut at the sentence starts inside each clip.
  transcribed_ = true;
  onTranscribe_ = [&] { saveSentences(other_.id, {2000}); };
  run();
  // The list was cleared above, so these two are the cutting message and the result of this run.
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(shown_.back(), (Shown{currentTexts().autoZoomResult(3, 6), false}));
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& s : controller_->reel().segments) spans.emplace_back(s.startMs, s.endMs);
  // The start at 0 is the clip's own beginning and makes no cut. The one at 9800 makes none
  // either, as it would leave a piece of only 200 ms, so video_ is cut at 3000 and 7000. The sound
  // clip stays whole.
  EXPECT_EQ(spans,
            (std::vector<std::pair<int64_t, int64_t>>{
                {0, 3000}, {3000, 7000}, {7000, 10000}, {0, 2000}, {2000, 6000}, {0, 3000}}));
  // With every transcript in place the next dialog says so.
  choice_.reset();
  // With choice_ empty this run ends at the dialog, which is enough to read what it was told.
  run();
  settle();
  EXPECT_TRUE(asked_.back().allTranscribed);
}

TEST_F(AutoZoomRunTest, ASceneDetectionErrorShowsItsMessageAndCommitsNothing) {
  // Stands in for ffmpeg: it prints an error line and exits with 1, so scene detection fails the
  // same way on each run.
  const std::string failing =
      testing::script(bin_, "ffmpeg", "echo 'file:video.mp4: No such file' >&2\nexit 1\n");
  // Replaces the container from SetUp while the controller stays. Face following is off in this
  // test, so the face service and the job queue are left out.
  container_.emplace(std::vector<ProviderOverride>{
      databaseProvider.overrideWithValue(db_.db),
      projectRepositoryProvider.overrideWithValue(projects_),
      ffmpegServiceProvider.overrideWithValue(
          std::make_shared<const FfmpegService>(testing::locatorWith({{Tool::ffmpeg, failing}})))});
  choice_ = intervalChoice(true, false);
  choice_->options.cut = AutoZoomCut::scene;
  run();
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(shown_[0], (Shown{currentTexts().autoZoomCutting(), false}));
  EXPECT_TRUE(shown_[1].error);
  EXPECT_FALSE(shown_[1].text.empty());
  EXPECT_EQ(controller_->undoCount(), 0u);
}

TEST_F(AutoZoomRunTest, TheEditorClosingDuringAWaitStopsSilently) {
  holdDialog_ = true;
  run("s1");
  // The dialog's answer is kept in held_, so the editor can be closed while the command is waiting
  // for it.
  ASSERT_TRUE(runMainLoopUntil([&] { return bool(held_); }, 20000));
  editorLife_.reset();
  // The answer is a confirmed choice, so the silence that follows comes from the closed editor and
  // not from a cancelled dialog.
  held_(intervalChoice(true, false));
  settle();
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(controller_->undoCount(), 0u);
  // A closed editor starts nothing.
  run();
  settle();
  // The count is still that of the first run, so the second one did not even open a dialog.
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(AutoZoomRunTest, ConfirmedOptionsOpenTheNextRunAlsoInAnotherReel) {
  choice_ = intervalChoice(true, false);
  choice_->options.zoom = 1.4;
  choice_->options.intervalMs = 2500;
  run();
  ASSERT_TRUE(waitForMessages(2));
  const AutoZoomOptions confirmed = choice_->options;
  // A second timeline with the same container: the options are remembered there and not in the
  // controller.
  auto other = open({testing::seg("x", 0, 4000, SegmentType::clip, video_.id)});
  choice_.reset();
  run(std::nullopt, other.get());
  settle();
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].initial, AutoZoomOptions{});
  // The whole options are compared, so the zoom of 1.4 and the interval of 2500 ms must both have
  // carried over.
  EXPECT_EQ(asked_[1].initial, confirmed);
}

}  // namespace
}  // namespace tandrel
