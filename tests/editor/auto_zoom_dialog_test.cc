/*
 * Drives the auto-zoom options dialog through its own widgets and checks the answer it hands back.
 * Most tests build the dialog with open(), whose callback appends to results_: a confirmed choice,
 * or nullopt for a dismissed dialog. Clicks are followed by a short run of the main loop, so that
 * layout and closing have happened before the checks. The last test goes through
 * askAutoZoomOptions and a container instead, because that is where confirmed options are
 * remembered.
 */
#include "editor/ui/inspector/auto_zoom_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <vector>

#include "controls/dialog_context_test.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "core/container.h"
#include "editor/ui/inspector/duration_slider_row.h"
#include "fx/auto_zoom_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The base class supplies the context_ widget that the dialogs are opened from.
class AutoZoomDialogTest : public testing::DialogContextTest {
 protected:
  void SetUp() override {
    DialogContextTest::SetUp();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  AutoZoomDialog* open(const AutoZoomOptions& initial, bool hasSelection,
                       bool allTranscribed = true) {
    auto* dialog = new AutoZoomDialog(*context_, initial, hasSelection, allTranscribed,
                                      [this](auto choice) { results_.push_back(choice); });
    dialog->show_all();
    testing::pumpFor(20);
    return dialog;
  }
  // Emits the signal GTK sends when a user moves the slider. Calling set_value would change the
  // value without emitting "change-value", so the dialog's handler for user input would not be
  // exercised.
  static void moveZoom(AutoZoomDialog& dialog, double value) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(dialog.zoomSlider().gobj(), "change-value", GTK_SCROLL_JUMP, value,
                          &handled);
  }
  // The visible flag alone covers just the widget itself. A widget inside a hidden parent keeps
  // that flag but is not mapped, so both are needed.
  static bool shown(Gtk::Widget& widget) { return widget.get_visible() && widget.get_mapped(); }

  std::vector<std::optional<AutoZoomChoice>> results_;
};

// Without a selection there is no scope choice and the answer covers the whole timeline. With one,
// the choice appears and starts on false, meaning the selected clip.
TEST_F(AutoZoomDialogTest, TheApplyToChoiceFollowsTheSelection) {
  auto* whole = open({}, false);
  EXPECT_EQ(whole->get_title(), "Auto Zoom");
  EXPECT_EQ(whole->scopeChoice(), nullptr);
  whole->confirmButton().clicked();
  testing::pumpFor(20);

  auto* selected = open({}, true);
  ASSERT_NE(selected->scopeChoice(), nullptr);
  // False is the value of the selected segment here, not a sign that nothing is selected.
  EXPECT_EQ(selected->scopeChoice()->selected(), false);
  EXPECT_TRUE(selected->scopeChoice()->segmentOf(false)->get_active());
  selected->confirmButton().clicked();
  testing::pumpFor(20);

  ASSERT_EQ(results_.size(), 2u);
  EXPECT_EQ(results_[0], (AutoZoomChoice{AutoZoomOptions{}, true}));
  EXPECT_EQ(results_[1], (AutoZoomChoice{AutoZoomOptions{}, false}));
}

// Starts from an interval of 6000 ms, a value that has to survive while its row is hidden.
TEST_F(AutoZoomDialogTest, ConditionalRowsShowAndHideInPlaceAndKeepTheirValues) {
  AutoZoomOptions initial;
  initial.cut = AutoZoomCut::interval;
  initial.intervalMs = 6000;
  auto* dialog = open(initial, false, false);
  EXPECT_TRUE(shown(dialog->intervalRow()));
  EXPECT_FALSE(shown(dialog->transcriptNotice()));
  EXPECT_EQ(dialog->intervalRow().divisions(), 16);
  EXPECT_EQ(dialog->minPieceRow().divisions(), 9);

  dialog->cutChoice().segmentOf(AutoZoomCut::scene)->clicked();
  testing::pumpFor(20);
  EXPECT_FALSE(shown(dialog->intervalRow()));
  // The row is hidden but its value stays in the options, so going back to interval cuts below
  // shows "6.0 s" again.
  EXPECT_EQ(dialog->options().intervalMs, 6000);
  dialog->cutChoice().segmentOf(AutoZoomCut::sentence)->clicked();
  testing::pumpFor(20);
  EXPECT_TRUE(shown(dialog->transcriptNotice())) << "not every clip has a transcript";
  dialog->cutChoice().segmentOf(AutoZoomCut::interval)->clicked();
  testing::pumpFor(20);
  EXPECT_TRUE(shown(dialog->intervalRow()));
  EXPECT_EQ(dialog->intervalRow().valueLabel().get_text(), "6.0 s");

  EXPECT_EQ(dialog->rampRow().valueLabel().get_text(), "0.4 s");
  struct Case {
    AutoZoomStyle style;
    bool ramp;
  };
  // The ramp row belongs to quickIn and to mix. The order makes it appear, disappear and appear
  // again within one dialog.
  for (const Case& c : {Case{AutoZoomStyle::punchIn, false}, Case{AutoZoomStyle::quickIn, true},
                        Case{AutoZoomStyle::slowIn, false}, Case{AutoZoomStyle::zoomOut, false},
                        Case{AutoZoomStyle::mix, true}}) {
    dialog->styleChips().chipOf(c.style)->clicked();
    testing::pumpFor(10);
    EXPECT_EQ(dialog->options().style, c.style);
    EXPECT_EQ(shown(dialog->rampRow()), c.ramp) << int(c.style);
  }
  dialog->dismiss();
  testing::pumpFor(20);
  // Dismissing reports exactly one answer, and it is empty.
  EXPECT_EQ(results_, (std::vector<std::optional<AutoZoomChoice>>{std::nullopt}));
}

// The slider and the chips edit the same zoom value, so a change made in one has to show in the
// other.
TEST_F(AutoZoomDialogTest, TheZoomSliderAndTheIntensityChipsAgree) {
  auto* dialog = open({}, false);
  ChoiceChips<AutoZoomIntensity>& chips = dialog->intensityChips();
  EXPECT_EQ(chips.chipOf(AutoZoomIntensity::subtle)->get_label(), "Subtle 108%");
  EXPECT_EQ(chips.selected(), AutoZoomIntensity::medium);
  EXPECT_EQ(dialog->zoomValueLabel().get_text(), "115%");

  // 1.25 is exactly the strong preset, so moving the slider there selects its chip.
  moveZoom(*dialog, 1.25);
  EXPECT_EQ(chips.selected(), AutoZoomIntensity::strong);
  EXPECT_TRUE(chips.chipOf(AutoZoomIntensity::strong)->get_active());
  // The value is rounded to whole percents: 1.5123 becomes 1.51 and reads "151%". No preset has
  // that value, so no chip stays selected.
  moveZoom(*dialog, 1.5123);
  EXPECT_DOUBLE_EQ(dialog->options().zoom, 1.51);
  EXPECT_EQ(chips.selected(), std::nullopt);
  EXPECT_EQ(dialog->zoomValueLabel().get_text(), "151%");
  chips.chipOf(AutoZoomIntensity::subtle)->clicked();
  EXPECT_DOUBLE_EQ(dialog->options().zoom, 1.08);
  EXPECT_DOUBLE_EQ(dialog->zoomSlider().get_value(), 1.08);
  dialog->dismiss();
  testing::pumpFor(20);
}

// Both dialogs share one container, which carries the confirmed options from the first to the
// second.
TEST_F(AutoZoomDialogTest, ConfirmedOptionsOpenTheNextDialogAndCancelStoresNothing) {
  Container container;
  std::vector<std::optional<AutoZoomChoice>> answers;
  // Returns the first AutoZoomDialog among the toplevel windows, visible or not. An earlier dialog
  // must be gone by then, which is why the main loop runs after the first one is confirmed.
  const auto ask = [&] {
    askAutoZoomOptions(*context_, container, true, true,
                       [&](auto choice) { answers.push_back(choice); });
    testing::pumpFor(20);
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
      if (auto* dialog = dynamic_cast<AutoZoomDialog*>(window)) return dialog;
    }
    return static_cast<AutoZoomDialog*>(nullptr);
  };
  AutoZoomDialog* first = ask();
  ASSERT_NE(first, nullptr);
  first->styleChips().chipOf(AutoZoomStyle::slowIn)->clicked();
  first->followFaceRow().toggle().set_active(false);
  testing::pumpFor(10);
  first->confirmButton().clicked();
  testing::pumpFor(20);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  EXPECT_EQ(answers[0]->options.style, AutoZoomStyle::slowIn);
  EXPECT_FALSE(answers[0]->options.faceFollow);

  AutoZoomDialog* second = ask();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->options(), answers[0]->options);
  // The style is changed before cancelling, so options stored on each edit instead of on
  // confirmation would differ in the last check.
  second->styleChips().chipOf(AutoZoomStyle::zoomOut)->clicked();
  second->cancelButton().clicked();
  testing::pumpFor(20);
  EXPECT_EQ(container.read(lastAutoZoomOptionsProvider)->get(), answers[0]->options);
}

}  // namespace
}  // namespace tandrel
