/*
 * Checks how crop and item keyframes turn into strip and navigator state, and how the widgets
 * built on that state react to clicks. The first tests call the state and toggle functions
 * directly with a playhead; the later ones put real GTK widgets in a test window, click or drag
 * them, and read what their callbacks recorded. Crop keys are held in source time and item keys
 * relative to the item start, yet both fixtures land on timeline 1500, 2000 and 2900, so one set
 * of expectations serves both controls.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "editor/keyframe_controls.h"
#include "editor/ui/inspector/duration_slider_row.h"
#include "editor/ui/inspector/keyframe_navigator.h"
#include "editor/ui/inspector/keyframe_strip.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Moves a slider as a user's drag does (GTK's change-value signal).
void moveSlider(Gtk::Range& range, double value) {
  // Setting the range's value directly would emit value-changed but not change-value, so a handler
  // for user drags would not run. The signal returns a boolean, so the emit call needs the address
  // of `handled` as its last argument.
  gboolean handled = FALSE;
  g_signal_emit_by_name(range.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

// A placement at 1000..3000 on the timeline playing source 5000..7000.
KeyframeStripModel stripModel() {
  // The two mappings must stay inverses of each other: timeline 1500 is source 5500, and source
  // 5500 is timeline 1500 again.
  return {.start = 1000,
          .end = 3000,
          .sourceIn = 5000,
          .sourceOut = 7000,
          .timelineToSource = [](int64_t t) { return t + 4000; },
          .sourceToTimeline = [](int64_t t) { return t - 4000; }};
}

// Crop keys at timeline 1500, 2000 and 2900, and one at source 9000 outside
// the span.
ReframeSettings cropPath() {
  ReframeSettings reframe;
  reframe.mode = ReframeMode::autoFace;
  reframe.keyframes = SharedList<CropKeyframe>{{5500, 0.2}, {6000, 0.6}, {6900, 0.8}, {9000, 0.1}};
  return reframe;
}

// Item keys at 500, 1000 and 1900 after an item start of 1000.
const KeyframeList kItemKeys{{.time = 500}, {.time = 1000}, {.time = 1900}};

TEST(KeyframeControlsState, NeighboursKeysAndRangeAtThePlayhead) {
  // Neighbours and atKey are expected to be the same for both controls; only the range differs.
  // The strip's range is half open, so 3000 is outside it, while the navigator's includes 3000.
  struct Case {
    const char* name;
    int64_t playhead;
    std::optional<int64_t> previous;
    std::optional<int64_t> next;
    bool atKey;
    bool stripInRange;
    bool navigatorInRange;
  };
  // Strip times 1500, 2000, 2900 on 1000..3000; navigator times 1500, 2000,
  // 2900 on 1000..3000.
  const std::vector<Case> cases = {
      {"before the item", 900, std::nullopt, 1500, false, false, false},
      {"30 ms after a key", 2030, 1500, 2900, true, true, true},
      {"41 ms after a key", 2041, 2000, 2900, false, true, true},
      {"exactly at the end", 3000, 2900, std::nullopt, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A playhead close to a key counts as being on it, and that key is then skipped as a
    // neighbour. At 2030 the key at 2000 is the current one, so previous is 1500; at 2041 it is
    // too far away and becomes previous itself.
    const auto strip = KeyframeStripState::of(cropPath(), stripModel(), c.playhead);
    const auto nav = KeyframeNavigatorState::of(kItemKeys, 1000, 3000, c.playhead);
    EXPECT_EQ(strip.previous, c.previous);
    EXPECT_EQ(strip.next, c.next);
    EXPECT_EQ(strip.inRange, c.stripInRange);
    EXPECT_EQ(strip.atKey, c.atKey && c.stripInRange);
    EXPECT_EQ(strip.count, 3u) << "the key outside the span is not counted";
    EXPECT_EQ(nav.previous, c.previous);
    EXPECT_EQ(nav.next, c.next);
    EXPECT_EQ(nav.atKey, c.atKey);
    EXPECT_EQ(nav.inRange, c.navigatorInRange);
  }
}

TEST(KeyframeControlsState, StripToggleRemovesAtAKeyAndPinsThePositionElsewhere) {
  const ReframeSettings path = cropPath();
  const auto atKey = KeyframeStripState::of(path, stripModel(), 2010);
  // 2010 is 10 ms past the key at timeline 2000, so source 6000 is removed although the times
  // differ. The key at 9000 stays, since toggling must not drop keys outside the span.
  EXPECT_EQ(toggleCropKeyframe(path, atKey).keyframes,
            (SharedList<CropKeyframe>{{5500, 0.2}, {6900, 0.8}, {9000, 0.1}}));

  // Halfway between 0.2 and 0.6: the key pins 0.4 and the picture stays.
  const auto between = KeyframeStripState::of(path, stripModel(), 1750);
  EXPECT_DOUBLE_EQ(between.x, 0.4);
  const ReframeSettings pinned = toggleCropKeyframe(path, between);
  EXPECT_EQ(pinned.keyframes.size(), 5u);
  // Index 1 shows that the new key is inserted in time order, between 5500 and 6000. It is stored
  // in source time: 1750 + 4000 = 5750.
  EXPECT_EQ(pinned.keyframes[1], (CropKeyframe{5750, 0.4}));

  // Outside the span the slider shows the position at the source's in point.
  EXPECT_DOUBLE_EQ(KeyframeStripState::of(path, stripModel(), 500).x, 0.2);
}

TEST(KeyframeControlsState, DurationRowDivisions) {
  // The range divided by the step, all in seconds: (10 - 2) / 0.5 = 16.
  EXPECT_EQ(durationSliderDivisions(2, 10, 0.5), 16);
  EXPECT_EQ(durationSliderDivisions(0.5, 5, 0.5), 9);
  EXPECT_EQ(durationSliderDivisions(0.2, 1.5, 0.1), 13);
}

class KeyframeWidgetsTest : public ::testing::Test {
 protected:
  // The body runs after the members are built but before any test creates its widgets, so the
  // English strings compared below are in place by then.
  KeyframeWidgetsTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }
  // Members are initialized in declaration order, so `themed_` has to stay above `window_` for GTK
  // to be set up before the window is constructed.
  struct Themed {
    Themed() { testing::ensureThemedGtk(); }
  } themed_;
  testing::TestWindow window_{360, 240};
  std::vector<int64_t> seeks_;
  // One entry per reported edit: the new settings, or nullopt when the reframe is removed, with
  // the key string passed alongside.
  std::vector<std::pair<std::optional<ReframeSettings>, std::string>> changes_;
  int toggles_ = 0;

  KeyframeStrip::Inputs stripInputs(int64_t playhead) {
    return {.reframe = cropPath(),
            .model = stripModel(),
            .playheadMs = playhead,
            .onChanged = [this](const auto& r,
                                const std::string& key) { changes_.emplace_back(r, key); },
            .onSeek = [this](int64_t t) { seeks_.push_back(t); },
            .onCropEditor = {}};
  }
  KeyframeNavigator::Inputs navigatorInputs(KeyframeList keys, int64_t playhead) {
    return {.keyframes = std::move(keys),
            .itemStartMs = 1000,
            .itemEndMs = 3000,
            .playheadMs = playhead,
            .onToggle = [this] { ++toggles_; },
            .onSeek = [this](int64_t t) { seeks_.push_back(t); }};
  }
};

TEST_F(KeyframeWidgetsTest, StripAndNavigatorButtonsAtTheEndAndAcrossKeys) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* strip = Gtk::make_managed<KeyframeStrip>(stripInputs(3000));
  auto* nav = Gtk::make_managed<KeyframeNavigator>(navigatorInputs(kItemKeys, 3000));
  column->pack_start(*strip, Gtk::PACK_SHRINK);
  column->pack_start(*nav, Gtk::PACK_SHRINK);
  window_.show(*column);

  EXPECT_FALSE(strip->buttons().toggleButton().get_sensitive()) << "the strip excludes its end";
  EXPECT_FALSE(strip->xSlider().slider().get_sensitive());
  EXPECT_TRUE(nav->toggleButton().get_sensitive()) << "the navigator includes its end";
  // Allocated sizes mean something only once the widgets are laid out in a shown window, so these
  // checks must follow `window_.show`.
  EXPECT_GE(nav->toggleButton().get_allocated_width(), 22);
  EXPECT_GE(nav->toggleButton().get_allocated_height(), 22);
  EXPECT_EQ(strip->summary().get_text(), "Auto crop (face) · 3 keyframes");

  strip->setInputs(stripInputs(2030));
  // Clicks only report a seek; the playhead stays at 2030 until new inputs arrive. Had the strip
  // moved itself to 1500, the second click would report 2000 instead of 2900.
  strip->buttons().previousButton().clicked();
  strip->buttons().nextButton().clicked();
  EXPECT_EQ(seeks_, (std::vector<int64_t>{1500, 2900})) << "not the key 30 ms before";
  EXPECT_TRUE(strip->buttons().showsFilledDiamond());
  EXPECT_EQ(strip->buttons().toggleButton().get_tooltip_text(), "Remove keyframe");
  strip->buttons().toggleButton().clicked();
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].second, "acr-key");
  // Four stored keys less the one at source 6000. The remaining three include the key outside the
  // span, unlike the count in the summary text.
  EXPECT_EQ(changes_[0].first->keyframes.size(), 3u);
  strip->removeButton().clicked();
  EXPECT_EQ(changes_.back(),
            (std::pair<std::optional<ReframeSettings>, std::string>{std::nullopt, "acr-remove"}));

  nav->setInputs(navigatorInputs({}, 2000));
  EXPECT_FALSE(nav->previousButton().get_visible()) << "no arrows without keys";
  EXPECT_FALSE(nav->showsFilledDiamond());
  EXPECT_EQ(nav->toggleButton().get_tooltip_text(), "Add keyframe at playhead");
  nav->toggleButton().clicked();
  EXPECT_EQ(toggles_, 1);
}

TEST_F(KeyframeWidgetsTest, DurationRowShowsTheUnclampedValueAndReportsMilliseconds) {
  std::vector<int64_t> reported;
  // The initial value is in milliseconds, while the limits and the step are in seconds.
  auto* row = Gtk::make_managed<DurationSliderRow>("Every", 12000, 2, 10, 0.5,
                                                   [&](int64_t ms) { reported.push_back(ms); });
  window_.show(*row);
  EXPECT_EQ(row->divisions(), 16);
  EXPECT_EQ(row->valueLabel().get_text(), "12.0 s");
  // The slider stops at its maximum of 10 while the label keeps the real 12 s, so an out-of-range
  // duration stays visible.
  EXPECT_DOUBLE_EQ(row->slider().get_value(), 10);
  moveSlider(row->slider(), 4.5);
  EXPECT_EQ(reported, (std::vector<int64_t>{4500}));
  // 400 ms is below the 2 s minimum, and the label again shows the real value rather than the
  // limit.
  row->setValue(400);
  EXPECT_EQ(row->valueLabel().get_text(), "0.4 s");
}

}  // namespace
}  // namespace tandrel
