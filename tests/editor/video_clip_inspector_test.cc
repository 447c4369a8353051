// The overlay video inspector and its background removal over a real
// controller, a real database and the fake segment helper.
#include "editor/ui/reframe/video_clip_inspector.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "audio_tools_fixture.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/project_folders.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "editor/ui/inspector/keyframe_strip.h"
#include "editor/ui/reframe/background_removal_section.h"
#include "editor/ui/reframe/transform_panel.h"
#include "fx/segmentation_service.h"
#include "fx/segmentation_service_provider.h"
#include "fx/transform_panel_values.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "support/ui/widgets.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// One overlay video "v" (1000..5000 ms, in-point 500, source /src/v.mp4)
// of project "pv", whose folder is temporary, over the fake segment helper
// with a model file, unless a test gives another service.
class VideoClipInspectorTest : public testing::AudioToolsFixture {
 protected:
  VideoClipInspectorTest() {
    Project project = testing::sampleProject("pv");
    project.rootPath = (dir_ / "pv").string();
    db_->run([&](DbSession& s) { s.insert(project); });
    // The model file is empty: its presence is enough to make the engine available here, and one
    // test removes it to take the engine away.
    testing::writeFile(model_, "");
  }
  ~VideoClipInspectorTest() override {
    close();  // the inspector goes before its controller
    if (container_) container().read(jobQueueProvider)->dispose();
  }

  // Taking the scroller out of its parent destroys it and the inspector inside, as both are
  // managed widgets. Pending events are then run while the controller is still alive.
  void close() {
    for (Gtk::Widget* child : context_->get_children()) context_->remove(*child);
    inspector_ = nullptr;
    testing::settle();
  }

  std::shared_ptr<const SegmentationService> service(SegmentEngine engine = SegmentEngine::modnet,
                                                     bool helper = true) const {
    std::map<Tool, std::string> tools;
    if (helper) tools[Tool::segment] = testing::fixturePath("bin/segment").string();
    ToolLocator locator = testing::locatorWith(tools);
    locator.environment[SegmentationService::kModelVariable] = model_.string();
    return std::make_shared<const SegmentationService>(locator, ProcessRunner(), engine);
  }

  // Builds one inspector over a new controller. adjust changes the clip before the controller gets
  // it, so such changes are no undo step. References from an earlier call end here.
  VideoClipInspector& open(const std::function<void(VideoClip&)>& adjust = {},
                           std::shared_ptr<const SegmentationService> segmentation = nullptr) {
    // Overrides count when the container is first made. With a container in place the segmentation
    // argument is ignored, so a test that wants another service must close, reset the container
    // and clear the overrides first.
    if (!container_) {
      extraOverrides_.push_back(
          segmentationServiceProvider.overrideWithValue(segmentation ? segmentation : service()));
    }
    VideoClip clip{.id = "v",
                   .trackId = "v1",
                   .path = "/src/v.mp4",
                   .start = 1000,
                   .duration = 4000,
                   .sourceIn = 500};
    if (adjust) adjust(clip);
    close();
    ReelComposition composition;
    composition.tracks = std::vector<Track>{{.id = "v1", .kind = TrackKind::video}};
    composition.videos = std::vector<VideoClip>{clip};
    Reel reel = testing::reelOf({testing::seg("s1", 0, 8000)});
    reel.projectId = "pv";
    controller_ = std::make_unique<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, composition}, clock_);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_min_content_height(500);
    inspector_ = Gtk::make_managed<VideoClipInspector>(
        InspectorTarget{container(), *controller_, "v", 2000, {}, [this](const std::string& id) {
                          cropEdits_.push_back(id);
                        }});
    scroller->add(*inspector_);
    context_->pack_start(*scroller);
    scroller->show_all();
    testing::settle();
    return *inspector_;
  }

  // Reads the controller at each call, so it gives the state after the latest commit or undo. It
  // needs a video in the composition and must not be called while the clip is deleted.
  VideoClip clip() const { return controller_->composition().videos[0]; }
  BackgroundRemovalSection& background() { return inspector_->backgroundRemoval(); }

  fs::path model_ = dir_ / "modnet.onnx";
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller_;
  VideoClipInspector* inspector_ = nullptr;
  std::vector<std::string> cropEdits_;
};

TEST_F(VideoClipInspectorTest, SpeedKeepsTheSourceSpanAndIsOneStepPerDrag) {
  auto& inspector = open();
  EXPECT_EQ(inspector.speedSlider().numberBox().get_text(), "1.00×");
  // At double speed the 4000 ms of source play in 2000 ms; at 0.5 they take 8000 ms. The source
  // span stays and the duration gives way.
  testing::userSlides(inspector.speedSlider().slider(), 2);
  EXPECT_EQ(clip().duration, 2000);
  EXPECT_EQ(inspector.speedSlider().numberBox().get_text(), "2.00×");
  // A drag goes on: the same key within 800 ms.
  for (double speed : {1.0, 0.5}) {
    clock_->advance(50);
    testing::userSlides(inspector.speedSlider().slider(), speed);
  }
  EXPECT_EQ(clip().duration, 8000);
  EXPECT_EQ(controller_->undoCount(), 1u);
  clock_->advance(900);
  testing::typeAndEnter(window_->window(), inspector.speedSlider().numberBox(), "1.37");
  // 1.37 is not kept: it moves to 1.35, the nearest multiple of 0.05. The 900 ms before it make
  // this a step of its own.
  EXPECT_DOUBLE_EQ(clip().speed, 1.35);
  EXPECT_EQ(inspector.speedSlider().numberBox().get_text(), "1.35×");
  controller_->undo();
  // Undo takes back the typed value and lands on the end of the drag, not on its start.
  EXPECT_DOUBLE_EQ(clip().speed, 0.5);
  EXPECT_EQ(inspector.speedSlider().numberBox().get_text(), "0.50×");
}

TEST_F(VideoClipInspectorTest, SoundRowsOnlyForAClipThatPlaysItsSound) {
  auto& inspector = open();
  EXPECT_TRUE(inspector.volumeSlider().get_visible());
  EXPECT_TRUE(inspector.voiceSection().get_visible());
  for (double v : {1.2, 1.4, 1.6}) {
    testing::userSlides(inspector.volumeSlider().slider(), v);
    clock_->advance(50);
  }
  EXPECT_DOUBLE_EQ(clip().volume, 1.6);
  EXPECT_EQ(inspector.volumeSlider().numberBox().get_text(), "160%");
  EXPECT_EQ(controller_->undoCount(), 1u);

  // Opening again destroys the first inspector, so the checks go on with the new reference.
  auto& silent = open([](VideoClip& c) { c.keepAudio = false; });
  EXPECT_FALSE(silent.volumeSlider().get_visible());
  EXPECT_FALSE(silent.voiceSection().get_visible());
  EXPECT_TRUE(silent.speedSection().get_visible());
}

TEST_F(VideoClipInspectorTest, TheCropSectionFollowsTheCrop) {
  auto& inspector = open([](VideoClip& c) {
    c.reframe = ReframeSettings{};
    // Crop keys count in source time: the in-point 500 plus the 1000 ms from the clip's start to
    // the playhead makes 1500.
    c.reframe->keyframes = std::vector<CropKeyframe>{{.time = 1500, .x = 0.3}};
  });
  ASSERT_TRUE(inspector.cropSection().get_visible());
  ASSERT_NE(inspector.cropStrip(), nullptr);
  // Playhead 2000 is source 1500: on the key.
  EXPECT_TRUE(inspector.cropStrip()->state().atKey);
  inspector.cropStrip()->cropEditorButton().clicked();
  EXPECT_EQ(cropEdits_, std::vector<std::string>{"v"});
  inspector.cropSection().resetButton()->clicked();
  testing::settle();
  // The reset drops the whole crop, not just its keys, and that hides the section. Undo restores
  // the crop, and the same inspector shows it again.
  EXPECT_FALSE(clip().reframe.has_value());
  EXPECT_FALSE(inspector.cropSection().get_visible());
  controller_->undo();
  EXPECT_TRUE(inspector.cropSection().get_visible());
}

TEST_F(VideoClipInspectorTest, BlendAndResetsAreOneStepEachAndADeletedClipShowsNothing) {
  auto& inspector = open([](VideoClip& c) {
    c.x = 0.1;
    c.width = 0.8;
    c.scaleY = 2;
    c.opacity = 0.4;
    c.keyframes = KeyframeList{{.time = 0, .x = 0.2}, {.time = 600, .x = 0.7}};
  });
  TransformPanel& panel = inspector.transformPanel();
  const auto options = overlayBlendOptions();
  // The list entries follow the order of overlayBlendOptions, so the last index must store the
  // last option's mode.
  panel.blendRow().combo().set_active(int(options.size()) - 1);
  testing::settle();
  EXPECT_EQ(clip().blend, options.back().first);
  // The clock stands still in this test, so the counts 1, 2 and 3 show that these edits are kept
  // apart by something other than time.
  EXPECT_EQ(controller_->undoCount(), 1u);
  panel.transformSection().resetButton()->clicked();
  testing::settle();
  EXPECT_EQ((std::vector<double>{clip().x, clip().y, clip().width, clip().scaleY}),
            (std::vector<double>{0.5, 0.5, 0.5, 1}));
  EXPECT_TRUE(clip().keyframes.empty());
  EXPECT_EQ(controller_->undoCount(), 2u);
  panel.blendingSection().resetButton()->clicked();
  testing::settle();
  EXPECT_EQ(clip().opacity, 1);
  EXPECT_EQ(clip().blend, OverlayBlend::normal);
  EXPECT_EQ(controller_->undoCount(), 3u);

  ASSERT_TRUE(inspector.showsItem());
  // Deletes the clip from outside the inspector, which stays alive with nothing to show and finds
  // its clip again after the undo.
  ReelComposition without = controller_->composition();
  without.videos = std::vector<VideoClip>{};
  controller_->commit(without);
  testing::settle();
  EXPECT_FALSE(inspector.showsItem());
  controller_->undo();
  EXPECT_TRUE(inspector.showsItem());
}

TEST_F(VideoClipInspectorTest, AlignTopKeepsAPortraitClipInsideTheCanvas) {
  MediaAsset asset = testing::sampleAsset("phone", "pv");
  asset.width = 1080;
  asset.height = 1920;
  db_->run([&](DbSession& s) { s.insert(asset); });
  auto& inspector = open([](VideoClip& c) {
    c.assetId = "phone";
    c.width = 0.4;
  });
  // The clip's height arrives with its source's row.
  auto& top = inspector.transformPanel().alignButton(int(TransformAlignment::top));
  // The click is repeated until the source's size has arrived, as an alignment made before then
  // could use another height. With a 16:9 source y would be 0.4 * 1080 * 9 / 16 / 1920 / 2, about
  // 0.063, short of the 0.15 waited for.
  ASSERT_TRUE(testing::waitUntil([&] {
    top.clicked();
    testing::settle();
    return clip().y > 0.15;
  }));
  // 0.4 wide at 9:16 on 1080 x 1920 is 0.4 of the height: its top at 0.
  EXPECT_NEAR(clip().y, 0.2, 1e-6);
}

// ---- background removal

TEST_F(VideoClipInspectorTest, WithoutAnEngineTheSwitchGivesTheReason) {
  const std::string modnet = "The MODNet engine isn't available in this build";
  const std::string vision = "Apple Vision is only available on macOS";
  // Removed before the inspector opens, so that it starts without a usable engine. With the
  // automatic choice the reason given is the one for MODNet.
  fs::remove(model_);
  auto& inspector = open({}, service(SegmentEngine::auto_));
  auto& section = inspector.backgroundRemoval();
  EXPECT_FALSE(inspector.backgroundSection().isExpanded());
  EXPECT_FALSE(section.row().value());
  EXPECT_FALSE(section.row().get_sensitive());
  EXPECT_TRUE(section.reason().get_visible());
  EXPECT_EQ(section.reason().get_text(), modnet);
  bool namesModnet = false;
  for (auto* label : testing::findWidgets<Gtk::Label>(section.row()))
    namesModnet |= label->get_text() == "No green screen needed • MODNet";
  EXPECT_TRUE(namesModnet);

  // A clip that has a matte can be switched off; on again gives the reason.
  const BackgroundMatte matte{(dir_ / "m.mkv").string(), 0, 6500};
  // The order matters: the inspector uses the container, so it goes first, and the old override is
  // cleared so that open can put the Vision service into a new container.
  close();
  container_.reset();
  extraOverrides_.clear();
  auto& withMatte =
      open([&](VideoClip& c) { c.backgroundMatte = matte; }, service(SegmentEngine::vision));
  auto& on = withMatte.backgroundRemoval();
  EXPECT_TRUE(on.row().value());
  // Turning the effect off needs no engine, so the switch stays usable. Once the matte is gone
  // there is nothing left to switch off, and the row locks and shows the reason.
  EXPECT_TRUE(on.row().get_sensitive());
  EXPECT_FALSE(on.reason().get_visible());
  on.row().toggle().set_active(false);
  testing::settle();
  EXPECT_FALSE(clip().backgroundMatte.has_value());
  EXPECT_EQ(controller_->undoCount(), 1u);
  EXPECT_TRUE(on.reason().get_visible());
  EXPECT_EQ(on.reason().get_text(), vision);
  EXPECT_FALSE(on.row().get_sensitive());
  // Calls the run directly, past the locked switch. It ends in an error message and leaves the
  // clip and the undo history as they were.
  on.generate();
  ASSERT_TRUE(waitFor([&] { return !message().empty(); }));
  EXPECT_EQ(message(), vision);
  EXPECT_TRUE(messageIsError());
  EXPECT_FALSE(clip().backgroundMatte.has_value());
  EXPECT_EQ(controller_->undoCount(), 1u);
}

TEST_F(VideoClipInspectorTest, TheFakeHelperMakesTheMatteInOneStep) {
  auto& section = open().backgroundRemoval();
  ASSERT_TRUE(section.row().get_sensitive());
  section.row().toggle().set_active(true);
  // The run shows as busy at once, before further events are handled, and the locked switch keeps
  // the user from starting a second one.
  EXPECT_TRUE(section.progress().has_value());
  EXPECT_FALSE(section.row().get_sensitive());
  EXPECT_TRUE(section.bar().get_visible());
  ASSERT_TRUE(waitFor([&] { return clip().backgroundMatte.has_value(); }));
  const fs::path cache = ProjectFolders(dir_ / "pv").cache();
  // The clip uses source 500 to 4500. The matte takes 1000 ms more on both sides but does not
  // start before the file: 500 - 1000 becomes 0, and 4500 + 1000 gives 5500. The span and the
  // engine both go into the file's path.
  const BackgroundMatte expected{
      mattePathFor(cache, "/src/v.mp4", {0, 5500}, SegmentEngine::modnet).string(), 0, 5500};
  EXPECT_EQ(*clip().backgroundMatte, expected);
  EXPECT_TRUE(fs::exists(expected.path));
  EXPECT_FALSE(fs::exists(mattePartPath(expected.path)));
  EXPECT_EQ(controller_->undoCount(), 1u);
  ASSERT_TRUE(waitFor([&] { return !section.progress(); }));
  EXPECT_TRUE(section.row().value());
  EXPECT_FALSE(section.bar().get_visible());
  const auto jobs = container().read(jobQueueProvider)->jobsOf("pv");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "Remove background v.mp4");
  EXPECT_EQ(jobs[0].kind, JobKind::analyze);

  // Trimmed past the matte: outdated, and made again for the new span.
  ReelComposition moved = controller_->composition();
  auto videos = moved.videos.toVector();
  // The clip now uses source 3000 to 7000 while the matte ends at 5500. The old matte stays on the
  // clip, marked as outdated, until a new one replaces it.
  videos[0].sourceIn = 3000;
  moved.videos = videos;
  controller_->commit(moved);
  testing::settle();
  EXPECT_TRUE(section.outdated().get_visible());
  ASSERT_TRUE(section.processAgain().get_visible());
  EXPECT_TRUE(section.processAgain().get_sensitive());
  section.processAgain().clicked();
  // Waiting for just a matte would pass at once, as the old one is still stored; it has to cover
  // the clip's span. The new one starts at 3000 - 1000 = 2000.
  ASSERT_TRUE(waitFor([&] { return clip().matteIfCovering().has_value(); }));
  EXPECT_EQ(clip().backgroundMatte->sourceStart, 2000);
  EXPECT_FALSE(section.outdated().get_visible());
}

TEST_F(VideoClipInspectorTest, AFailedOrCancelledRunChangesNothing) {
  const fs::path cache = ProjectFolders(dir_ / "pv").cache();
  const fs::path matte = mattePathFor(cache, "/src/v.mp4", {0, 5500}, SegmentEngine::modnet);
  {
    testing::ScopedEnv fail("TANDREL_FAKE_SEGMENT",
                            R"({"stderr": ["segment: cannot read video: /src/v.mp4"], "exit": 1})");
    auto& section = open().backgroundRemoval();
    section.row().toggle().set_active(true);
    ASSERT_TRUE(waitFor([&] { return !message().empty(); }));
    // The user gets a general message, while the helper's own line from stderr is kept in the
    // job's error.
    EXPECT_EQ(message(), "The mask wasn't created");
    const auto jobs = container().read(jobQueueProvider)->jobsOf("pv");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, JobStatus::failed);
    EXPECT_EQ(jobs[0].error, "Background removal failed: segment: cannot read video: /src/v.mp4");
    EXPECT_FALSE(clip().backgroundMatte.has_value());
    EXPECT_EQ(controller_->undoCount(), 0u);
    // The switch is locked while a run is on, so the first run has to end before the second can be
    // started.
    ASSERT_TRUE(waitFor([&] { return !section.progress(); }));
    EXPECT_FALSE(section.row().value());
  }
  testing::ScopedEnv hang("TANDREL_FAKE_SEGMENT", R"({"hang": true})");
  auto& section = inspector_->backgroundRemoval();
  section.row().toggle().set_active(true);
  auto queue = container().read(jobQueueProvider);
  // The newest job comes first: the first run's job has failed, so a running one at index 0 is the
  // second. Waiting until it runs makes the cancel meet a job in progress and not one still
  // queued.
  ASSERT_TRUE(waitFor([&] {
    const auto jobs = queue->jobsOf("pv");
    return jobs.size() == 2 && jobs[0].status == JobStatus::running;
  }));
  queue->cancel(queue->jobsOf("pv")[0].id);
  ASSERT_TRUE(waitFor([&] { return !section.progress(); }));
  EXPECT_FALSE(clip().backgroundMatte.has_value());
  EXPECT_FALSE(fs::exists(matte));
  EXPECT_FALSE(fs::exists(mattePartPath(matte)));
  EXPECT_EQ(controller_->undoCount(), 0u);
}

// No inspector is opened here, so open adds no override and the provider builds the service from
// the settings.
TEST_F(VideoClipInspectorTest, TheServiceIsMadeAgainOnlyForTheEngineSetting) {
  SettingsNotifier& settings = container().notifier(settingsProvider)->settings();
  // Holding the old service also keeps its address in use, so a new one cannot compare equal by
  // chance.
  const auto first = container().read(segmentationServiceProvider);
  EXPECT_EQ(first->engine(), SegmentEngine::auto_);
  bool written = false;
  // A setting that has nothing to do with the engine. The callback tells when it is written, and
  // the state check below shows that the change arrived before the services are compared.
  settings.setValue("editor_snapping", "false", [&](Result<void>) { written = true; });
  ASSERT_TRUE(waitFor([&] { return written; }));
  testing::settle();
  EXPECT_FALSE(container().notifier(settingsProvider)->state().editorSnapping);
  EXPECT_EQ(container().read(segmentationServiceProvider), first);
  settings.setValue("segment_engine", "vision");
  ASSERT_TRUE(waitFor([&] { return container().read(segmentationServiceProvider) != first; }));
  EXPECT_EQ(container().read(segmentationServiceProvider)->engine(), SegmentEngine::vision);
}

}  // namespace
}  // namespace tandrel
