// The crop editor's dialog and the reel format menu under Xvfb.
#include "fx/ui/reframe_editor_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "core/app_failure.h"
#include "fx/ui/reel_format_menu.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Plans until cancelled (counting its runs), fails with a message, or
// answers one key at the range start.
struct FakePlanner {
  // Shared and atomic because the planner gets copies of the pointers and runs off the test's
  // thread: its waiting loop would otherwise block the very key press that cancels it.
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  // True from just before the progress report until the loop has seen the cancel. A run that fails
  // or answers never sets it.
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  // Takes precedence over answer when both are set.
  std::optional<std::string> failWith;
  bool answer = false;

  // failWith and answer are captured by value, so they must be set before open() calls this. The
  // two counters stay shared, so the test sees changes made by runs that start later.
  SegmentReframePlanner planner() const {
    return [runs = runs, running = running, failWith = failWith, answer = answer](
               const ReframeEditorRequest&, int64_t start, int64_t, ReframeMode mode, bool,
               const CancelToken& cancel,
               const std::function<void(double)>& onProgress) -> ReframeSettings {
      // Counted ahead of the branches, so failing and answering runs are included.
      ++*runs;
      if (failWith) throw ValidationFailure(*failWith);
      // The key's time is the start the dialog passed in, and the mode is echoed, so the result
      // shows which arguments arrived.
      if (answer) return ReframeSettings{.mode = mode, .keyframes = {{start, 0.4}}};
      *running = true;
      // Comes after running is set, so a test that needs the bar to have moved has to wait for
      // both.
      onProgress(0.25);
      while (!cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      *running = false;
      throw CancelledFailure("cancelled");
    };
  }
};

// Gives each test a parent window for the dialog and collects the dialog's answer in answered_ and
// result_.
class ReframeEditorDialogTest : public ::testing::Test {
 protected:
  ReframeEditorDialogTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    window_.show(*Gtk::make_managed<Gtk::Label>("editor"));
  }
  ~ReframeEditorDialogTest() override { setCurrentTexts(previous_); }

  // Opens the dialog on a segment of 0 to 4000 ms. The answer callback writes into the fixture, so
  // each test that opens a dialog waits for answered_ before it ends.
  ReframeEditorDialog& open(bool overlay, const FakePlanner& fake,
                            ReframeMode mode = ReframeMode::autoFace) {
    answered_ = false;
    ReframeEditorRequest request;
    request.asset.width = 1920;
    request.asset.height = 1080;
    request.startMode = mode;
    request.segment = {.id = "s1", .startMs = 0, .endMs = 4000};
    request.overlay = overlay;
    auto* dialog = new ReframeEditorDialog(window_.window(), request, fake.planner(),
                                           [this](std::optional<ReframeEditorResult> result) {
                                             answered_ = true;
                                             result_ = std::move(result);
                                           });
    dialog->show_all();
    EXPECT_TRUE(testing::waitUntilPlaced(*dialog));
    return *dialog;
  }

  AppLocalizations previous_;
  testing::GtkReady gtk_;
  testing::TestWindow window_;
  // Needed beside result_ because an empty result_ can mean both "cancelled" and "no answer yet".
  bool answered_ = false;
  std::optional<ReframeEditorResult> result_;
};

TEST_F(ReframeEditorDialogTest, RowsFollowTheItemAndTheMode) {
  FakePlanner fake;
  for (const bool overlay : {false, true}) {
    SCOPED_TRACE(overlay);
    auto& dialog = open(overlay, fake);
    EXPECT_EQ(dialog.get_title(), "Advance Crop");
    // An overlay item has no multi-face mode and no range choice; the accessors then return null,
    // which is why the range part below is skipped for it.
    EXPECT_EQ(dialog.modeChoice().segmentOf(ReframeMode::autoFaceMulti) != nullptr, !overlay);
    EXPECT_EQ(dialog.rangeChoice() != nullptr, !overlay);
    EXPECT_TRUE(dialog.panRow().get_visible());
    // clicked() emits the signal directly, so the rows have changed by the time it returns and no
    // wait is needed.
    dialog.modeChoice().segmentOf(ReframeMode::center)->clicked();
    EXPECT_EQ(dialog.state().mode(), ReframeMode::center);
    EXPECT_FALSE(dialog.panRow().get_visible());
    dialog.modeChoice().segmentOf(ReframeMode::autoFace)->clicked();
    EXPECT_TRUE(dialog.panRow().get_visible());
    if (!overlay) {
      // The entry sits two levels below the row that is hidden. get_visible() reads one widget's
      // own flag, while is_visible() below also needs its ancestors to be visible.
      EXPECT_FALSE(dialog.fromEntry()->get_parent()->get_parent()->get_visible());
      dialog.rangeChoice()->segmentOf(false)->clicked();
      EXPECT_TRUE(dialog.fromEntry()->is_visible());
      // A bad range shows the message; typing clears it.
      dialog.toEntry()->set_text("00:09.000");
      // 9000 ms lies beyond the segment's end at 4000 ms.
      dialog.confirmButton().clicked();
      EXPECT_TRUE(dialog.errorLabel().get_visible());
      EXPECT_EQ(dialog.errorLabel().get_text(), "Invalid range (at least 0.3 s inside the clip)");
      // The message goes as soon as the text changes, before the range is confirmed again.
      dialog.toEntry()->set_text("00:03.000");
      EXPECT_FALSE(dialog.errorLabel().get_visible());
    }
    dialog.cancelButton().clicked();
    ASSERT_TRUE(testing::waitUntil([&] { return answered_; }));
    EXPECT_EQ(result_, std::nullopt);
  }
  // The refused range was stopped in the dialog and never reached the planner.
  EXPECT_EQ(*fake.runs, 0);
}

// Closing takes two steps while planning: the first Escape or Cancel stops the run and keeps the
// dialog open, and the next one, with nothing running, answers with no result.
TEST_F(ReframeEditorDialogTest, EscapeCancelsPlanningThenCloses) {
  FakePlanner fake;
  auto& dialog = open(false, fake);
  // The key presses below are sent to the dialog, so its window has to be active.
  testing::activateWindow(dialog);
  dialog.confirmButton().clicked();
  // The planner marks itself running before it reports 0.25, and the report still has to reach the
  // bar, hence both conditions.
  ASSERT_TRUE(
      testing::waitUntil([&] { return *fake.running && dialog.progressBar().get_fraction() > 0; }));
  EXPECT_FALSE(dialog.confirmButton().get_sensitive());
  EXPECT_FALSE(dialog.modeChoice().get_sensitive());
  EXPECT_TRUE(dialog.progressBar().is_visible());

  testing::tapKey(dialog, GDK_KEY_Escape);
  // The planner looks at the token every 5 ms, so it stops shortly after the key and not during
  // it.
  ASSERT_TRUE(testing::waitUntil([&] { return !*fake.running; }));
  EXPECT_FALSE(dialog.state().busy());
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_FALSE(answered_);
  EXPECT_TRUE(dialog.confirmButton().get_sensitive());

  // The Cancel button while busy does the same.
  dialog.confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return bool(*fake.running); }));
  dialog.cancelButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !*fake.running; }));
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_FALSE(answered_);

  testing::tapKey(dialog, GDK_KEY_Escape);
  ASSERT_TRUE(testing::waitUntil([&] { return answered_; }));
  EXPECT_EQ(result_, std::nullopt);
  // One run for each press of the confirm button; cancelling started nothing new.
  EXPECT_EQ(*fake.runs, 2);
}

// The failure's message is shown unchanged and the dialog stays open without an answer, so the
// user can try again.
TEST_F(ReframeEditorDialogTest, PlanningErrorsShowInTheDialog) {
  FakePlanner fake;
  fake.failWith = "Project not found";
  auto& dialog = open(false, fake);
  dialog.confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog.errorLabel().get_visible(); }));
  EXPECT_EQ(dialog.errorLabel().get_text(), "Project not found");
  EXPECT_FALSE(dialog.progressBar().is_visible());
  EXPECT_FALSE(answered_);
  // No run is active after the error, so a single dismissal closes the dialog.
  dialog.dismiss();
  ASSERT_TRUE(testing::waitUntil([&] { return answered_; }));
}

// Return in an entry does the work of the confirm button. "00:01.000" and "00:02.500" become 1000
// and 2500 ms.
TEST_F(ReframeEditorDialogTest, EnterAppliesTheTypedRange) {
  FakePlanner fake;
  fake.answer = true;
  auto& dialog = open(false, fake, ReframeMode::center);
  dialog.rangeChoice()->segmentOf(false)->clicked();
  dialog.fromEntry()->set_text("00:01.000");
  dialog.toEntry()->set_text("00:02.500");
  testing::activateWindow(dialog);
  dialog.toEntry()->grab_focus();
  testing::tapKey(dialog, GDK_KEY_Return);
  ASSERT_TRUE(testing::waitUntil([&] { return answered_; }));
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->startMs, 1000);
  EXPECT_EQ(result_->endMs, 2500);
  EXPECT_EQ(result_->reframe.mode, ReframeMode::center);
  // The key stands at 1000, the start given to the planner, so the typed range was used for
  // planning and not just copied into the result.
  EXPECT_EQ(result_->reframe.keyframes, (SharedList<CropKeyframe>{{1000, 0.4}}));
}

TEST_F(ReframeEditorDialogTest, FormatMenuCommitsEachChoice) {
  // Declared before the window, so it is destroyed after it: both menus refer to this controller.
  auto controller = testing::makeController({testing::seg("s1", 0, 4000)});
  auto* full = Gtk::make_managed<ReelFormatMenu>(*controller, false);
  auto* compact = Gtk::make_managed<ReelFormatMenu>(*controller, true);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->pack_start(*full);
  row->pack_start(*compact);
  testing::TestWindow window;
  window.show(*row);
  EXPECT_EQ(full->text(), "9:16 • 1080×1920");
  EXPECT_EQ(compact->get_tooltip_text(), "9:16 • 1080×1920");
  EXPECT_TRUE(full->get_can_focus());

  full->aspectItem(ReelAspect::square1x1).activate();
  full->modeItem(ReframeMode::autoFace).activate();
  EXPECT_EQ(controller->reel().aspectRatio, ReelAspect::square1x1);
  EXPECT_EQ(controller->reel().reframe, ReframeMode::autoFace);
  // Aspect and mode are separate undo steps.
  EXPECT_EQ(controller->undoCount(), 2U);
  EXPECT_EQ(compact->get_tooltip_text(), "1:1 • 1080×1080");
  // The current choice again: nothing to undo.
  compact->modeItem(ReframeMode::autoFace).activate();
  EXPECT_EQ(controller->undoCount(), 2U);
  // Takes back the mode alone, from autoFace to the initial center; the aspect chosen before it
  // stays.
  controller->undo();
  EXPECT_EQ(controller->reel().reframe, ReframeMode::center);
  EXPECT_EQ(controller->reel().aspectRatio, ReelAspect::square1x1);
  EXPECT_EQ(compact->get_tooltip_text(), "1:1 • 1080×1080");
}

// The popup's entries are made when the button first opens it; until then
// the button stays usable with its empty popup.
TEST_F(ReframeEditorDialogTest, FormatMenuFillsItsPopupWhenFirstOpened) {
  auto controller = testing::makeController({testing::seg("s1", 0, 4000)});
  auto* button = Gtk::make_managed<ReelFormatMenu>(*controller, false);
  testing::TestWindow window;
  window.show(*button);
  // GTK disables a menu button that has no popup, so an empty menu is attached from the start to
  // keep the button sensitive.
  Gtk::Menu* popup = button->get_popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->get_children().empty());
  EXPECT_TRUE(button->get_sensitive());

  button->set_active(true);
  ASSERT_TRUE(testing::waitUntil([&] { return popup->get_mapped(); }));
  // The count comes from the two lists, so it follows when an aspect or a mode is added; the 3
  // entries on top are fixed.
  EXPECT_EQ(popup->get_children().size(), kReelFormatAspects.size() + kReelFormatModes.size() + 3);
  popup->popdown();
}

// A label comes from the lookup when it returns a string and from the built-in text when it
// returns nothing. The built-in texts are not all English.
TEST(ReelFormatLabelsTest, LabelsAndBuiltInFallback) {
  EXPECT_EQ(reelAspectEntryLabel(ReelAspect::portrait4x5), "4:5  1080×1350");
  const EnumLabelLookup none = [](std::string_view, std::string_view) {
    return std::optional<std::string>();
  };
  EXPECT_EQ(reframeModeLabel(ReframeMode::fitBlur, none), "Fit + blur");
  EXPECT_EQ(reframeModeLabel(ReframeMode::autoFaceMulti, none), "Crop otomatis (multi wajah)");
  // Joins its two arguments, which makes visible that the lookup is called with the enum's name
  // and the value's name.
  const EnumLabelLookup some = [](std::string_view e, std::string_view v) {
    return std::optional<std::string>(std::string(e) + "." + std::string(v));
  };
  EXPECT_EQ(reframeModeLabel(ReframeMode::fitBlur, some), "ReframeMode.fitBlur");
}

}  // namespace
}  // namespace tandrel
