/*
 * Drives the inspector's widgets in real GTK windows with synthetic pointer events and checks what
 * they show and report. Each test shows its widgets first, because click positions and measures
 * come from allocated sizes, then lets events settle before it looks at the results. Callbacks
 * append to local vectors or counters, so a report too many fails as surely as a missing one. The
 * value widgets share one contract: a user's action reports through the callback, while setting a
 * value from code changes the display silently.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "color/ui/color_swatch_view.h"
#include "color/ui/color_wheel_control.h"
#include "controls/ui/compact_value_field.h"
#include "controls/ui/inspector_action_row.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::findWidgets;
using testing::TestWindow;

// Clicks the middle of a widget.
void clickMiddle(Gtk::Widget& widget, guint32 timeMs = 1000) {
  // The widget must already be shown, since its allocated size gives the position. timeMs becomes
  // the event's time: clicks a second or more apart stay outside GTK's usual double-click
  // interval.
  testing::PointerEvents(widget).click(widget.get_allocated_width() / 2.0,
                                       widget.get_allocated_height() / 2.0, timeMs);
  testing::settle();
}

TEST(InspectorSectionTest, SectionsWithOneTitleShareTheirStateUntilRestart) {
  testing::ensureThemedGtk();
  Container container;
  int resets = 0;
  TestWindow window(360, 400);
  // Managed widgets belong to the container they are packed into, so the test deletes none of
  // them.
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  auto* first = Gtk::manage(new InspectorSection(container, "Transform", true, [&] { ++resets; }));
  first->addChild(*Gtk::manage(new Gtk::Label("content")));
  auto* other = Gtk::manage(new InspectorSection(container, "Audio", true));
  column->pack_start(*first, Gtk::PACK_SHRINK);
  column->pack_start(*other, Gtk::PACK_SHRINK);
  window.show(*column);
  // A section has a reset button just when it was given a reset callback.
  ASSERT_NE(first->resetButton(), nullptr);
  EXPECT_EQ(other->resetButton(), nullptr);

  // The reset button sits inside the header: it resets without toggling.
  clickMiddle(*first->resetButton());
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(first->isExpanded());

  clickMiddle(first->header());
  EXPECT_FALSE(first->isExpanded());
  // The state is kept by title, so collapsing Transform leaves Audio open.
  EXPECT_TRUE(other->isExpanded());
  // Label 1 is the content, after the title in the header. A label inside a collapsed parent can
  // keep its own visible flag, so being unmapped also counts as hidden.
  EXPECT_FALSE(findWidgets<Gtk::Label>(*first)[1]->is_visible() &&
               findWidgets<Gtk::Label>(*first)[1]->get_mapped());

  // Another panel's section with the same title starts collapsed.
  InspectorSection again(container, "Transform", true);
  EXPECT_FALSE(again.isExpanded());
  // A new run of the application (a new container) starts from the default.
  Container restarted;
  EXPECT_TRUE(InspectorSection(restarted, "Transform", true).isExpanded());
  EXPECT_FALSE(InspectorSection(restarted, "Transform", false).isExpanded());
}

TEST(ToggleRowTest, ClicksReportOneChangeAndNoneWithoutACallback) {
  testing::ensureThemedGtk();
  std::vector<bool> changes;
  TestWindow window(360, 160);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  auto* live = Gtk::manage(new ToggleRow(
      "Mute", std::string("Silences the clip"), false, [&](bool v) { changes.push_back(v); },
      "volume_off"));
  auto* inert = Gtk::manage(new ToggleRow("Locked", std::nullopt, true, {}));
  column->pack_start(*live, Gtk::PACK_SHRINK);
  column->pack_start(*inert, Gtk::PACK_SHRINK);
  window.show(*column);

  clickMiddle(live->toggle());
  EXPECT_EQ(changes, std::vector<bool>{true});
  // The switch shows the owner's value until the owner sets it.
  EXPECT_FALSE(live->toggle().get_active());
  // setValue makes no report of its own, as the exact list of changes below shows.
  live->setValue(true);
  EXPECT_TRUE(live->toggle().get_active());

  // At x = 10 the click lands on the row and not on the switch. It reports the opposite of the
  // shown value, here false.
  testing::PointerEvents(*live).click(10, live->get_allocated_height() / 2.0, 2000);
  testing::settle();
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));

  // Without a callback, neither the switch nor the row may change the shown value or add a report.
  clickMiddle(inert->toggle(), 3000);
  testing::PointerEvents(*inert).click(10, inert->get_allocated_height() / 2.0, 4000);
  testing::settle();
  EXPECT_TRUE(inert->toggle().get_active());
  EXPECT_EQ(changes.size(), 2u);
}

TEST(ColorSwatchPickerTest, MenuHoldsThePaletteAndReportsTheChoice) {
  testing::ensureThemedGtk();
  for (const bool allowNone : {false, true}) {
    std::vector<std::optional<ArgbColor>> chosen;
    TestWindow window(360, 120);
    auto* field = Gtk::manage(new ColorSwatchField(
        "Fill", 0xFFFF4D6D, [&](std::optional<ArgbColor> c) { chosen.push_back(c); }, allowNone));
    window.show(*field);
    auto& picker = field->picker();
    // Asking for the tiles builds them even though the menu has not been opened yet.
    const auto& tiles = picker.tiles();
    // The palette has 14 colours. Allowing none puts one more tile in front, which moves each
    // colour's index up by one.
    ASSERT_EQ(tiles.size(), allowNone ? 15u : 14u);
    EXPECT_EQ(tiles.front()->color(),
              allowNone ? std::nullopt : std::optional<ArgbColor>(0xFFFFFFFF));
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      if (tiles[i]->selected()) selected.push_back(i);
    }
    // The fill 0xFFFF4D6D is palette colour 5, so it sits at 6 behind the none tile. Collecting
    // the indices also catches a second selected tile.
    EXPECT_EQ(selected, std::vector<std::size_t>{allowNone ? 6u : 5u});

    // Without the opening animation the tiles take clicks as soon as they are mapped.
    picker.menu().set_transitions_enabled(false);
    clickMiddle(picker);
    auto& tile = *tiles[allowNone ? 0 : 12];
    // GTK reports a width of 1 for a widget that has no allocation yet, and a click aimed at its
    // middle would then miss the tile.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return tile.get_mapped() && tile.get_allocated_width() > 1; }, 2000));
    testing::settle();
    clickMiddle(tile, 3000);
    EXPECT_EQ(chosen, std::vector<std::optional<ArgbColor>>{
                          allowNone ? std::nullopt : std::optional<ArgbColor>(0xCC000000)});
    // The menu closes after the choice, perhaps not within the same round of events, so the test
    // waits up to two seconds.
    EXPECT_TRUE(testing::waitUntil([&] { return !picker.menu().get_visible(); }, 2000));
  }
}

// The menu's tiles are made when it first opens, not with the picker: the
// first opening (by a click, nothing asked before) shows the whole palette
// with the value set meanwhile selected, and a tile still reports its choice.
TEST(ColorSwatchPickerTest, TheMenuIsMadeOnItsFirstOpening) {
  testing::ensureThemedGtk();
  // value is set on the picker after it is made; tiles and selected are the expected tile count
  // and index. White is index 0 of the palette, so it becomes 1 when none is allowed.
  struct Case {
    bool allowNone;
    std::optional<ArgbColor> value;
    std::size_t tiles;
    std::size_t selected;
  };
  for (const Case& c : {Case{false, 0xCC000000, 14, 12}, Case{true, std::nullopt, 15, 0},
                        Case{true, 0xFFFFFFFF, 15, 1}}) {
    // Packs both numbers into one label: 14 tiles with 12 selected reads 1412.
    SCOPED_TRACE(c.tiles * 100 + c.selected);
    std::vector<std::optional<ArgbColor>> chosen;
    TestWindow window(360, 120);
    auto* field = Gtk::manage(new ColorSwatchField(
        "Fill", 0xFFFF4D6D, [&](std::optional<ArgbColor> v) { chosen.push_back(v); }, c.allowNone));
    window.show(*field);
    auto& picker = field->picker();
    // Replaces the colour given at construction while no tiles exist, so the later build must use
    // this value and not the first one.
    picker.setValue(c.value);
    // Checked through the menu's child, because calling tiles() here would build the tiles and
    // defeat the test.
    EXPECT_EQ(picker.menu().get_child(), nullptr);

    picker.menu().set_transitions_enabled(false);
    clickMiddle(picker);
    ASSERT_TRUE(testing::waitUntil([&] { return picker.menu().get_mapped(); }, 2000));
    ASSERT_NE(picker.menu().get_child(), nullptr);
    const auto& tiles = picker.tiles();
    ASSERT_EQ(tiles.size(), c.tiles);
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      if (tiles[i]->selected()) selected.push_back(i);
      EXPECT_TRUE(tiles[i]->get_mapped()) << i;
    }
    EXPECT_EQ(selected, std::vector<std::size_t>{c.selected});
    testing::settle();
    // The last tile's own colour serves as the expected value, so the check holds whichever colour
    // ends the palette.
    clickMiddle(*tiles.back(), 3000);
    EXPECT_EQ(chosen, std::vector<std::optional<ArgbColor>>{tiles.back()->color()});
    EXPECT_TRUE(testing::waitUntil([&] { return !picker.menu().get_visible(); }, 2000));
  }
}

TEST(ColorWheelControlTest, PadPositionsStayOnTheWheelAndKeepTheLevel) {
  testing::ensureThemedGtk();
  std::vector<ColorTriple> reports;
  TestWindow window(200, 200);
  auto* wheel = Gtk::manage(
      new ColorWheelControl("Lift", {0.3, 0.3, 0.2}, [&](ColorTriple t) { reports.push_back(t); }));
  window.show(*wheel);
  // The pad is 84 pixels wide, so (42, 42) is its centre and 42 its radius.
  testing::PointerEvents pad(wheel->pad());
  pad.press(42, 42, 1000);
  // x = 284 lies far outside the wheel and is pulled back to the rim, which gives 1 and not 242 /
  // 42.
  pad.drag(84 + 200, 42, 1010);
  pad.drag(42, -300, 1020);
  pad.release(42, -300, 1030);
  testing::settle();
  // The press and both drags report once each, and the release adds nothing.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], (ColorTriple{0, 0, 0.2}));
  EXPECT_EQ(reports[1], (ColorTriple{1, 0, 0.2}));
  // Upwards on the screen is positive, so a point above the pad gives +1 on the second axis. The
  // third value, the level, stays 0.2 throughout.
  EXPECT_EQ(reports[2], (ColorTriple{0, 1, 0.2}));

  reports.clear();
  // Moves the wheel off centre without a report: the two reports counted below come from the
  // clicks.
  wheel->setValue({0.5, -0.5, 0.2});
  pad.click(70, 70, 5000);
  // The second click follows 100 ms later at the same place and so counts as a double click, which
  // returns the first two values to 0 and keeps the level.
  pad.click(70, 70, 5100);
  testing::settle();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports.back(), (ColorTriple{0, 0, 0.2}));
  window.screenshot("color_wheel_control");
}

TEST(InspectorRowsTest, DropdownAndActionsUpdateInPlace) {
  testing::ensureThemedGtk();
  std::vector<int> chosen;
  int applied = 0;
  TestWindow window(360, 160);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  auto* labelled = Gtk::manage(new LabeledDropdown<int>("Blend", 2, {{1, "Normal"}, {2, "Screen"}},
                                                        [&](int v) { chosen.push_back(v); }));
  // An empty label leaves out the labelled row around the dropdown.
  auto* bare = Gtk::manage(new LabeledDropdown<int>("", 1, {{1, "One"}}, {}));
  // An action with a null callback is still shown, but its button is insensitive.
  auto* actions =
      Gtk::manage(new InspectorActionRow({{"Apply", [&] { ++applied; }}, {"Later", nullptr}}));
  column->pack_start(*labelled, Gtk::PACK_SHRINK);
  column->pack_start(*bare, Gtk::PACK_SHRINK);
  column->pack_start(*actions, Gtk::PACK_SHRINK);
  window.show(*column);

  EXPECT_EQ(findWidgets<LabeledFieldRow>(*labelled).size(), 1u);
  EXPECT_TRUE(findWidgets<LabeledFieldRow>(*bare).empty());
  EXPECT_EQ(labelled->combo().get_active_text(), "Screen");
  // The options go in before the value, since 3 has no entry to select until then. Neither call
  // may report a choice.
  labelled->setOptions({{1, "Normal"}, {2, "Screen"}, {3, "Multiply"}});
  labelled->setValue(3);
  EXPECT_EQ(labelled->combo().get_active_text(), "Multiply");
  EXPECT_TRUE(chosen.empty());
  // Changing the combo box itself stands for the user's choice: row 0 holds the value 1, and the
  // value is what gets reported.
  labelled->combo().set_active(0);
  EXPECT_EQ(chosen, std::vector<int>{1});

  auto buttons = findWidgets<Gtk::Button>(*actions);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0]->get_sensitive());
  EXPECT_FALSE(buttons[1]->get_sensitive());
  actions->setActions({{"Apply all", [&] { applied += 10; }}});
  // The old button pointers must not be used after setActions, so the buttons are looked up again.
  buttons = findWidgets<Gtk::Button>(*actions);
  ASSERT_EQ(buttons.size(), 1u);
  buttons[0]->clicked();
  // Exactly 10 shows that the new callback ran once and the replaced one not at all.
  EXPECT_EQ(applied, 10);
}

TEST(InspectorRowsTest, APanelKeepsTheRowMeasures) {
  testing::ensureThemedGtk();
  Container container;
  // The window has to hold the three wheels side by side: 3 × 96 plus two gaps of 6 makes 300 of
  // its 340 pixels, before any padding.
  TestWindow window(340, 760);
  auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  panel->pack_start(*Gtk::manage(new InspectorHeader("movie", "Clip", "interview.mp4")),
                    Gtk::PACK_SHRINK);
  auto* transform = Gtk::manage(new InspectorSection(container, "Transform", true, [] {}));
  // The number box shows the formatted text and not the raw value: 1.2 × 100 rounds to 120, shown
  // as "120%".
  auto* scale = Gtk::manage(new LabeledSlider(
      "Scale", {.value = 1.2,
                .min = 0.5,
                .max = 2,
                .onChanged = [](double) {},
                .format = [](double v) { return std::to_string(std::lround(v * 100)) + "%"; }}));
  transform->addChild(*scale);
  auto* position = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  position->pack_start(*Gtk::manage(new CompactValueField(
      540, [](double) {}, "X", "px")));
  position->pack_start(*Gtk::manage(new CompactValueField(
      960, [](double) {}, "Y", "px")));
  transform->addChild(*Gtk::manage(new LabeledFieldRow("Position", position)));
  transform->addChild(
      *Gtk::manage(new LabeledDropdown<int>("Fit", 1, {{1, "Fill"}, {2, "Fit"}}, [](int) {})));
  transform->addChild(*Gtk::manage(new ToggleRow(
      "Flip", std::string("Mirror the picture"), true, [](bool) {}, "flip")));
  transform->addChild(*Gtk::manage(new InspectorHint("Drag the preview to move the clip.")));
  panel->pack_start(*transform, Gtk::PACK_SHRINK);
  auto* color = Gtk::manage(new InspectorSection(container, "Colour", true));
  auto* wheels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  for (const char* name : {"Lift", "Gamma", "Gain"}) {
    // The wheels get an empty callback, as they are only drawn and measured here.
    wheels->pack_start(*Gtk::manage(new ColorWheelControl(name, {0.2, -0.3, 0.1}, {})));
  }
  color->addChild(*wheels);
  color->addChild(*Gtk::manage(new ColorSwatchField("Tint", 0xCC000000, {}, true)));
  color->addChild(*Gtk::manage(new InspectorActionRow({{"Auto", [] {}}, {"Match", nullptr}})));
  panel->pack_start(*color, Gtk::PACK_SHRINK);
  panel->pack_start(*Gtk::manage(new InspectorSection(container, "Audio", false)),
                    Gtk::PACK_SHRINK);
  window.show(*panel);
  window.screenshot("inspector_panel");

  // Sizes are read after the window is shown, because widgets have no real allocation before that.
  // The widths and the header height are exact, while the slider's height is a minimum.
  EXPECT_EQ(scale->numberBox().get_allocated_width(), 52);
  EXPECT_EQ(scale->numberBox().get_text(), "120%");
  EXPECT_GE(scale->get_allocated_height(), 36);
  EXPECT_EQ(transform->header().get_allocated_height(), 40);
  EXPECT_EQ(scale->label().get_allocated_width(), 84);
  for (auto* wheel : findWidgets<ColorWheelControl>(*panel)) {
    EXPECT_EQ(wheel->get_allocated_width(), 96);
    EXPECT_EQ(wheel->pad().get_allocated_width(), 84);
  }
}

}  // namespace
}  // namespace tandrel
