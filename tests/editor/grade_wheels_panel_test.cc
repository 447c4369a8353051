/*
 * Checks the colour grading tab against a real TimelineController, so that edits travel the whole
 * way from widget to stored composition and back to the rows. open() puts the tab in a window over
 * a one-clip reel, a test then works a widget or commits a composition, and stored() reads what
 * the controller kept. The checks cover the header-only state while a grade graph is present, what
 * a reset leaves alone, and how commit keys and a hand-driven clock decide which edits share one
 * undo step. open() must come first in each test, since the controller and the panel exist only
 * after it.
 */
#include "editor/ui/color/grade_wheels_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/ui/color_wheel_control.h"
#include "color/ui/curve_editor.h"
#include "color_test_support.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/value_entry.h"
#include "core/ffmpeg_service.h"
#include "core/method_channel.h"
#include "editor/ui/color/scope_view.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The tab over a reel of one clip, on a real controller with a manual clock.
class GradeWheelsPanelTest : public ::testing::Test {
 protected:
  // GTK has to be set up before a widget is made, and the texts are fixed to English before a
  // panel reads them. The clip file is made inside dir_, which is declared first and so is
  // destroyed last.
  GradeWheelsPanelTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    clip_ = testing::makeLandscapeClip(dir_);
  }
  ~GradeWheelsPanelTest() override { window_.reset(); }

  GradeWheelsPanel& open(ReelComposition composition) {
    // The window owns the managed panel, so dropping it first destroys the old panel while the
    // controller and messenger it uses still exist. The destructor resets the window early for the
    // same reason.
    window_.reset();
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 1000, SegmentType::clip, "a1")}),
                       std::move(composition)},
        clock_);
    PhotoMatchServices services;
    services.frames = {testing::assetLookup({{"a1", testing::assetAt("a1", clip_)}}),
                       std::make_shared<FfmpegService>(testing::locatorWith())};
    services.messenger = &messenger_;
    services.projectFolder = [] { return std::optional<std::string>(); };
    services.nowMs = [] { return int64_t{1700000000000}; };
    // The counter goes up each time the tab asks to open the colour view. The project folder
    // callback answers with no folder, and the time is a constant, so no result depends on when
    // the test runs.
    panel_ = Gtk::make_managed<GradeWheelsPanel>(
        controller_, 0, [this] { ++opened_; }, std::move(services));
    window_.emplace(420, 700);
    window_->show(*panel_);
    return *panel_;
  }
  const ColorAdjustments& stored() const { return controller_->composition().colorAdjustments; }

  testing::TempDir dir_;
  std::filesystem::path clip_;
  Messenger messenger_;
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  GradeWheelsPanel* panel_ = nullptr;
  int opened_ = 0;
};

TEST_F(GradeWheelsPanelTest, ATimelineGraphLeavesOnlyTheHeaderUntilItGoes) {
  ReelComposition graded;
  // A graph without a single node is enough to hide the tab's body: its presence counts, not its
  // content. resetButton() is then null, while the button in the header still works.
  graded.gradeGraph = GradeGraph{};
  auto& panel = open(graded);
  EXPECT_EQ(panel.resetButton(), nullptr);
  EXPECT_TRUE(testing::findWidgets<CurveEditor>(panel).empty());
  EXPECT_TRUE(testing::findWidgets<PhotoMatchPanel>(panel).empty());
  panel.openColourButton().clicked();
  EXPECT_EQ(opened_, 1);

  // The graph removed: the full tab is built.
  ReelComposition plain = controller_->composition();
  plain.gradeGraph.reset();
  controller_->commit(plain);
  testing::settle();
  ASSERT_NE(panel.resetButton(), nullptr);
  EXPECT_EQ(testing::findWidgets<CurveEditor>(panel).size(), 1U);
  EXPECT_EQ(testing::findWidgets<PhotoMatchPanel>(panel).size(), 1U);
  EXPECT_EQ(panel.scopeView()->mode(), ScopeView::Mode::histogram);
}

TEST_F(GradeWheelsPanelTest, ResetIsDisabledWhileNeutralAndKeepsTheMatch) {
  ReelComposition composition;
  PhotoMatch match;
  match.photo = "ref.png";
  match.strength = 0.7;
  composition.colorAdjustments.match = match;
  auto& panel = open(composition);
  EXPECT_FALSE(panel.resetButton()->get_sensitive());

  ColorAdjustments graded = stored();
  graded.gain = {0.2, 0.1, 0.05};
  graded.hsl = HslShifts{{{HueRange::blue, HslShift{5, 0, 0}}}};
  // Commits a gain and a blue shift together, so the reset below has two kinds of correction to
  // clear. The photo match is not a correction: with it alone the button was disabled, and after
  // the reset it is still stored.
  commitLegacyAdjustments(*controller_, graded, "gain");
  testing::settle();
  EXPECT_TRUE(panel.resetButton()->get_sensitive());
  EXPECT_EQ(panel.wheel(2)->value(), (ColorTriple{0.2, 0.1, 0.05}));

  panel.resetButton()->clicked();
  testing::settle();
  EXPECT_TRUE(stored().hasNeutralCorrections());
  ASSERT_TRUE(stored().match.has_value());
  EXPECT_EQ(stored().match->photo, "ref.png");
  EXPECT_FALSE(panel.resetButton()->get_sensitive());
}

TEST_F(GradeWheelsPanelTest, SlidersAndCurvesCommitUnderTheirKeysAndRowsStay) {
  auto& panel = open({});
  const auto before = testing::allWidgets(panel);
  const std::size_t steps = controller_->undoCount();

  // Orange saturation, twice within 800 ms: one undo step.
  panel.hueChips()->chipOf(HueRange::orange)->clicked();
  testing::settle();
  EXPECT_EQ(panel.hueRange(), HueRange::orange);
  // Emits the signal GtkRange sends when a user moves the slider; setting the value from code
  // would not send it. The signal returns a gboolean, so the emission needs a place to put the
  // result.
  const auto slide = [&](double v) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(panel.hslSlider(1)->slider().gobj(), "change-value", GTK_SCROLL_JUMP, v,
                          &handled);
  };
  slide(0.25);
  clock_->advance(300);
  slide(0.5);
  testing::settle();
  ASSERT_NE(stored().hsl.find(HueRange::orange), nullptr);
  EXPECT_DOUBLE_EQ(stored().hsl.find(HueRange::orange)->saturation, 0.5);
  // The count was taken before the chip was clicked, so one step in all also shows that choosing a
  // hue range commits nothing.
  EXPECT_EQ(controller_->undoCount(), steps + 1);
  // Its key is grade-hsl-orange-s: another edit under that key joins the step.
  const auto joinsUnder = [&](const std::string& key) {
    ReelComposition next = controller_->composition();
    // Changes a field that has nothing to do with the key, so that only the key and the 100 ms gap
    // can make the commit join. An unchanged undo count means it was merged into the last step.
    next.colorAdjustments.gain.z += 0.01;
    const std::size_t before = controller_->undoCount();
    clock_->advance(100);
    controller_->commit(next, key);
    return controller_->undoCount() == before;
  };
  EXPECT_TRUE(joinsUnder("grade-hsl-orange-s"));

  // The master curve, by a press in the editor's middle.
  CurveEditor& curve = *panel.curveEditor();
  // The square's position and side are known only once the widget has its size. The press lands
  // halfway across and a quarter down, off the diagonal, and adds one knot between the two end
  // knots: three in all.
  ASSERT_TRUE(testing::waitUntilPlaced(curve));
  const double side = curve.side();
  testing::PointerEvents(curve).click(curve.squareLeft() + side / 2, curve.squareTop() + side / 4,
                                      5000);
  testing::settle();
  const auto* master = stored().curves.find(CurveChannel::master);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->size(), 3U);
  EXPECT_EQ(controller_->undoCount(), steps + 2);
  EXPECT_TRUE(joinsUnder("grade-curve-master"));
  // The commit inside joinsUnder may have replaced the composition this pointer led into, so it is
  // looked up again before use.
  master = stored().curves.find(CurveChannel::master);

  // Every row is the same widget, showing the new values.
  EXPECT_EQ(testing::allWidgets(panel), before);
  EXPECT_DOUBLE_EQ(panel.hslSlider(1)->model().config().value, 0.5);
  EXPECT_EQ(panel.hslSlider(1)->numberBox().get_text(), "0.50");
  EXPECT_EQ(curve.knots(), *master);

  // Other channels start empty and draw in their own colour; the channel
  // lives in the panel.
  panel.channelChoice()->segmentOf(CurveChannel::red)->clicked();
  testing::settle();
  EXPECT_EQ(panel.channel(), CurveChannel::red);
  EXPECT_EQ(curve.knots().size(), 2U);
}

}  // namespace
}  // namespace tandrel
