/*
 * Checks that a panel for an item's scale, position, rotation, opacity and blend shows the values
 * it is given and hands edits to its owner through callbacks. Most tests use a fixture that
 * records these calls in vectors and leaves the panel's data as it was until the test calls
 * setData. The last test closes the loop with a real controller: an edit is committed, the
 * controller tells its listener, and the listener feeds the stored clip back to the panel. setData
 * must update widgets in place, since tests keep pointers to rows and sections across it.
 */
#include "editor/ui/reframe/transform_panel.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/compact_slider.h"
#include "controls/ui/compact_value_field.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/slider_with_field.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "fx/panel_undo_keys.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/item_updates.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

// One recorded transform change: the whole sample, and the key that names the edit and later helps
// decide which edits share an undo step.
struct Sent {
  TransformSample transform;
  std::string key;
};

class TransformPanelTest : public ::testing::Test {
 protected:
  // GTK has to be set up before a widget exists. Members are built before this body runs, which is
  // why the window is an optional filled later by show.
  TransformPanelTest() { testing::ensureThemedGtk(); }

  // Data whose callbacks record what the panel sends.
  TransformPanelData recording(double width, double stretch = 1) {
    TransformPanelData data;
    data.transform.scale = width;
    data.stretch = stretch;
    data.heightFraction = 0.3;
    data.blend = OverlayBlend::screen;
    data.onTransformChange = [this](const TransformSample& t, const std::string& key) {
      sent.push_back({t, key});
    };
    data.onStretchChange = [this](double s) { stretches.push_back(s); };
    data.onReset = [this](bool transform, bool blending) {
      resets.push_back({transform, blending});
    };
    return data;
  }

  // Puts the panel in a new window over a canvas of 1080 x 1920, the sizes by which the position
  // fields turn pixels into shares. Another call replaces the window, so a reference from an
  // earlier call should not be used afterwards.
  TransformPanel& show(TransformPanelData data, std::vector<TransformPreset> presets = {}) {
    window_.emplace(420, 900);
    auto* panel = Gtk::make_managed<TransformPanel>(container_, std::move(data), std::move(presets),
                                                    0, 1080, 1920, [](int64_t) {});
    window_->show(*panel);
    return *panel;
  }

  // Types text into an entry and leaves it with Enter.
  void type(Gtk::Entry& entry, const std::string& text) {
    testing::typeAndEnter(window_->window(), entry, text);
  }

  // Declared before the window so that it is destroyed after it: the panel inside the window was
  // given this container.
  Container container_;
  std::optional<testing::TestWindow> window_;
  std::vector<Sent> sent;
  std::vector<double> stretches;
  std::vector<std::pair<bool, bool>> resets;
};

TEST_F(TransformPanelTest, ValuesShowAndEachChangeSendsTheWholeTransformWithItsKey) {
  auto data = recording(0.4);
  data.transform.x = 0.75;
  data.transform.rotation = 30;
  data.transform.opacity = 0.8;
  auto& panel = show(data);
  EXPECT_EQ(panel.scaleRow().numberBox().get_text(), "40%");
  // Position fields count canvas pixels from the centre: (0.75 - 0.5) * 1080 = 270. The y left at
  // its default of 0.5 gives 0.
  EXPECT_EQ(panel.positionX().entry().get_text(), "270");
  EXPECT_EQ(panel.positionY().entry().get_text(), "0");
  EXPECT_EQ(panel.rotationRow().numberBox().get_text(), "30°");
  EXPECT_EQ(panel.opacityRow().numberBox().get_text(), "80%");
  EXPECT_EQ(panel.blendRow().combo().get_active_text(), currentTexts().overlayBlendScreen());

  // Align left: x = width / 2; the rest of the transform is kept.
  panel.alignButton(0).clicked();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].key, "align");
  EXPECT_DOUBLE_EQ(sent[0].transform.x, 0.2);
  EXPECT_DOUBLE_EQ(sent[0].transform.scale, 0.4);
  EXPECT_DOUBLE_EQ(sent[0].transform.rotation, 30);
  // Button 5 aligns to the bottom, so the centre sits half of the 0.3 height above the lower edge:
  // 1 - 0.3 / 2 = 0.85.
  panel.alignButton(5).clicked();
  EXPECT_DOUBLE_EQ(sent.back().transform.y, 0.85);

  struct Typed {
    const char* what;
    Gtk::Entry* entry;
    const char* text;
    const char* key;
    double TransformSample::*field;
    double value;
  };
  // Texts are in the units on screen, values in the units sent: 500% is cut to 300% and sent as
  // 3.0, -270 px gives 0.5 - 270 / 1080 = 0.25, and 480 px gives 0.5 + 480 / 1920 = 0.75. Rotation
  // stays in degrees.
  const std::vector<Typed> typed{
      {"scale clamped to 300 %", &panel.scaleRow().numberBox(), "500", "w", &TransformSample::scale,
       3.0},
      {"x from the centre", &panel.positionX().entry(), "-270", "x", &TransformSample::x, 0.25},
      {"y from the centre", &panel.positionY().entry(), "480", "y", &TransformSample::y, 0.75},
      {"rotation", &panel.rotationRow().numberBox(), "-45", "rot", &TransformSample::rotation, -45},
      {"opacity", &panel.opacityRow().numberBox(), "25", "op", &TransformSample::opacity, 0.25},
  };
  for (const auto& c : typed) {
    SCOPED_TRACE(c.what);
    sent.clear();
    type(*c.entry, c.text);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].key, c.key);
    EXPECT_NEAR(sent[0].transform.*c.field, c.value, 1e-9);
  }

  // The sections' resets carry their two flags.
  panel.transformSection().resetButton()->clicked();
  panel.blendingSection().resetButton()->clicked();
  EXPECT_EQ(resets, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
  // The blend list offers the twelve modes.
  EXPECT_EQ(panel.blendRow().combo().get_model()->children().size(), 12u);
}

TEST_F(TransformPanelTest, TheSecondScaleRowFollowsTheStretchInPlace) {
  auto& panel = show(recording(0.4, 1.5));
  auto* scaleY = &panel.scaleYRow();
  // A stretch other than 1 shows the second row, renames the first to the X scale and turns the
  // uniform switch off. The second value is 0.4 * 1.5 = 60%.
  EXPECT_TRUE(scaleY->get_mapped());
  EXPECT_EQ(scaleY->numberBox().get_text(), "60%");
  EXPECT_EQ(panel.scaleRow().label().get_text(), currentTexts().scaleX());
  EXPECT_FALSE(panel.uniformRow().value());

  // A change of the second row is a stretch: value / 100 / width.
  type(scaleY->numberBox(), "80");
  ASSERT_EQ(stretches.size(), 1u);
  // 80 / 100 / 0.4 = 2. The recording owner does not feed this back, so the panel's data still has
  // stretch 1.5.
  EXPECT_DOUBLE_EQ(stretches[0], 2.0);

  // Uniform on sends stretch 1; the owner's new data hides the row in place.
  panel.uniformRow().toggle().set_active(true);
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_EQ(stretches[1], 1.0);
  panel.setData(recording(0.4, 1.0), 0);
  testing::settle();
  EXPECT_FALSE(scaleY->get_mapped());
  EXPECT_EQ(&panel.scaleYRow(), scaleY);
  EXPECT_EQ(panel.scaleRow().label().get_text(), currentTexts().scale());
  EXPECT_TRUE(panel.uniformRow().value());

  // Off passes the current stretch: nothing changes yet.
  panel.uniformRow().toggle().set_active(false);
  EXPECT_EQ(stretches.back(), 1.0);

  // A width of 0 read from a file: the second row shows 0 % and sends nothing.
  panel.setData(recording(0, 1.5), 0);
  testing::settle();
  EXPECT_TRUE(scaleY->get_mapped());
  EXPECT_EQ(scaleY->numberBox().get_text(), "0%");
  // Dividing 50 / 100 by a width of 0 has no finite result, so the edit is dropped. Counts are
  // compared because earlier steps already filled the vector.
  const auto before = stretches.size();
  type(scaleY->numberBox(), "50");
  EXPECT_EQ(stretches.size(), before);

  // Rows the item does not have stay hidden.
  auto hidden = recording(0.4, 1.5);
  // Stretch 1.5 would show the second row, yet showScale hides both scale rows. With the opacity
  // off and no blend mode the blending section has nothing left, so it hides as a whole.
  hidden.showScale = false;
  hidden.showUniform = false;
  hidden.showOpacity = false;
  hidden.blend.reset();
  panel.setData(hidden, 0);
  testing::settle();
  EXPECT_FALSE(panel.scaleRow().get_mapped());
  EXPECT_FALSE(scaleY->get_mapped());
  EXPECT_FALSE(panel.uniformRow().get_mapped());
  EXPECT_FALSE(panel.blendingSection().get_mapped());
}

TEST_F(TransformPanelTest, KeyframeButtonsAndTheListFollowTheKeys) {
  auto buttonsShown = [](TransformPanel& panel) {
    int shown = 0;
    for (KeyframeSlot* slot : panel.keyframeSlots()) shown += slot->showsButtons() ? 1 : 0;
    return shown;
  };
  int added = 0;
  auto data = recording(0.4);
  data.addKeyframe = [&] { ++added; };
  data.editKeyframes = [](const KeyframeList&, const std::optional<std::string>&) {};
  data.startMs = 1000;
  data.endMs = 5000;
  struct Case {
    const char* what;
    std::optional<KeyframeList> keys;
    bool withEdit;
    int buttons;
    bool list;
  };
  // An absent list and an empty one differ: nullopt means the item takes no keyframes, so no
  // buttons show, while an empty list shows all five and waits for a first key. The list section
  // needs two keys and an edit action; with one key or no action it stays hidden.
  const std::vector<Case> cases{
      {"cannot be keyframed", std::nullopt, true, 0, false},
      {"no keys yet", KeyframeList{}, true, 5, false},
      {"one key", KeyframeList{{.time = 0}}, true, 5, false},
      {"two keys", KeyframeList{{.time = 0}, {.time = 2000}}, true, 5, true},
      {"two keys, no list action", KeyframeList{{.time = 0}, {.time = 2000}}, false, 5, false},
  };
  auto& panel = show(data);
  auto* section = &panel.keyframeSection();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto next = data;
    next.keyframes = c.keys;
    if (!c.withEdit) next.editKeyframes = nullptr;
    panel.setData(next, 1500);
    testing::settle();
    EXPECT_EQ(buttonsShown(panel), c.buttons);
    EXPECT_EQ(panel.keyframeSection().get_mapped(), c.list);
    EXPECT_EQ(&panel.keyframeSection(), section);
  }
}

TEST_F(TransformPanelTest, TabReachesEveryControl) {
  // Values the fields show rounded.
  auto data = recording(0.4013, 1.5);
  data.transform.x = 0.7504;
  data.transform.rotation = 12.4;
  data.transform.opacity = 0.333;
  data.keyframes = KeyframeList{{.time = 0}};
  data.endMs = 4000;
  auto& panel = show(data, {{"Fill", [] {}}});
  const auto stops = testing::tabStops(window_->window(), 80);
  // Passing through a field without typing changes nothing.
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(stretches.empty());
  std::vector<Gtk::Widget*> controls{
      &panel.scaleRow().slider(),    &panel.scaleRow().numberBox(),    &panel.scaleYRow().slider(),
      &panel.uniformRow().toggle(),  &panel.positionX().entry(),       &panel.positionY().entry(),
      &panel.rotationRow().slider(), &panel.rotationRow().numberBox(), &panel.opacityRow().slider(),
      &panel.blendRow().combo()};
  for (int i = 0; i < 6; ++i) controls.push_back(&panel.alignButton(i));
  for (Gtk::Widget* control : controls) {
    EXPECT_TRUE(testing::reaches(stops, *control)) << control->get_name();
  }
  // The keyframe toggles and the preset button are reached too.
  EXPECT_TRUE(testing::reaches(stops, testing::named<Gtk::Widget>(panel, "transform-presets")));

  // A focused slider moves with the arrow keys; a focused button activates
  // with Space.
  panel.rotationRow().slider().grab_focus();
  testing::settle();
  testing::tapKey(window_->window(), GDK_KEY_Right);
  testing::settle();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().key, "rot");
  EXPECT_GT(sent.back().transform.rotation, 12.4);
  panel.alignButton(2).grab_focus();
  testing::settle();
  testing::tapKey(window_->window(), GDK_KEY_space);
  testing::settle();
  EXPECT_EQ(sent.back().key, "align");
  // Button 2 aligns right. The exact width counts: 1 - 0.4013 / 2 = 0.79935, while the rounded 40%
  // would give 0.8 and fail.
  EXPECT_NEAR(sent.back().transform.x, 1 - 0.4013 / 2, 1e-9);
}

// An owner of one video clip on a real controller, as an inspector wires it.
class ControllerOwner {
 public:
  ControllerOwner() {
    ReelComposition composition;
    VideoClip clip;
    clip.id = "v1";
    clip.path = "/tmp/v.mp4";
    clip.start = 0;
    clip.duration = 4000;
    clip.width = 0.4;
    composition.videos = std::vector<VideoClip>{clip};
    controller = std::make_unique<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 4000)}), composition}, clock);
  }

  const VideoClip& clip() const { return controller->composition().videos[0]; }

  // Built afresh from the stored clip at each call, so the panel gets what the controller holds
  // and not what the slider last asked for.
  TransformPanelData data() {
    TransformPanelData d;
    d.transform = clip().transformAt(0);
    d.stretch = clip().scaleY;
    d.onTransformChange = [this](const TransformSample& t, const std::string& key) {
      // Starts from the current clip, so that fields the sample does not carry, such as scaleY and
      // the path, survive the update.
      VideoClip next = clip();
      next.width = t.scale;
      next.x = t.x;
      next.y = t.y;
      next.rotation = t.rotation;
      next.opacity = t.opacity;
      // The undo key is made from the clip id, the item kind and the panel's key. Edits under one
      // key that follow closely become one undo step.
      updateItem(*controller, next, panelUndoKey(next.id, PanelUndoKind::item, key));
    };
    return d;
  }

  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller;
};

TEST_F(TransformPanelTest, ASliderDragThroughTheControllerIsOneUndoStep) {
  ControllerOwner owner;
  auto& panel = show(owner.data());
  panel.setOwner("v1");
  // Runs while the drag is still going on, as its moves are committed: setData must not replace
  // the slider being held or break off the gesture.
  const auto listener = owner.controller->addListener([&] { panel.setData(owner.data(), 0); });
  auto& slider = panel.scaleRow().slider();
  auto* row = &panel.scaleRow();
  const double width = slider.get_allocated_width();
  const double y = slider.get_allocated_height() / 2.0;
  testing::PointerEvents pointer(slider);
  pointer.press(width * 0.2, y, 1000);
  for (int step = 1; step <= 8; ++step) {
    // Eight steps of 30 ms add up to 240 ms on the controller's clock, short enough for the edits
    // to share one undo step. The last one reaches 0.2 + 0.64 = 0.84 of the width, where the
    // release follows.
    owner.clock->advance(30);
    pointer.drag(width * (0.2 + step * 0.08), y, guint32(1000 + step * 30));
    testing::settle();
  }
  pointer.release(width * 0.84, y, 1300);
  testing::settle();
  EXPECT_GT(owner.clip().width, 0.4 + 1e-9);
  EXPECT_EQ(owner.controller->undoCount(), 1u);
  // The same row shows the stored value after every commit.
  EXPECT_EQ(&panel.scaleRow(), row);
  EXPECT_EQ(row->numberBox().get_text(), fmt::format("{:.0f}%", owner.clip().width * 100));

  // Another key after the window is another step.
  owner.clock->advance(1000);
  panel.alignButton(0).clicked();
  EXPECT_EQ(owner.controller->undoCount(), 2u);
  // The listener captures the local owner and the panel by reference, so it is removed before the
  // owner goes.
  owner.controller->removeListener(listener);
}

}  // namespace
}  // namespace tandrel
