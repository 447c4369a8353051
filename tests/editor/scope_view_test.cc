#include "editor/ui/color/scope_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "color/graded_frame.h"
#include "color/scope_data.h"
#include "color_test_support.h"
#include "controls/ui/segmented_choice.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace scope_view_test {

namespace fs = std::filesystem;

// A scope over a one-clip reel (the clip from 0 ms of a one-second
// testsrc2 file) on a manual clock, in a test window.
class ScopeViewTest : public ::testing::Test {
 protected:
  ScopeViewTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    clip_ = testing::makeLandscapeClip(dir_);
  }
  ~ScopeViewTest() override { window_.reset(); }

  ScopeView& open(std::shared_ptr<const FfmpegService> ffmpeg, bool withAsset = true) {
    window_.reset();
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 1000, SegmentType::clip, "a1")}),
                       ReelComposition{}},
        std::make_shared<testing::ManualClock>());
    std::map<std::string, MediaAsset> assets;
    if (withAsset) assets["a1"] = testing::assetAt("a1", clip_);
    view_ = Gtk::make_managed<ScopeView>(
        controller_, ColorFrameServices{testing::assetLookup(assets), std::move(ffmpeg)}, 0,
        clock_);
    window_.emplace(360, 300);
    window_->show(*view_);
    return *view_;
  }
  std::shared_ptr<const FfmpegService> counting(const std::string& before = "") {
    return testing::countingFfmpeg(dir_, runs_, before);
  }
  int grabs() const { return testing::lineCount(runs_); }
  // Fires the refresh timer and waits for the scope to change.
  bool refreshed(const std::shared_ptr<const ScopeData>& old) {
    clock_->advance(350);
    return runMainLoopUntil([&] { return view_->data() && view_->data() != old; }, 30000);
  }
  // The legacy scope of the clip's frame at a source time, made directly.
  ScopeData expectedAt(int64_t sourceMs) {
    LegacyAnalysisRequest request;
    const RgbFrame frame =
        FfmpegService(testing::locatorWith()).grabRgbFrame(clip_.string(), sourceMs);
    request.pixels = frame.bytes;
    request.width = frame.width;
    return analyzeLegacyGradedFrame(request);
  }

  testing::TempDir dir_;
  fs::path clip_;
  fs::path runs_ = dir_ / "runs";
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  ScopeView* view_ = nullptr;
};

TEST_F(ScopeViewTest, RefreshesOnceAfterTheLastChange) {
  auto& view = open(counting());
  EXPECT_EQ(view.shownText(), currentTexts().scopePlaceholder());
  ASSERT_TRUE(refreshed(nullptr));  // the first show schedules one refresh
  EXPECT_EQ(grabs(), 1);
  EXPECT_EQ(*view.data(), expectedAt(0));
  EXPECT_EQ(view.shownText(), std::nullopt);

  // Five moves within 300 ms: one refresh, 350 ms after the last.
  const auto first = view.data();
  for (int64_t t : {200, 300, 400, 500, 600}) {
    view.setPlayhead(t);
    clock_->advance(60);
  }
  clock_->advance(349 - 60);
  EXPECT_TRUE(view.refreshPending());
  testing::pumpFor(50);
  EXPECT_EQ(grabs(), 1);
  ASSERT_TRUE(refreshed(first));
  EXPECT_EQ(grabs(), 2);
  EXPECT_EQ(*view.data(), expectedAt(600));

  // A grade change re-analyses the cached frame without grabbing.
  const auto graded = view.data();
  ReelComposition lifted = controller_->composition();
  lifted.colorAdjustments.lift = {0, 0, 0.3};
  controller_->commit(lifted);
  ASSERT_TRUE(refreshed(graded));
  EXPECT_EQ(grabs(), 2);
  EXPECT_NE(*view.data(), *graded);

  // A mode switch only repaints.
  const auto shown = view.data();
  view.chooser().segmentOf(ScopeView::Mode::vectorscope)->clicked();
  EXPECT_EQ(view.mode(), ScopeView::Mode::vectorscope);
  EXPECT_EQ(view.painter().kind, 2);
  EXPECT_FALSE(view.refreshPending());
  EXPECT_EQ(view.data(), shown);
  EXPECT_EQ(grabs(), 2);
}

TEST_F(ScopeViewTest, MessagesShowOnlyWhileThereIsNoData) {
  auto& view = open(counting(), false);
  clock_->advance(350);
  EXPECT_EQ(view.message(), currentTexts().scopeNoMedia());
  EXPECT_EQ(view.shownText(), currentTexts().scopeNoMedia());
  EXPECT_EQ(grabs(), 0);

  // A failed grab after data: the message is kept but not shown, the data
  // stays, and the next refresh grabs again.
  auto& withData = open(counting("case \"$*\" in *\"-ss 0.500 \"*) exit 1;; esac"));
  ASSERT_TRUE(refreshed(nullptr));
  const auto data = withData.data();
  withData.setPlayhead(500);
  clock_->advance(350);
  ASSERT_TRUE(runMainLoopUntil([&] { return withData.message().has_value(); }, 30000));
  EXPECT_EQ(withData.data(), data);
  EXPECT_EQ(withData.shownText(), std::nullopt);
  EXPECT_EQ(withData.message()->rfind(currentTexts().scopeFailed(""), 0), 0U);
  controller_->commit(controller_->composition());
  clock_->advance(350);
  ASSERT_TRUE(runMainLoopUntil([&] { return grabs() == 3; }, 30000));
}

TEST_F(ScopeViewTest, AStaleResultIsDropped) {
  // The grab at 500 ms takes a while and ends after a later refresh.
  const auto slowDone = dir_ / "slow.done";
  auto& view = open(counting("case \"$*\" in *\"-ss 0.500 \"*) sleep 1.5; touch '" +
                             slowDone.string() + "';; esac"));
  view.setPlayhead(500);
  clock_->advance(350);
  ASSERT_TRUE(runMainLoopUntil([&] { return grabs() == 1; }, 30000));
  view.setPlayhead(100);
  ASSERT_TRUE(refreshed(nullptr));
  const auto fresh = view.data();
  EXPECT_EQ(*fresh, expectedAt(100));
  ASSERT_TRUE(runMainLoopUntil([&] { return fs::exists(slowDone); }, 30000));
  testing::pumpFor(500);
  EXPECT_EQ(view.data(), fresh);
}

TEST_F(ScopeViewTest, GoingAwayCancelsThePendingRefresh) {
  auto& view = open(counting());
  view.setPlayhead(300);
  EXPECT_EQ(clock_->pendingTimers(), 1U);
  window_.reset();
  EXPECT_EQ(clock_->pendingTimers(), 0U);
  // Every control is a Tab stop.
  auto& again = open(counting());
  EXPECT_TRUE(testing::reaches(testing::tabStops(window_->window(), 4),
                               *again.chooser().segmentOf(ScopeView::Mode::waveform)));
}

}  // namespace scope_view_test
}  // namespace tandrel
