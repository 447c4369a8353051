/*
 * Works slider rows, number boxes and a two-thumb range with pointer and key events, then checks
 * the values they report and the texts they show. The two are checked apart, because a number box
 * that commits on focus loss reports the new value but takes over its text only when the owner
 * hands the value back through setValue. The number box tests share a fixture with one active
 * window, and they type, leave the box and then look. One test needs no window, as it reads just
 * the texts that widgets hold.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "controls/ui/compact_slider.h"
#include "controls/ui/compact_value_field.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/range_slider.h"
#include "controls/ui/value_entry.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::TestWindow;

std::string rowPercent(double v) { return fmt::format("{}%", std::lround(v * 100)); }

struct RowReports {
  std::vector<double> values;
  std::function<void(double)> sink() {
    return [this](double v) { values.push_back(v); };
  }
};

NumberFieldConfig rowPercentSlider(double value, RowReports& reports) {
  return {.value = value, .min = 0, .max = 2, .onChanged = reports.sink(), .format = rowPercent};
}

TEST(LabeledSliderTest, DoubleClickOnTheSliderReportsTheDefaultLast) {
  testing::ensureThemedGtk();
  struct Case {
    guint32 gapMs;
    double dx;
    bool reset;
  };
  const std::vector<Case> cases{
      {200, 0, true}, {299, 0, true}, {300, 0, false}, {100, 60, true}, {100, 100, false},
  };
  for (const auto& c : cases) {
    RowReports reports;
    auto config = rowPercentSlider(0.2, reports);
    config.defaultValue = 1;
    TestWindow window(480, 120);
    auto* row = Gtk::manage(new LabeledSlider("Speed", config));
    window.show(*row);
    auto& slider = row->slider();
    testing::PointerEvents pointer(slider);
    const double y = slider.get_allocated_height() / 2.0;
    // A fifth of the way along 0 to 2 is near 0.4, far from the default 1, so an exact 1.0 among
    // the reports can be counted as a reset.
    const double x = slider.get_allocated_width() * 0.2;
    pointer.click(x, y, 10000);
    pointer.click(x + c.dx, y, 10000 + c.gapMs);
    testing::settle();
    const auto defaults = std::count(reports.values.begin(), reports.values.end(), 1.0);
    EXPECT_EQ(defaults, c.reset ? 1 : 0) << c.gapMs << " ms, " << c.dx << " px";
    ASSERT_FALSE(reports.values.empty());
    // The slider's own click changes come first; the reset wins.
    EXPECT_EQ(reports.values.back() == 1.0, c.reset) << c.gapMs << " ms, " << c.dx << " px";
  }
}

struct ThemedGtk {
  ThemedGtk() { testing::ensureThemedGtk(); }
};

class NumberBoxTest : public ::testing::Test {
 protected:
  void showInWindow(Gtk::Widget& row) {
    window_.show(row);
    // has_focus() is true only while the window itself has the input focus, so the window must be
    // made active before a box is typed into.
    testing::activateWindow(window_.window());
  }
  // Focuses the box and types text into it.
  void type(ValueEntry& box, const std::string& text) {
    box.grab_focus();
    testing::settle();
    // A failed assertion leaves only this helper; the test goes on, marked as failed, without the
    // text being set.
    ASSERT_TRUE(box.has_focus());
    box.set_text(text);
  }
  void leave() {
    // Taking the focus away is what makes a box commit its text.
    window_.window().unset_focus();
    testing::settle();
  }

  // Declared before window_, because members are constructed in order and a window needs GTK to be
  // initialised.
  ThemedGtk gtk_;
  TestWindow window_{480, 120};
};

TEST_F(NumberBoxTest, TypedValuesCommitOnFocusLossAndEscapeCancels) {
  RowReports reports;
  auto* row = Gtk::manage(new LabeledSlider("Volume", rowPercentSlider(0.5, reports)));
  showInWindow(*row);
  auto& box = row->numberBox();
  EXPECT_EQ(box.get_text(), "50%");

  type(box, "75");
  box.activate();  // Enter leaves the box; the focus loss commits
  testing::settle();
  EXPECT_FALSE(box.has_focus());
  EXPECT_EQ(reports.values, std::vector<double>{0.75});
  // The box shows the owner's value until the owner gives the new one.
  EXPECT_EQ(box.get_text(), "50%");
  row->setValue(0.75);
  EXPECT_EQ(box.get_text(), "75%");

  type(box, "40");
  testing::pressKey(window_.window(), GDK_KEY_Escape);
  testing::settle();
  EXPECT_FALSE(box.has_focus());
  EXPECT_EQ(box.get_text(), "75%");
  EXPECT_EQ(reports.values.size(), 1u);

  type(box, "75%");
  // Shift makes ten steps of 1% from the typed 75%, reported at once while the box keeps the
  // focus.
  testing::pressKey(window_.window(), GDK_KEY_Up, GDK_SHIFT_MASK);
  EXPECT_EQ(box.get_text(), "85%");
  EXPECT_NEAR(reports.values.back(), 0.85, 1e-12);
  // While focused, a new value from the owner leaves the typed text alone.
  box.set_text("1");
  row->setValue(0.85);
  EXPECT_EQ(box.get_text(), "1");
  leave();
  // The text left in the box counts on leaving, not the owner's 0.85: 1 is read as 1%, which is
  // 0.01.
  EXPECT_NEAR(reports.values.back(), 0.01, 1e-12);
}

TEST_F(NumberBoxTest, WithoutACallbackTheRowIsDisabled) {
  auto* row = Gtk::manage(new LabeledSlider("Locked", {.value = 1, .min = 0, .max = 2}));
  showInWindow(*row);
  EXPECT_FALSE(row->slider().get_sensitive());
  EXPECT_FALSE(row->numberBox().get_sensitive());
}

TEST_F(NumberBoxTest, TextTypedForOneItemNeverReachesTheNext) {
  RowReports itemA;
  RowReports itemB;
  auto* slider = Gtk::manage(new LabeledSlider("Opacity", rowPercentSlider(0.5, itemA)));
  auto* field = Gtk::manage(new CompactValueField(100, itemA.sink(), std::string("X")));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  column->pack_start(*slider, Gtk::PACK_SHRINK);
  column->pack_start(*field, Gtk::PACK_SHRINK);
  slider->setOwner("A");
  field->setOwner("A");
  showInWindow(*column);

  type(slider->numberBox(), "30");
  // The owner changes first: that commits the pending 30 through A's callback, which is still in
  // place. With setOnChanged called before it, B would receive the text typed for A.
  slider->setOwner("B");
  slider->setOnChanged(itemB.sink());
  slider->setValue(1.2);
  EXPECT_EQ(itemA.values, std::vector<double>{0.3});
  EXPECT_EQ(slider->numberBox().get_text(), "120%");
  // The box now shows B's own value, so this focus loss has nothing to report.
  leave();

  type(field->entry(), "250");
  field->setOwner("B");
  field->setOnChanged(itemB.sink());
  field->setValue(40);
  EXPECT_EQ(field->entry().get_text(), "40");
  leave();
  EXPECT_EQ(itemA.values, (std::vector<double>{0.3, 250}));
  EXPECT_TRUE(itemB.values.empty());
}

TEST_F(NumberBoxTest, CompactFieldKeepsTypedTextUntilTheOwnerChangesTheValue) {
  RowReports reports;
  auto* field = Gtk::manage(new CompactValueField(12, reports.sink(), std::nullopt, "px"));
  showInWindow(*field);
  auto& entry = field->entry();
  EXPECT_EQ(entry.get_text(), "12");

  type(entry, "12,5");
  leave();
  EXPECT_EQ(reports.values, std::vector<double>{12.5});
  EXPECT_EQ(entry.get_text(), "12,5");
  // 12 is the value the field already has, so this is no change and the typed text stays.
  field->setValue(12);
  EXPECT_EQ(entry.get_text(), "12,5");
  // 12.5 differs from 12, so the text is formatted anew, rounded to a whole number.
  field->setValue(12.5);
  EXPECT_EQ(entry.get_text(), "13");

  // Text that is not a finite decimal is dropped on leaving and the shown value comes back, with
  // no report.
  for (const std::string bad : {"nan", "inf", "1e999", "12abc", ""}) {
    type(entry, bad);
    leave();
    EXPECT_EQ(entry.get_text(), "13") << bad;
  }
  EXPECT_EQ(reports.values.size(), 1u);

  // Escape restores the value and leaves the box without a commit.
  type(entry, "99");
  testing::pressKey(window_.window(), GDK_KEY_Escape);
  testing::settle();
  EXPECT_FALSE(entry.has_focus());
  EXPECT_EQ(entry.get_text(), "13");
  EXPECT_EQ(reports.values.size(), 1u);
}

// Rows updated in place set a text only when it differs from the shown one.
// A text equal to the shown one in every byte but its form of "é" (one code
// point, or "e" and a combining accent) is a new text: the widget holds the
// new bytes (a comparison by the language's collation found them equal).
TEST(TextsSetInPlace, ATextThatDiffersOnlyInItsBytesIsSet) {
  testing::ensureThemedGtk();
  const std::string composed = "Caf\u00e9";
  const std::string decomposed = "Cafe\u0301";
  auto* row = Gtk::manage(new LabeledSlider(
      composed,
      {.value = 0.5, .min = 0, .max = 1, .onChanged = [](double) {}, .format = rowPercent}));
  auto* header = Gtk::manage(new InspectorHeader("theaters", composed, composed));
  auto* button = Gtk::manage(new Gtk::Button());
  nameIconButton(*button, composed);
  // The managed widgets belong to this box on the stack and go with it at the end of the test. It
  // is never put in a window, since the texts can be read without one.
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  column.pack_start(*row);
  column.pack_start(*header);
  column.pack_start(*button);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> set;
    std::function<std::string()> shown;
  };
  const std::vector<Case> cases{
      {"row label", [&](const std::string& t) { row->setLabel(t); },
       [&] { return row->label().get_text().raw(); }},
      {"header title", [&](const std::string& t) { header->setTitle(t, composed); },
       [&] { return header->titleLabel().get_text().raw(); }},
      {"header subtitle", [&](const std::string& t) { header->setTitle(composed, t); },
       [&] { return header->subtitleLabel().get_text().raw(); }},
      {"button tooltip", [&](const std::string& t) { nameIconButton(*button, t); },
       [&] { return button->get_tooltip_text().raw(); }},
      {"button's accessible name", [&](const std::string& t) { nameIconButton(*button, t); },
       [&] { return button->get_accessible()->get_name().raw(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the composed form, the next text differs only in its bytes; setting it back
    // tests the other direction too.
    c.set(composed);
    ASSERT_EQ(c.shown(), composed);
    c.set(decomposed);
    EXPECT_EQ(c.shown(), decomposed);
    c.set(composed);
    EXPECT_EQ(c.shown(), composed);
  }
}

TEST(RangeSliderTest, ThumbsMoveByPointerAndKeysWithoutCrossing) {
  testing::ensureThemedGtk();
  std::vector<std::pair<double, double>> reports;
  TestWindow window(320, 80);
  auto* range = Gtk::manage(new RangeSlider(
      0.2, 0.6, 0, 1, [&](double low, double high) { reports.emplace_back(low, high); }));
  window.show(*range);
  ASSERT_TRUE(testing::waitUntilPlaced(*range));
  testing::activateWindow(window.window());
  testing::PointerEvents pointer(*range);
  const double y = range->get_allocated_height() / 2.0;
  // Values run from 7 px inside the left edge to 7 px inside the right one: at a width of 320, 0.5
  // lies at 7 + 0.5 * 306 = 160.
  const auto xOf = [&](double value) { return 7 + value * (range->get_allocated_width() - 14); };

  // A press moves the nearer thumb there and a drag carries it.
  pointer.press(xOf(0.1), y, 1000);
  // 0.1 is nearer to the low thumb at 0.2 than to the high one at 0.6, so the drag moves the low
  // one.
  pointer.drag(xOf(0.3), y, 1050);
  pointer.release(xOf(0.3), y, 1100);
  testing::settle();
  ASSERT_FALSE(reports.empty());
  EXPECT_NEAR(reports.back().first, 0.3, 0.01);
  EXPECT_EQ(reports.back().second, 0.6);
  EXPECT_EQ(range->activeThumb(), 0);

  // Dragged past the other thumb, it stops there.
  pointer.press(xOf(0.3), y, 2000);
  pointer.drag(xOf(0.9), y, 2050);
  pointer.release(xOf(0.9), y, 2100);
  testing::settle();
  // The stopped low thumb takes the high one's value exactly, so the pair is compared without a
  // tolerance.
  EXPECT_EQ(reports.back(), std::make_pair(0.6, 0.6));
  EXPECT_LE(range->low(), range->high());

  // Thumbs on one spot: a press right of them takes the high one.
  pointer.press(xOf(0.8), y, 3000);
  pointer.release(xOf(0.8), y, 3050);
  testing::settle();
  EXPECT_EQ(range->activeThumb(), 1);
  EXPECT_NEAR(range->high(), 0.8, 0.01);

  // Keys move the thumb last pressed: a hundredth, ten with Shift.
  ASSERT_TRUE(range->has_focus());
  // The pointer put the thumb only at about 0.8, so key steps are measured from the value read
  // back.
  const double high = range->high();
  testing::pressKey(window.window(), GDK_KEY_Left);
  EXPECT_NEAR(range->high(), high - 0.01, 1e-9);
  testing::pressKey(window.window(), GDK_KEY_Up, GDK_SHIFT_MASK);
  EXPECT_NEAR(range->high(), high + 0.09, 1e-9);
  // From about 0.89, two presses reach the end and the other three must leave the thumb there.
  for (int i = 0; i < 5; ++i) testing::pressKey(window.window(), GDK_KEY_Right, GDK_SHIFT_MASK);
  EXPECT_EQ(range->high(), 1) << "held at the end of the range";
  EXPECT_EQ(reports.back(), std::make_pair(range->low(), 1.0));

  // Shown values are clamped; setValues reports nothing.
  const auto count = reports.size();
  range->setValues(-0.5, 1.5);
  EXPECT_EQ(range->low(), 0);
  EXPECT_EQ(range->high(), 1);
  EXPECT_EQ(reports.size(), count);
}

}  // namespace
}  // namespace tandrel
