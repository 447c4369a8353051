// The beauty section of a segment under Xvfb, over a real project, the
// container's own job queue and the fake face tracker.
#include "fx/ui/beauty_section.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "fx/face_analysis_providers.h"
#include "fx/face_analysis_service.h"
#include "fx/face_reframe_service.h"
#include "fx/face_tracker_tool_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/test_support.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The fixture puts a project "p1" and a 1920x1080 asset "wide" into a test database, and show()
// then builds a controller and a section for one segment of that asset. The container, and with it
// the job queue, lasts for the whole test, so a job can outlive the section that started it.
class BeautySectionTest : public ::testing::Test {
 protected:
  // previous_ is initialised before this body runs, so it holds the texts from before the switch
  // to English and the destructor can put them back.
  BeautySectionTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    db_.db->run([this](DbSession& s) {
      Project project = testing::sampleProject("p1");
      // cacheFaces() writes below this same root, which is how a track it leaves there belongs to
      // the project.
      project.rootPath = root_.string();
      s.insert(project);
      MediaAsset asset = testing::sampleAsset("wide", "p1");
      asset.localPath = (db_.dir / "wide.mp4").string();
      asset.width = 1920;
      asset.height = 1080;
      s.insert(asset);
    });
  }
  ~BeautySectionTest() override {
    // The section goes first because it was built on references to both the container and the
    // controller. The container follows while hang_ and the database still exist.
    if (section_) hide();
    container_.reset();
    setCurrentTexts(previous_);
  }

  // A fresh controller and section for segment s0 (0 .. end ms) at the
  // smooth level.
  BeautySection& show(int smooth, int64_t end = 2000) {
    // A second show() needs a hide() before it: assigning controller_ destroys the old controller,
    // which the old section still refers to.
    Reel reel;
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Trip";
    reel = reel.withSegments({ReelSegment{.id = "s0", .assetId = "wide", .endMs = end}});
    SegmentSettings settings;
    settings.beauty.smooth = smooth;
    controller_ = std::make_unique<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{reel, ReelComposition().withSegmentSettings("s0", settings)},
        std::make_shared<testing::ManualClock>());
    section_ = Gtk::make_managed<BeautySection>(*container_, *controller_, "s0");
    window_.show(*section_);
    EXPECT_TRUE(testing::waitUntilPlaced(*section_));
    return *section_;
  }
  // Removes the section before its controller goes.
  void hide() {
    // Deleting a widget takes it out of the window.
    delete section_;
    // Cleared so that the destructor does not delete the section a second time after a test has
    // called hide() itself.
    section_ = nullptr;
    testing::settle();
  }

  // A cached track of s0's span with n faces in each sample.
  void cacheFaces(int n, int64_t end) {
    // With n = 0 the file still has its three samples, each with an empty face list. That means
    // "analysed, nothing found", which is a different state from having no file.
    FaceTrackData data;
    data.width = 1920;
    data.height = 1080;
    data.endMs = end;
    data.fps = 1;
    std::vector<FaceBox> faces(n, FaceBox{0.4, 0.3, 0.1, 0.18, 0.9});
    data.samples = std::vector<FaceTrackSample>{{0, faces}, {1000, faces}, {end, faces}};
    fs::create_directories(root_ / "cache");
    // The file name is built from the asset, the start and the end, so end must equal the one
    // given to show(). The stream is a temporary: it is closed at the end of this statement, so
    // the file is complete before a section can look for it.
    std::ofstream(root_ / "cache" / faceCacheFileName("wide", 0, end)) << data.toJson().dump();
  }

  // Analysis jobs are looked up by the reel's id, not by the project's or the segment's.
  std::vector<Job> jobs() { return container_->read(jobQueueProvider)->jobsOf("r1"); }
  // Polls the current section_, so it may only be called between show() and hide().
  bool waitForStatus(BeautyStatus status) {
    return testing::waitUntil([&] { return section_->status() == status; }, 20000);
  }

  AppLocalizations previous_;
  testing::GtkReady gtk_;
  testing::TestDatabase db_;
  fs::path root_ = db_.dir / "project";
  // Keeps the fake tracker running until its job is cancelled, which gives the tests a steady
  // analysing state to look at. It is declared before container_ so that the variable is set
  // before a job can start.
  testing::ScopedEnv hang_{"TANDREL_FAKE_FACETRACK", R"({"hang": true})"};
  // Two providers are replaced: the repository works on the test database, and the tracker tool
  // resolves to the fixture executable. The job queue is the container's default one.
  std::optional<Container> container_{
      std::in_place,
      std::vector<ProviderOverride>{
          projectRepositoryProvider.overrideWithValue(std::make_shared<ProjectRepository>(db_.db)),
          faceTrackerToolProvider.overrideWithValue(FaceTrackerTool(
              testing::locatorWith(
                  {{Tool::facetrack, testing::fixturePath("bin/facetrack").string()}}),
              ProcessRunner()))}};
  std::unique_ptr<TimelineController> controller_;
  testing::TestWindow window_;
  // Not an owner: the window holds the managed widget until hide() deletes it.
  BeautySection* section_ = nullptr;
};

TEST_F(BeautySectionTest, OffShowsTheSlidersAndTheHintOnly) {
  BeautySection& section = show(0);
  EXPECT_EQ(section.smoothSlider().model().formatValue(42.4), "42");
  EXPECT_EQ(section.smoothSlider().model().config().max, 100);
  EXPECT_EQ(section.smoothSlider().model().config().divisions, 100);
  EXPECT_TRUE(section.smoothSlider().is_visible());
  EXPECT_TRUE(section.brightenSlider().is_visible());
  EXPECT_TRUE(section.shineSlider().is_visible());
  EXPECT_TRUE(section.hint().is_visible());
  EXPECT_EQ(section.hint().get_text(),
            "Only inside the faces found by face tracking (up to 3 faces). Face reshaping is not "
            "available yet.");
  // The loop runs first, so that a status set late by a lookup still in progress would be caught
  // by the checks below.
  testing::settle();
  EXPECT_EQ(section.status(), BeautyStatus::none);
  EXPECT_FALSE(section.statusRow().is_visible());
  hide();
}

// Analysing wins at any smooth level. The "not analysed" and "no faces" notes need the effect to
// be on: the same empty track gives noFaces at 30 and none at 0.
TEST_F(BeautySectionTest, TheStatusRowShowsTheFirstThatApplies) {
  struct Case {
    const char* name;
    int smooth;
    std::optional<int> cachedFaces;  // none: never analysed
    bool analysing;
    BeautyStatus status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"off, analysing", 0, std::nullopt, true, BeautyStatus::analysing, "Face analysis 1/1…"},
      {"on, never analysed", 30, std::nullopt, false, BeautyStatus::notAnalysed,
       "Faces in this clip are not analysed yet. The effect shows after the analysis (rendering "
       "also analyses automatically)."},
      {"on, analysing beats not analysed", 30, std::nullopt, true, BeautyStatus::analysing,
       "Face analysis 1/1…"},
      {"on, no faces found", 30, 0, false, BeautyStatus::noFaces,
       "No faces detected in this clip."},
      {"on, faces found", 30, 1, false, BeautyStatus::none, ""},
      {"off, no faces found", 0, 0, false, BeautyStatus::none, ""},
  };
  // Each case on a span of its own: its ellipses are new.
  int64_t end = 2000;
  // end is raised before use, so the six cases run on 2001 to 2006. A track cached for one case,
  // such as 2004 for "no faces found", has a name that no other case looks up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++end;
    if (c.cachedFaces) cacheFaces(*c.cachedFaces, end);
    BeautySection& section = show(c.smooth, end);
    std::optional<EnqueuedJob> job;
    if (c.analysing) {
      // The job is queued from a composition of its own with smooth 10, while the controller keeps
      // c.smooth. That is how "off, analysing" gets a running job although its own segment has the
      // effect off.
      SegmentSettings on;
      on.beauty.smooth = 10;
      job = container_->read(faceAnalysisServiceProvider)
                ->enqueueAnalysis(controller_->reel(),
                                  ReelComposition().withSegmentSettings("s0", on));
    }
    // The lambda after << is evaluated only if the assertion fails; it then lists the reel's jobs
    // with their errors.
    ASSERT_TRUE(waitForStatus(c.status)) << [&] {
      std::string text;
      for (const Job& j : jobs()) {
        text += j.id + " " + j.title + " " + std::to_string(int(j.status)) + " " +
                j.error.value_or("") + "\n";
      }
      return text + "status " + std::to_string(int(section.status()));
    }();
    // The status alone does not prove that the count 1/1 has reached the label, so the text is
    // waited for separately.
    if (c.analysing) {
      ASSERT_TRUE(testing::waitUntil(
          [&] { return section.statusText().get_text() == std::string(c.text); }, 20000));
    }
    // Checking again after the loop has settled shows that the status stays and was not just
    // passed through.
    testing::settle();
    EXPECT_EQ(section.status(), c.status);
    EXPECT_EQ(section.statusRow().is_visible(), c.status != BeautyStatus::none);
    EXPECT_EQ(section.progressBar().is_visible(), c.status == BeautyStatus::analysing);
    EXPECT_EQ(section.analyseButton().is_visible(), c.status == BeautyStatus::notAnalysed);
    if (c.status != BeautyStatus::none) {
      EXPECT_EQ(section.statusText().get_text(), c.text);
    }
    if (job) {
      // The fake never ends by itself. Once cancelled, the row falls back to what applies without
      // a job: notAnalysed at smooth 30, none at smooth 0.
      container_->read(jobQueueProvider)->cancel(job->id);
      ASSERT_TRUE(waitForStatus(c.status == BeautyStatus::analysing && c.smooth > 0
                                    ? BeautyStatus::notAnalysed
                                    : BeautyStatus::none));
    }
    hide();
  }
}

TEST_F(BeautySectionTest, SwitchingOnAnalysesOnceAndOneDragIsOneUndoStep) {
  BeautySection& section = show(0);
  // One drag from 0 over 12.4 to 30 is one undo step; the sliders follow
  // the undo in place.
  for (double v : {12.4, 20.0, 30.0}) section.smoothSlider().model().commitValue(v);
  EXPECT_EQ(controller_->composition().segmentSettings("s0").beauty.smooth, 30);
  // Three commits, one undo: the settings are back at their defaults and nothing is left to undo,
  // so 12.4 and 20 left no steps of their own.
  controller_->undo();
  EXPECT_EQ(controller_->composition().segmentSettings("s0").beauty, BeautySettings{});
  EXPECT_FALSE(controller_->canUndo());
  EXPECT_EQ(section.smoothSlider().model().config().value, 0);

  // Switching on started the analysis of the never-analysed segment.
  ASSERT_TRUE(testing::waitUntil([&] { return jobs().size() == 1; }, 20000));
  // The undo back to 0 did not withdraw the job, and the row reports it although the effect is off
  // again.
  ASSERT_TRUE(waitForStatus(BeautyStatus::analysing));
  EXPECT_EQ(jobs()[0].kind, JobKind::analyze);
  EXPECT_EQ(jobs()[0].title, "Face analysis: Trip");

  // Switching on again while it runs, and a second drag: no other job.
  for (double v : {30.0, 50.0}) section.smoothSlider().model().commitValue(v);
  EXPECT_EQ(controller_->composition().segmentSettings("s0").beauty.smooth, 50);
  // Gives a wrongly queued second job the chance to appear before the count is taken.
  testing::settle();
  EXPECT_EQ(jobs().size(), 1U);
  container_->read(jobQueueProvider)->cancel(jobs()[0].id);
  hide();
}

TEST_F(BeautySectionTest, TheButtonQueuesTheAnalysisAndTheBarOutlivesALanguageChange) {
  BeautySection& english = show(30);
  // Opening a segment whose effect is already on does not queue anything; the section waits for
  // the button.
  ASSERT_TRUE(waitForStatus(BeautyStatus::notAnalysed));
  EXPECT_EQ(english.analyseButton().get_label(), "Face analysis");
  // Keyboard focus needs an active window, so it is presented before the button grabs the focus.
  window_.window().present();
  english.analyseButton().grab_focus();
  ASSERT_TRUE(english.analyseButton().is_focus());
  testing::tapKey(window_.window(), GDK_KEY_Return);
  ASSERT_TRUE(testing::waitUntil([&] { return jobs().size() == 1; }, 20000));
  ASSERT_TRUE(waitForStatus(BeautyStatus::analysing));
  hide();

  // The window is built again in Arabic: the running job, titled in
  // English, is still the reel's analysis.
  setCurrentTexts(AppLocalizations::forLocale("ar"));
  // A new controller and section, but the same reel id and the same span 0 to 2000, so the job
  // found must be the one queued before hide().
  BeautySection& arabic = show(30);
  testing::settle();
  EXPECT_EQ(arabic.status(), BeautyStatus::analysing);
  EXPECT_TRUE(arabic.progressBar().is_visible());
  EXPECT_FALSE(arabic.analyseButton().is_visible());
  container_->read(jobQueueProvider)->cancel(jobs()[0].id);
  hide();
}

TEST_F(BeautySectionTest, ArrowKeysMoveASliderByWholeSteps) {
  // With a track cached for this exact span, raising brighten above 0 finds its faces already
  // analysed.
  cacheFaces(1, 2100);
  BeautySection& section = show(0, 2100);
  window_.window().present();
  CompactSlider& slider = section.brightenSlider().slider();
  slider.grab_focus();
  ASSERT_TRUE(slider.is_focus());
  const auto brighten = [&] {
    // Read from the controller, not from the slider, so the test covers the path from the key to
    // the stored setting: 0, two steps right to 2, one step left to 1.
    return controller_->composition().segmentSettings("s0").beauty.brighten;
  };
  testing::tapKey(window_.window(), GDK_KEY_Right);
  testing::tapKey(window_.window(), GDK_KEY_Right);
  EXPECT_TRUE(testing::waitUntil([&] { return brighten() == 2; }));
  testing::tapKey(window_.window(), GDK_KEY_Left);
  EXPECT_TRUE(testing::waitUntil([&] { return brighten() == 1; }));
  hide();
}

}  // namespace
}  // namespace tandrel
