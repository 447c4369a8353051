// The crop editor's logic over the real face reframe service and the fake
// face tracker, and the advanced-crop action on a real timeline controller.
#include "fx/reframe_editor_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "db_test_support.h"
#include "fx/advanced_crop.h"
#include "fx/face_reframe_service.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The id stays "s1" for whichever asset is used; start and end are source time in ms.
ReelSegment spanOf(int64_t start, int64_t end, const std::string& asset = "wide") {
  return {.id = "s1", .assetId = asset, .startMs = start, .endMs = end};
}

// Both helpers are checked as plain functions first, then the range reading on a state whose
// planner is empty. That is enough because apply() is not called here, so no planning starts.
TEST(ReframeEditorStartTest, ModesSpansAndRanges) {
  struct ModeCase {
    ReframeMode given;
    bool overlay;
    ReframeMode start;
  };
  // Center and both face modes open as they are, except that autoFaceMulti becomes autoFace on an
  // overlay. Manual and the two fit modes open as autoFace.
  for (const ModeCase& c :
       std::vector<ModeCase>{{ReframeMode::center, false, ReframeMode::center},
                             {ReframeMode::autoFace, true, ReframeMode::autoFace},
                             {ReframeMode::autoFaceMulti, false, ReframeMode::autoFaceMulti},
                             {ReframeMode::autoFaceMulti, true, ReframeMode::autoFace},
                             {ReframeMode::manual, false, ReframeMode::autoFace},
                             {ReframeMode::fitBlur, false, ReframeMode::autoFace},
                             {ReframeMode::fitBlack, true, ReframeMode::autoFace}}) {
    EXPECT_EQ(reframeEditorStartMode(c.given, c.overlay), c.start)
        << nameOf(c.given) << " overlay " << c.overlay;
  }

  // A 4 s segment from 10 s: the playhead inside gives From; outside, or on
  // the in point, gives 0.
  const ReelSegment segment = spanOf(10000, 14000);
  struct SpanCase {
    int64_t playhead;
    std::string from;
  };
  // From is the playhead minus the segment start: 11500 - 10000 = 1500 gives "00:01.500". The end
  // counts as outside, so 14000 gives 0 just as 20000 does. To is the segment length, 4000 ms,
  // wherever the playhead stands.
  for (const SpanCase& c : std::vector<SpanCase>{{11500, "00:01.500"},
                                                 {10000, "00:00.000"},
                                                 {10001, "00:00.001"},
                                                 {9000, "00:00.000"},
                                                 {14000, "00:00.000"},
                                                 {20000, "00:00.000"}}) {
    EXPECT_EQ(reframeEditorInitialSpan(segment, c.playhead),
              std::make_pair(c.from, std::string("00:04.000")))
        << c.playhead;
  }

  ReframeEditorDialogState state(
      ReframeEditorRequest{
          .startMode = ReframeMode::manual, .sourceTimeMs = 11000, .segment = segment},
      {});
  EXPECT_EQ(state.mode(), ReframeMode::autoFace);
  // Until setWholeClip(false) the range is the full segment, and the playhead at 11000 does not
  // narrow it.
  EXPECT_EQ(state.rangeToApply(), std::make_pair(int64_t{10000}, int64_t{14000}));
  state.setWholeClip(false);
  struct RangeCase {
    std::string from;
    std::string to;
    std::optional<std::pair<int64_t, int64_t>> range;
  };
  // The texts are offsets into the segment and the answer is source time: "00:02,5" is 2500 ms, so
  // 10000 + 2500 = 12500. Outer blanks, a decimal comma and bare seconds are accepted. Both limits
  // are inclusive: a length of exactly 300 ms and an end of exactly 4000 ms pass, while 200 ms and
  // 4001 ms give no range, as do reversed, malformed or empty texts.
  for (const RangeCase& c : std::vector<RangeCase>{
           {" 00:01.000 ", "00:02,5", std::make_pair(int64_t{11000}, int64_t{12500})},
           {"0", "4", std::make_pair(int64_t{10000}, int64_t{14000})},
           {"00:01.000", "00:01.300", std::make_pair(int64_t{11000}, int64_t{11300})},
           {"00:01.000", "00:01.200", std::nullopt},
           {"00:01.000", "00:04.001", std::nullopt},
           {"00:02.000", "00:01.000", std::nullopt},
           {"1:xx", "00:03.000", std::nullopt},
           {"", "00:03.000", std::nullopt}}) {
    state.setFromText(c.from);
    state.setToText(c.to);
    EXPECT_EQ(state.rangeToApply(), c.range) << c.from << " .. " << c.to;
  }
}

// The project "p1" with a wide, a tall and a second wide source, the
// service over the fake tracker, and a log of its runs.
class ReframeEditorStateTest : public ::testing::Test {
 protected:
  // The expected messages are in English, so the texts are switched for the whole test and the
  // earlier ones kept for the destructor. The rows can be inserted here because the members are
  // all built before the body runs.
  ReframeEditorStateTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    t.db->run([this](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.rootPath = (t.dir / "project").string();
      s.insert(project);
      for (const auto& [id, w, h] : std::vector<std::tuple<std::string, int64_t, int64_t>>{
               {"wide", 1920, 1080}, {"tall", 1080, 1920}}) {
        MediaAsset asset = testing::sampleAsset(id, "p1");
        // The marker puts the process id into the media path, which lets the cancel test recognise
        // its own tracker process by its arguments among others that may be running.
        asset.localPath = (t.dir / (id + "-" + marker + ".mp4")).string();
        asset.width = w;
        asset.height = h;
        s.insert(asset);
      }
    });
  }
  // The body runs before the members are destroyed, so the queue is disposed while the service,
  // the repository and the database still exist.
  ~ReframeEditorStateTest() override {
    queue->dispose();
    setCurrentTexts(previous_);
  }

  // The id must be one the constructor inserted, "wide" or "tall", since value() needs a row to be
  // found.
  MediaAsset asset(const std::string& id) const { return projects->findAsset(id).get().value(); }

  // Counts the lines of the fake tracker's log, one per run. Before the first run there may be no
  // file; the read then fails at once and the count is 0.
  int runs() const {
    std::ifstream in(runLog);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  // The segment is 4 s long, from 2000 to 6000, and the playhead at 0 lies before it. The output
  // size is left to the request's defaults, which the overlay case relies on for its aspect of
  // 1080 / 1920.
  ReframeEditorRequest request(const std::string& id, ReframeMode mode, bool overlay = false) {
    return ReframeEditorRequest{.asset = asset(id),
                                .startMode = mode,
                                .sourceTimeMs = 0,
                                .segment = spanOf(2000, 6000, id),
                                .overlay = overlay};
  }

  // Applies and waits for the answer or for the state to go idle.
  std::optional<ReframeEditorResult> applyAndWait(ReframeEditorDialogState& state) {
    std::optional<ReframeEditorResult> result;
    state.setOnResult([&](ReframeEditorResult r) { result = std::move(r); });
    state.apply();
    // A refused range or a failed run leaves the state idle without a result, so waiting for the
    // result alone would use up the full 20 s. An empty return therefore means that the run gave
    // no answer.
    EXPECT_TRUE(runMainLoopUntil([&] { return result || !state.busy(); }, 20000));
    return result;
  }

  AppLocalizations previous_;
  // Declaration order matters from here on: the log path needs the database's directory, the
  // environment variable needs the log path, and the service needs the repository and the queue.
  testing::TestDatabase t;
  std::string marker = "reframe-editor-" + std::to_string(::getpid());
  fs::path runLog = t.dir / "runs.jsonl";
  testing::ScopedEnv logEnv{"TANDREL_FAKE_FACETRACK_LOG", runLog.string()};
  std::shared_ptr<ProjectRepository> projects = std::make_shared<ProjectRepository>(t.db);
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  // The service is the real one; the locator points its tracker at the fixture script, so the
  // process handling is exercised without a real face tracker.
  FaceReframeService service{
      projects,
      FaceTrackerTool{
          testing::locatorWith({{Tool::facetrack, testing::fixturePath("bin/facetrack").string()}}),
          ProcessRunner()},
      queue};
};

TEST_F(ReframeEditorStateTest, PlansWithoutTheTrackerWhenNoFaceIsNeeded) {
  struct Case {
    std::string source;
    ReframeMode mode;
    bool overlay;
  };
  // Center needs no face, and the tall source, 1080 by 1920, already has the output's shape, so
  // there is nothing to follow even with autoFace.
  for (const Case& c : std::vector<Case>{{"wide", ReframeMode::center, false},
                                         {"tall", ReframeMode::autoFace, false},
                                         {"wide", ReframeMode::center, true}}) {
    ReframeEditorDialogState state(request(c.source, c.mode, c.overlay),
                                   segmentReframePlanner(service));
    const auto result = applyAndWait(state);
    ASSERT_TRUE(result) << c.source;
    // One centred keyframe at 2000, the segment's start in source time rather than 0.
    EXPECT_EQ(result->reframe.keyframes, (SharedList<CropKeyframe>{{2000, 0.5}}));
    // A whole-clip run reports no range, which is how the receiver tells it from a custom one.
    EXPECT_EQ(result->startMs, std::nullopt);
    EXPECT_EQ(result->endMs, std::nullopt);
    // An overlay video's crop carries the output's aspect.
    EXPECT_EQ(result->reframe.aspect,
              c.overlay ? std::optional<double>(1080.0 / 1920.0) : std::nullopt);
  }
  EXPECT_EQ(runs(), 0);

  // Follow face on the wide source tracks once; a custom range comes back.
  ReframeEditorDialogState state(request("wide", ReframeMode::autoFace),
                                 segmentReframePlanner(service));
  // The offsets 1000 and 3000 are added to the segment start of 2000, which gives the 3000 and
  // 5000 expected below.
  state.setWholeClip(false);
  state.setFromText("00:01.000");
  state.setToText("00:03.000");
  std::vector<double> progress;
  // The state also reports changes while it has no progress value, so those are skipped. The first
  // value kept is the 0.0 that apply() sets before the tracker has said anything.
  state.setOnChanged([&] {
    if (state.progress()) progress.push_back(*state.progress());
  });
  const auto result = applyAndWait(state);
  ASSERT_TRUE(result);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(result->startMs, 3000);
  EXPECT_EQ(result->endMs, 5000);
  ASSERT_FALSE(result->reframe.keyframes.empty());
  EXPECT_EQ(result->reframe.keyframes.front().time, 3000);
  // A position left of the centre shows that the tracked face was used and not the centred 0.5 of
  // the cases above.
  EXPECT_LT(result->reframe.keyframes.front().x, 0.5);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_FALSE(state.busy());
}

TEST_F(ReframeEditorStateTest, ErrorsStayInTheDialog) {
  // An invalid range: the message, no planning.
  ReframeEditorDialogState invalid(request("wide", ReframeMode::autoFace),
                                   segmentReframePlanner(service));
  invalid.setWholeClip(false);
  // 9 s is beyond the end of the 4 s segment, so the range is refused inside apply() and the state
  // is idle as soon as it returns.
  invalid.setToText("00:09.000");
  invalid.apply();
  EXPECT_FALSE(invalid.busy());
  EXPECT_EQ(invalid.errorText(), "Invalid range (at least 0.3 s inside the clip)");
  invalid.setToText("00:03.000");
  EXPECT_EQ(invalid.errorText(), std::nullopt) << "typing clears the error";

  // A failing tracker: its localized message; the dialog stays usable.
  {
    // The variable is read by the tracker process, so it must stay set until the run has ended;
    // the enclosing block limits the failure to this one state.
    testing::ScopedEnv fail("TANDREL_FAKE_FACETRACK",
                            R"({"exit": 3, "stderr": ["facetrack: cannot read video"]})");
    ReframeEditorDialogState state(request("wide", ReframeMode::autoFace),
                                   segmentReframePlanner(service));
    EXPECT_FALSE(applyAndWait(state));
    ASSERT_TRUE(state.errorText());
    EXPECT_FALSE(state.errorText()->empty());
    EXPECT_FALSE(state.busy());
  }

  // An error that is no application failure shows its text.
  ReframeEditorDialogState odd(
      request("wide", ReframeMode::autoFace),
      [](auto&&...) -> ReframeSettings { throw std::runtime_error("disk on fire"); });
  EXPECT_FALSE(applyAndWait(odd));
  EXPECT_EQ(odd.errorText(), "disk on fire");
}

TEST_F(ReframeEditorStateTest, CancelAndDisposalStopTheTracker) {
  // The script reports one progress line and then hangs, so the run can be caught while the
  // process is certainly alive. Without a cancel it would not end by itself.
  testing::ScopedEnv hang("TANDREL_FAKE_FACETRACK",
                          R"({"stderr":["progress tMs=4000"],"hang":true})");
  const auto trackerRuns = [this] { return testing::processWithArguments("facetrack", marker); };
  // The first round cancels and keeps the state; the second destroys it in mid-run, which must
  // stop the process without a call to cancel().
  for (const bool dispose : {false, true}) {
    SCOPED_TRACE(dispose);
    auto state = std::make_unique<ReframeEditorDialogState>(request("wide", ReframeMode::autoFace),
                                                            segmentReframePlanner(service));
    bool answered = false;
    state->setOnResult([&](ReframeEditorResult) { answered = true; });
    state->apply();
    ASSERT_TRUE(state->busy());
    // The progress line arrives while the tracker hangs.
    ASSERT_TRUE(runMainLoopUntil([&] { return state->progress().value_or(0) > 0 && trackerRuns(); },
                                 20000));
    if (dispose) {
      state.reset();
    } else {
      state->cancel();
      EXPECT_FALSE(state->busy());
      EXPECT_EQ(state->errorText(), std::nullopt);
    }
    // The state goes idle at once, but the process takes a moment to end, so its disappearance is
    // waited for.
    EXPECT_TRUE(runMainLoopUntil([&] { return !trackerRuns(); }, 20000));
    // Whatever the cancelled run answers is dropped.
    runMainLoopUntil([] { return false; }, 200);
    // The 200 ms of pumping gave a late answer time to arrive, so a flag still false means it was
    // dropped, not just delayed.
    EXPECT_FALSE(answered);
    if (state) EXPECT_FALSE(state->busy());
  }
}

// The advanced-crop action on a controller holding s1 (wide, 0..6000) and
// the overlay video v1 (wide); the editor is answered by `answer`.
class AdvancedCropTest : public ReframeEditorStateTest {
 protected:
  // At speed 2 the clip's 2000 ms on the timeline play 4000 ms of source, from 500 to 4500. The
  // controller is built here because asset() needs the rows the base constructor inserted.
  AdvancedCropTest() {
    ReelComposition composition;
    VideoClip clip;
    clip.id = "v1";
    clip.assetId = "wide";
    clip.start = 1000;
    clip.duration = 2000;
    clip.sourceIn = 500;
    clip.speed = 2;
    composition.videos = {clip};
    controller = testing::makeController({testing::seg("s1", 0, 6000, SegmentType::clip, "wide")},
                                         composition);
    assets = {{"wide", asset("wide")}};
  }

  AdvancedCropContext context() {
    AdvancedCropContext c;
    // The controller is handed over as a function, so the action can ask again when the answer
    // comes; controllerGone makes that second look return null.
    c.controller = [this] { return controllerGone ? nullptr : controller.get(); };
    c.assets = &assets;
    c.playheadMs = 1500;
    // Opening the editor just records the request and keeps the callback. The test then decides
    // what happens before answer() completes the dialog.
    c.openEditor = [this](const ReframeEditorRequest& r,
                          std::function<void(std::optional<ReframeEditorResult>)> done) {
      requests.push_back(r);
      pending = std::move(done);
    };
    c.showMessage = [this](const std::string& text, bool error) {
      messages.push_back(text + (error ? " (error)" : ""));
    };
    return c;
  }
  void answer(std::optional<ReframeEditorResult> result) {
    ASSERT_TRUE(pending);
    // The callback is moved out and the slot emptied before the call, so one answer cannot be
    // given twice and a callback that opens the editor again can store its successor.
    auto done = std::move(pending);
    pending = {};
    done(std::move(result));
  }
  // The keyframe sits at the range's start, or at 0 for a whole clip, and x tells the crops apart
  // in the checks.
  static ReframeEditorResult crop(double x, std::optional<int64_t> in = std::nullopt,
                                  std::optional<int64_t> out = std::nullopt) {
    ReframeSettings reframe;
    reframe.mode = ReframeMode::autoFace;
    reframe.keyframes = {{in.value_or(0), x}};
    return {reframe, in, out};
  }

  std::unique_ptr<TimelineController> controller;
  MediaAssets assets;
  bool controllerGone = false;
  std::vector<ReframeEditorRequest> requests;
  std::function<void(std::optional<ReframeEditorResult>)> pending;
  std::vector<std::string> messages;
};

TEST_F(AdvancedCropTest, SegmentsGetTheirOwnReframe) {
  // Cancelled: nothing changes.
  editSegmentCrop(context(), "s1");
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_FALSE(requests[0].overlay);
  EXPECT_EQ(requests[0].startMode, ReframeMode::autoFace);
  // s1 starts at 0 on the timeline and in its source, so the playhead of 1500 is also the source
  // time.
  EXPECT_EQ(requests[0].sourceTimeMs, 1500);
  EXPECT_EQ(requests[0].outputWidth, 1080);
  answer(std::nullopt);
  EXPECT_FALSE(controller->canUndo());

  // The whole clip keeps its id and takes the settings.
  editSegmentCrop(context(), "s1");
  EXPECT_EQ(requests.back().asset.id, "wide");
  answer(crop(0.3));
  EXPECT_EQ(testing::segmentIds(*controller), std::vector<std::string>{"s1"});
  ASSERT_TRUE(controller->composition().segmentSettings("s1").reframe);
  EXPECT_EQ(controller->composition().segmentSettings("s1").reframe->keyframes.front().time, 0);
  EXPECT_EQ(controller->undoCount(), 1U);

  // Its own mode is where the next edit starts.
  editSegmentCrop(context(), "s1");
  EXPECT_EQ(requests.back().startMode, ReframeMode::autoFace);
  // A middle range: three pieces, the middle one reframed and selected.
  answer(crop(0.7, 2000, 4000));
  // The range 2000 to 4000 cuts 0..6000 into three. The first piece keeps the 0.3 set earlier, and
  // only the middle one takes 0.7.
  const auto ids = testing::segmentIds(*controller);
  ASSERT_EQ(ids.size(), 3U);
  const std::string middle = ids[1];
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::segment, middle}));
  EXPECT_EQ(controller->composition().segmentSettings(middle).reframe->keyframes.front().x, 0.7);
  EXPECT_EQ(controller->composition().segmentSettings(ids[0]).reframe->keyframes.front().x, 0.3);
  // Splitting, reframing and selecting make one undo step: the count goes from 1 to 2, and a
  // single undo brings the lone "s1" back.
  EXPECT_EQ(controller->undoCount(), 2U);
  controller->undo();
  EXPECT_EQ(testing::segmentIds(*controller), std::vector<std::string>{"s1"});

  // A range too short after snapping: the message, nothing committed.
  editSegmentCrop(context(), "s1");
  // 1200 - 1000 = 200 ms is below the 300 ms minimum. The check is made on the answer as well,
  // after the editor has closed.
  answer(crop(0.5, 1000, 1200));
  EXPECT_EQ(messages,
            std::vector<std::string>{"Invalid range (at least 0.3 s inside the clip) (error)"});
  EXPECT_EQ(testing::segmentIds(*controller), std::vector<std::string>{"s1"});

  // The editor closed while the dialog was open: the answer is dropped.
  editSegmentCrop(context(), "s1");
  // Only the lookup returns null; the fixture still owns the controller, so the test can read that
  // the crop is still 0.3.
  controllerGone = true;
  answer(crop(0.1));
  EXPECT_EQ(controller->composition().segmentSettings("s1").reframe->keyframes.front().x, 0.3);

  // Unknown ids and media do nothing.
  controllerGone = false;
  // The count is compared with an earlier one because both calls must return before opening the
  // editor. The context points at the fixture's assets, so clearing the map takes the media away
  // from s1.
  const auto before = requests.size();
  editSegmentCrop(context(), "nope");
  assets.clear();
  editSegmentCrop(context(), "s1");
  EXPECT_EQ(requests.size(), before);
}

TEST_F(AdvancedCropTest, OverlayVideosKeepTheCropInTheClip) {
  const VideoClip clip = controller->composition().videos.front();
  // Source time: in + (t - start) × speed, within the played span.
  for (const auto& [t, source] : std::vector<std::pair<int64_t, int64_t>>{
           {1000, 500}, {1500, 1500}, {2999, 4498}, {3000, 4500}, {0, 500}, {9000, 4500}}) {
    EXPECT_EQ(clip.sourceTimeAt(t), source) << t;
  }

  editSegmentCrop(context(), "v1");
  ASSERT_EQ(requests.size(), 1U);
  // The reference points into a vector that grows with the next request, so it must not be used
  // after another editSegmentCrop call.
  const ReframeEditorRequest& r = requests[0];
  EXPECT_TRUE(r.overlay);
  EXPECT_EQ(r.startMode, ReframeMode::autoFace);
  // This is a converted time that happens to equal the playhead: 500 + (1500 - 1000) × 2 = 1500.
  EXPECT_EQ(r.sourceTimeMs, 1500);
  EXPECT_EQ(r.segment.id, "v1");
  EXPECT_EQ(r.segment.startMs, 500);
  // The end is 500 + 2000 × 2 = 4500: the editor gets the source span the clip plays, not its
  // length on the timeline.
  EXPECT_EQ(r.segment.endMs, 4500);
  answer(crop(0.25));
  ASSERT_TRUE(controller->composition().videos.front().reframe);
  EXPECT_EQ(controller->composition().videos.front().reframe->keyframes.front().x, 0.25);
  EXPECT_EQ(controller->undoCount(), 1U);

  // Deleted while the dialog was open: it stays deleted.
  editSegmentCrop(context(), "v1");
  EXPECT_EQ(requests.back().startMode, ReframeMode::autoFace);
  ReelComposition without = controller->composition();
  without.videos = {};
  controller->commit(without);
  answer(crop(0.9));
  EXPECT_TRUE(controller->composition().videos.empty());
  // The two steps are the first crop and the deletion; the late answer adds none.
  EXPECT_EQ(controller->undoCount(), 2U);
}

}  // namespace
}  // namespace tandrel
