// Tracking a node's mask window to a face with the real face tracker of the
// bundle, on the generated crossing clip (1920x1080, a 0.17-tall face moving
// right at 150 px/s for 4 s, then 1 s without a face), over a real database,
// timeline controller and node panel.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/mask_edits.h"
#include "color_test_support.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/message_bar.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "editor/color/mask_tracking.h"
#include "editor/ui/color/color_node_panel.h"
#include "editor/ui/color/grade_node_inspector.h"
#include "editor_screen_fixture.h"
#include "fx/face_reframe_service.h"
#include "fx/face_tracker_tool.h"
#include "l10n/current_texts.h"
#include "support/face_clips.h"
#include "support/grade_fixtures.h"
#include "support/ui/widgets.h"
#include "timeline/color_studio_controller.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::gradeNode;

constexpr int kTrackWaitMs = 180000;

bool trackingShown(Gtk::Widget& widget) {
  return widget.get_mapped() && widget.get_allocated_width() > 1;
}

class MaskTrackingTest : public testing::EditorScreenFixture {
 protected:
  MaskTrackingTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    fs::create_directories(dir_ / "faces");
    clip_ = testing::makeFaceClip("crossing", dir_ / "faces");
    MediaAsset asset = testing::sampleAsset("face", "p1");
    asset.localPath = clip_.file.string();
    asset.width = 1920;
    asset.height = 1080;
    asset.durationMs = 10000;
    MediaAsset missing = asset;
    missing.id = "gone";
    missing.localPath = (dir_ / "gone.mp4").string();
    db_->run([&](DbSession& s) {
      s.insert(asset);
      s.insert(missing);
    });
  }
  ~MaskTrackingTest() override {
    window_.reset();
    studio_.reset();
  }

  // A reel of a one-second clip s0 (5-6 s of the source) and s1 over the
  // source span, so s1 starts at 1000 ms; n1 of s1 carries the mask.
  void openReel(ReelAspect aspect, ReframeMode mode, int64_t start, int64_t end,
                std::optional<NodeMask> mask = std::nullopt,
                std::optional<ReframeSettings> reframe = std::nullopt,
                const std::string& asset = "face") {
    window_.reset();
    studio_.reset();
    Reel reel = testing::reelOf({testing::seg("s0", 5000, 6000, SegmentType::clip, asset),
                                 testing::seg("s1", start, end, SegmentType::clip, asset)});
    reel.aspectRatio = aspect;
    reel.reframe = mode;
    GradeNode n1 = gradeNode("n1", testing::brighterPrimary());
    n1.mask = std::move(mask);
    const ReelComposition composition = testing::withSettings({}, "s1", [&](SegmentSettings& s) {
      s.gradeGraph = GradeGraph{{n1}};
      s.reframe = reframe;
    });
    controller_ = std::make_shared<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, composition}, clock_);
    studio_ = std::make_unique<ColorStudioController>(*controller_);

    GradeNodeInspectorServices services;
    services.projects = projects_;
    services.faces = std::make_shared<FaceReframeService>(
        projects_,
        FaceTrackerTool(testing::locatorWith({{Tool::facetrack, std::string(TANDREL_BUNDLE_DIR) +
                                                                    "/bin/facetrack"}}),
                        ProcessRunner()),
        container().read(jobQueueProvider));
    panel_ = Gtk::make_managed<ColorNodePanel>(container(), *studio_, 1500, services);
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*panel_);
    window_.emplace(460, 1400);
    window_->show(*host_);
    ASSERT_TRUE(runMainLoopUntil([&] { return trackingShown(*panel_); }, 20000));
    studio_->selectNode("n1");
    ASSERT_NE(panel_->inspector(), nullptr);
    ASSERT_TRUE(runMainLoopUntil([&] { return trackingShown(*panel_->inspector()); }, 20000));
  }
  GradeNodeInspector& inspector() { return *panel_->inspector(); }
  std::optional<GradeNode> storedN1() const {
    const auto& graph = controller_->composition().segmentSettings("s1").gradeGraph;
    if (!graph) return std::nullopt;
    for (const GradeNode& node : graph->nodes) {
      if (node.id == "n1") return node;
    }
    return std::nullopt;
  }
  // Clicks the track button (the mask needs a window for it to show) and
  // waits until the run has started.
  void startTracking() {
    inspector().trackMaskToFace();
    ASSERT_TRUE(runMainLoopUntil([&] { return inspector().busy(); }, 20000));
    EXPECT_FALSE(inspector().trackButton()->get_sensitive());
  }
  void waitUntilIdle() {
    ASSERT_TRUE(runMainLoopUntil([&] { return !inspector().busy(); }, kTrackWaitMs));
    testing::settle();
  }
  // The true face's centre at t ms, as a fraction of the source width.
  double trueCentreX(int64_t ms) const {
    const auto truth = clip_.truthAt(double(ms) / 1000);
    if (truth.faces.empty()) return NAN;
    return (truth.faces[0].x + truth.faces[0].w / 2) / clip_.width;
  }
  fs::path cacheFile(int64_t start, int64_t end) const {
    return dir_ / "proj" / "cache" /
           ("face_face_v1_" + std::to_string(start) + "_" + std::to_string(end) + ".json");
  }

  testing::FaceClip clip_;
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_);
  std::shared_ptr<TimelineController> controller_;
  std::unique_ptr<ColorStudioController> studio_;
  ColorNodePanel* panel_ = nullptr;
  MessageBarHost* host_ = nullptr;
  std::optional<testing::TestWindow> window_;
};

TEST_F(MaskTrackingTest, KeysFollowTheFaceThroughEachSamplesOwnReframe) {
  // A tall reel showing the whole width: a keyframe per sample on the face.
  NodeMask rect;
  rect.window = PowerWindow{.shape = MaskShape::rect,
                            .x = 0.5,
                            .y = 0.5,
                            .w = 0.6,
                            .h = 0.6,
                            .angle = 20,
                            .feather = 0.3,
                            .inverted = false};
  rect.keyframes = {{0, 0.1, 0.1, 0.1, 0.1}};
  openReel(ReelAspect::portrait9x16, ReframeMode::fitBlack, 0, 4000, rect);
  ASSERT_TRUE(inspector().trackButton()->is_visible());
  startTracking();
  // An edit made while the tracker runs.
  testing::moveCompactSlider(inspector().slider("opacity")->slider(), 0.5);
  waitUntilIdle();
  EXPECT_TRUE(inspector().trackButton()->get_sensitive());
  std::optional<GradeNode> node = storedN1();
  ASSERT_TRUE(node && node->mask);
  EXPECT_EQ(node->opacity, 0.5) << "the edit made meanwhile survives";
  EXPECT_EQ(node->mask->window, rect.window) << "shape, angle and feather stay";
  const auto& keys = node->mask->keyframes;
  ASSERT_GE(keys.size(), 12U);
  ASSERT_LE(keys.size(), 13U);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].t);
    // 3 samples a second from the span's start; s1 starts at 1000 ms and
    // plays from the source's 0 ms, so the local time is the source time.
    EXPECT_NEAR(double(keys[i].t), double(i) * 1000 / 3, 1.0);
    if (i > 0) {
      EXPECT_GT(keys[i].x, keys[i - 1].x);
    }
    if (clip_.truthAt(double(keys[i].t) / 1000).settled) {
      EXPECT_NEAR(keys[i].x, trueCentreX(keys[i].t), 0.02);
    }
  }
  EXPECT_TRUE(fs::exists(cacheFile(0, 4000)));

  // A square reel whose crop pans with the face (the crop is 0.5625 of the
  // source wide): every key stays near the middle. A mapping taken once for
  // the whole span would leave the face at both ends.
  ReframeSettings pan;
  pan.mode = ReframeMode::manual;
  std::vector<CropKeyframe> panKeys;
  const double cropWidth = 1080.0 / 1920.0;
  for (int64_t t = 0; t <= 4000; t += 250) {
    const double centre = trueCentreX(std::min<int64_t>(t, 3999));
    panKeys.push_back({t, std::clamp((centre - cropWidth / 2) / (1 - cropWidth), 0.0, 1.0)});
  }
  pan.keyframes = std::move(panKeys);
  openReel(ReelAspect::square1x1, ReframeMode::manual, 0, 4000, std::nullopt, pan);
  // Without a window the track button is not shown; the run itself needs
  // none and brings the tracking window.
  startTracking();
  waitUntilIdle();
  node = storedN1();
  ASSERT_TRUE(node && node->mask);
  EXPECT_EQ(node->mask->window, trackingDefaultWindow());
  ASSERT_GE(node->mask->keyframes.size(), 12U);
  for (const WindowKeyframe& key : node->mask->keyframes) {
    EXPECT_NEAR(key.x, 0.5, 0.05) << key.t;
  }
}

TEST_F(MaskTrackingTest, NoFaceFailuresAndTracksArrivingLate) {
  // 4-5 s of the source holds no face: a message, nothing stored.
  NodeMask rect;
  rect.window = shapeDefaultWindow(MaskShape::rect);
  openReel(ReelAspect::portrait9x16, ReframeMode::fitBlack, 4200, 4800, rect);
  auto undo = controller_->undoCount();
  startTracking();
  waitUntilIdle();
  EXPECT_EQ(controller_->undoCount(), undo);
  EXPECT_EQ(storedN1()->mask, rect);
  ASSERT_TRUE(host_->shownMessage());
  EXPECT_EQ(host_->shownMessage()->text, currentTexts().noFaceFoundInClip());
  EXPECT_TRUE(host_->shownMessage()->error);
  EXPECT_TRUE(inspector().trackButton()->get_sensitive());

  // A source the tracker cannot read: its error, busy cleared.
  openReel(ReelAspect::portrait9x16, ReframeMode::fitBlack, 0, 1000, rect, std::nullopt, "gone");
  undo = controller_->undoCount();
  startTracking();
  waitUntilIdle();
  EXPECT_EQ(controller_->undoCount(), undo);
  ASSERT_TRUE(host_->shownMessage());
  EXPECT_TRUE(host_->shownMessage()->error);
  EXPECT_TRUE(inspector().trackButton()->get_sensitive());

  // The node is deleted while the tracker runs: it is not made again.
  openReel(ReelAspect::portrait9x16, ReframeMode::fitBlack, 2000, 2700, rect);
  startTracking();
  studio_->setGrade(1500, GradeGraph{{gradeNode("n2", PrimaryGrade{})}});
  undo = controller_->undoCount();
  ASSERT_TRUE(runMainLoopUntil([&] { return fs::exists(cacheFile(2000, 2700)); }, kTrackWaitMs));
  testing::pumpFor(300);
  EXPECT_EQ(controller_->undoCount(), undo);
  EXPECT_FALSE(storedN1());

  // The editor closes while the tracker runs: the track is cached, nothing
  // is committed.
  openReel(ReelAspect::portrait9x16, ReframeMode::fitBlack, 3000, 3700, rect);
  undo = controller_->undoCount();
  startTracking();
  window_.reset();
  studio_->dispose();
  ASSERT_TRUE(runMainLoopUntil([&] { return fs::exists(cacheFile(3000, 3700)); }, kTrackWaitMs));
  testing::pumpFor(300);
  EXPECT_EQ(controller_->undoCount(), undo);
  EXPECT_EQ(storedN1()->mask, rect);
}

TEST(StoreTrackedKeyframes, ReplacesOnlyTheKeysOfANodeThatStillExists) {
  GradeNode n1 = gradeNode("n1", testing::brighterPrimary());
  n1.opacity = 0.7;
  NodeMask mask;
  mask.qualifier = defaultQualifier();
  mask.keyframes = {{5, 0.1, 0.1, 0.1, 0.1}};
  n1.mask = mask;
  const ReelComposition composition =
      testing::withSettings({}, "s1", [&](SegmentSettings& s) { s.gradeGraph = GradeGraph{{n1}}; });
  TimelineController controller(
      std::make_shared<testing::FakeReelStore>(),
      EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 4000, SegmentType::clip, "a")}),
                     composition},
      std::make_shared<testing::ManualClock>());
  const auto placement = firstPlacementOf(controller, "s1");
  ASSERT_TRUE(placement);
  const std::vector<WindowKeyframe> keys = {{0, 0.4, 0.5, 0.2, 0.3}, {333, 0.45, 0.5, 0.2, 0.3}};

  // Another node id: nothing stored, nothing recreated.
  EXPECT_FALSE(storeTrackedKeyframes(controller, {*placement, ColorTarget::clip, "n9"}, keys));
  EXPECT_EQ(controller.undoCount(), 0U);
  // A clip that is gone.
  MaskTrackingRun gone{*placement, ColorTarget::clip, "n1"};
  gone.placement.segment.id = "s9";
  EXPECT_FALSE(storeTrackedKeyframes(controller, gone, keys));
  EXPECT_EQ(controller.undoCount(), 0U);

  ASSERT_TRUE(storeTrackedKeyframes(controller, {*placement, ColorTarget::clip, "n1"}, keys));
  EXPECT_EQ(controller.undoCount(), 1U);
  const GradeNode stored = controller.composition().segmentSettings("s1").gradeGraph->nodes[0];
  EXPECT_EQ(stored.opacity, 0.7);
  EXPECT_EQ(stored.mask->qualifier, defaultQualifier());
  EXPECT_EQ(stored.mask->window, trackingDefaultWindow());
  EXPECT_EQ(stored.mask->keyframes, SharedList<WindowKeyframe>(keys));
}

}  // namespace
}  // namespace tandrel
