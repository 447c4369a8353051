/*
 * Checks the voice effect picker in a GTK window: tile layout, clicks, keyboard use, which extra
 * controls show, and values set from outside. Each test starts with open(), which puts a fresh
 * picker into the window and collects its callbacks in reports_, and then compares that list or
 * the state of the widgets. GTK handles input and layout in its main loop, so the tests run it
 * with settle() or pumpFor() after clicks, keys and setValue().
 */
#include "editor/ui/audio/voice_effect_picker.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/ui/labeled_slider.h"
#include "controls/ui/value_entry.h"
#include "l10n/current_texts.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using V = VoicePreset;

class VoiceEffectPickerTest : public ::testing::Test {
 protected:
  VoiceEffectPickerTest() { testing::ensureThemedGtk(); }

  // The window owns the managed picker, so picker_ stays valid until the next open() or the end of
  // the test. reports_ is not cleared here.
  VoiceEffectPicker& open(VoiceEffect value) {
    window_.emplace(360, 400);
    picker_ = Gtk::make_managed<VoiceEffectPicker>(
        value, [this](const VoiceEffect& effect, const std::string& key) {
          reports_.emplace_back(effect, key);
        });
    window_->show(*picker_);
    return *picker_;
  }

  static void click(Gtk::Widget& widget) {
    testing::PointerEvents(widget).click(widget.get_allocated_width() / 2.0,
                                         widget.get_allocated_height() / 2.0, 1000);
    testing::settle();
  }

  // Members are built before the constructor body runs, so the window is optional and made in
  // open(), after GTK is ready.
  std::optional<testing::TestWindow> window_;
  VoiceEffectPicker* picker_ = nullptr;
  std::vector<std::pair<VoiceEffect, std::string>> reports_;
};

TEST_F(VoiceEffectPickerTest, TilesInOrderFourToARowWithTheirNames) {
  auto& picker = open({V::deep, 0.3});
  const auto& texts = currentTexts();
  const std::vector<std::pair<V, std::string>> expected = {
      {V::normal, texts.voicePresetNormal()},       {V::chipmunk, texts.voicePresetChipmunk()},
      {V::deep, texts.voicePresetDeep()},           {V::robot, texts.voicePresetRobot()},
      {V::telephone, texts.voicePresetTelephone()}, {V::radio, texts.voicePresetRadio()},
      {V::cave, texts.voicePresetCave()},           {V::megaphone, texts.voicePresetMegaphone()}};
  for (size_t i = 0; i < expected.size(); ++i) {
    auto& tile = picker.tile(expected[i].first);
    SCOPED_TRACE(tile.get_name());
    EXPECT_EQ(tile.get_name(), "voice-" + std::string(nameOf(expected[i].first)));
    const auto labels = testing::findWidgets<Gtk::Label>(tile);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->get_text(), expected[i].second);
    int x = 0;
    int y = 0;
    tile.translate_coordinates(picker, 0, 0, x, y);
    // Index i % 4 is the top tile of the column and i - i % 4 the first tile of the row. For
    // radio, i = 5, these are 1 (chipmunk), which gives the expected x, and 4 (telephone), which
    // gives the expected y.
    auto& first = picker.tile(expected[i % 4].first);
    auto& above = picker.tile(expected[i - i % 4].first);
    int rowX = 0;
    int rowY = 0;
    first.translate_coordinates(picker, 0, 0, rowX, rowY);
    EXPECT_EQ(x, rowX) << "same column as the tile four before";
    int startX = 0;
    int startY = 0;
    above.translate_coordinates(picker, 0, 0, startX, startY);
    EXPECT_EQ(y, startY) << "same row as the first of its row";
    if (i % 4 > 0) {
      auto& left = picker.tile(expected[i - 1].first);
      int leftX = 0;
      int leftY = 0;
      left.translate_coordinates(picker, 0, 0, leftX, leftY);
      EXPECT_EQ(x - (leftX + left.get_allocated_width()), 6) << "6 px between tiles";
    }
  }
  EXPECT_TRUE(picker.tile(V::deep).chosen());
  EXPECT_FALSE(picker.tile(V::normal).chosen());
}

TEST_F(VoiceEffectPickerTest, ATileReportsItsPresetWithTheCurrentIntensity) {
  auto& picker = open({V::deep, 0.3});
  click(picker.tile(V::cave));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].first, (VoiceEffect{V::cave, 0.3}));
  EXPECT_EQ(reports_[0].second, "preset");

  // The slider is driven through its model, without pointer input. The report must hold cave,
  // which shows that the picker kept the clicked preset without a call of setValue().
  picker.intensitySlider().model().commitValue(0.8);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].first, (VoiceEffect{V::cave, 0.8}));
  EXPECT_EQ(reports_[1].second, "intensity");
}

TEST_F(VoiceEffectPickerTest, TheSliderOnlyForPresetsThatUseIntensityAndTheNoteForAllButNormal) {
  auto& picker = open({});
  for (const V preset :
       {V::normal, V::chipmunk, V::deep, V::robot, V::telephone, V::radio, V::cave, V::megaphone}) {
    picker.setValue({preset, 0.25});
    testing::settle();
    SCOPED_TRACE(std::string(nameOf(preset)));
    // Mapped, unlike visible, is also false while a parent is hidden, so this tests what is really
    // shown.
    EXPECT_EQ(picker.intensitySlider().get_mapped(), usesIntensity(preset));
    EXPECT_EQ(picker.note().get_mapped(), preset != V::normal);
    if (usesIntensity(preset)) {
      EXPECT_EQ(picker.intensitySlider().numberBox().get_text(), "25%");
    }
  }
}

TEST_F(VoiceEffectPickerTest, ArrowsMoveBetweenTilesAndEnterPicks) {
  auto& picker = open({V::normal, 0.5});
  picker.tile(V::normal).grab_focus();
  auto& window = window_->window();
  // From normal (0), Right goes to chipmunk (1) and Down adds a row of four, to radio (5).
  testing::tapKey(window, GDK_KEY_Right);
  testing::tapKey(window, GDK_KEY_Down);
  testing::settle();
  EXPECT_TRUE(picker.tile(V::radio).is_focus());
  testing::tapKey(window, GDK_KEY_Return);
  testing::settle();
  // One report after two moves and Return: moving the focus alone reports nothing.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].first.preset, V::radio);
  // The focus stays on radio after the pick, so Up leads back to chipmunk (1) and Left to normal
  // (0), where the space bar picks as Return did.
  testing::tapKey(window, GDK_KEY_Up);
  testing::tapKey(window, GDK_KEY_Left);
  testing::tapKey(window, GDK_KEY_space);
  testing::settle();
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].first.preset, V::normal);
}

TEST_F(VoiceEffectPickerTest, SetValueMovesTheHighlightInPlace) {
  auto& picker = open({V::robot, 0.5});
  // The addresses are taken before the change, to prove that setValue() updates the widgets and
  // does not rebuild them.
  auto* robot = &picker.tile(V::robot);
  auto* slider = &picker.intensitySlider();
  picker.setValue({V::megaphone, 0.7});
  // 400 ms is twice the time allowed for easing, so both highlights must have reached exactly 0
  // and 1.
  testing::pumpFor(400);
  EXPECT_EQ(&picker.tile(V::robot), robot) << "the same widgets";
  EXPECT_EQ(&picker.intensitySlider(), slider);
  EXPECT_FALSE(robot->chosen());
  EXPECT_EQ(robot->highlight(), 0);
  EXPECT_TRUE(picker.tile(V::megaphone).chosen());
  EXPECT_EQ(picker.tile(V::megaphone).highlight(), 1) << "eased in within 200 ms";
  EXPECT_EQ(picker.intensitySlider().numberBox().get_text(), "70%");
  EXPECT_TRUE(reports_.empty()) << "a new value is not a change by the user";
}

}  // namespace
}  // namespace tandrel
