/*
 * Runs tasks under the progress dialog with real GTK windows and checks the answer and what is on
 * screen. run() starts the task and waits until the callback has delivered. Tasks that finish do
 * so through postToMain, so done is called after the task function has returned. An answer is a
 * value, an empty optional for a cancelled task, or an error.
 */
#include "transcribe/ui/progress_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/app_failure.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

// The progress dialogs on screen.
std::vector<Gtk::Dialog*> shownDialogs() {
  std::vector<Gtk::Dialog*> dialogs;
  for (auto* window : Gtk::Window::list_toplevels()) {
    // The cast drops the fixture's plain window, and the visibility check drops dialogs that are
    // hidden but still exist.
    if (auto* dialog = dynamic_cast<Gtk::Dialog*>(window); dialog && dialog->get_visible()) {
      dialogs.push_back(dialog);
    }
  }
  return dialogs;
}

struct ProgressDialogTest : ::testing::Test, testing::GtkReady {
  ProgressDialogTest() { window.show_all(); }

  // Runs the task and waits for the dialog's answer.
  Result<std::optional<bool>> run(ProgressTask task) {
    // The outer optional is empty until the callback runs; the inner one is empty when the task
    // was cancelled.
    std::optional<Result<std::optional<bool>>> answer;
    runWithProgressDialog(window, "Transcribing", std::move(task),
                          [&](Result<std::optional<bool>> r) { answer.emplace(std::move(r)); });
    EXPECT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
    // No test expects false, so a wait that timed out cannot pass for a real answer.
    return answer.value_or(Result<std::optional<bool>>::success(false));
  }

  Gtk::Window window;
};

TEST_F(ProgressDialogTest, ShowsProgressAndGivesTheTaskResult) {
  Gtk::ProgressBar* bar = nullptr;
  const auto answer = run([&](ProgressNotifier& progress, const CancelToken&, auto done) {
    // The dialog must already be visible when the task function is entered.
    auto dialogs = shownDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->get_modal());
    bar = testing::findWidgets<Gtk::ProgressBar>(*dialogs[0]).at(0);
    progress.set(0.25);
    EXPECT_DOUBLE_EQ(bar->get_fraction(), 0.25);
    postToMain([done] { done(Result<bool>::success(true)); });
  });
  EXPECT_EQ(answer.value(), true);
  EXPECT_TRUE(shownDialogs().empty());
}

TEST_F(ProgressDialogTest, ClosesOnAnyErrorAndGivesNoneOnCancel) {
  struct Case {
    const char* name;
    std::function<void(const CancelToken&, std::function<void(Result<bool>)>)> task;
    bool failed;
  };
  const auto fail = [](auto error) {
    return [error](const CancelToken&, std::function<void(Result<bool>)> done) {
      postToMain([done, error] { done(Result<bool>::failure(std::make_exception_ptr(error))); });
    };
  };
  const std::vector<Case> cases = {
      {"other error", fail(ProcessFailure("whisper failed")), true},
      {"thrown at once", [](const CancelToken&, auto) { throw std::runtime_error("no start"); },
       true},
      {"cancelled failure", fail(CancelledFailure("cancelled")), false},
      {"cancel button",
       [](const CancelToken& cancel, std::function<void(Result<bool>)> done) {
         auto dialogs = shownDialogs();
         ASSERT_EQ(dialogs.size(), 1u);
         auto buttons = testing::findWidgets<Gtk::Button>(*dialogs[0]);
         ASSERT_EQ(buttons.size(), 1u);
         buttons[0]->clicked();
         EXPECT_TRUE(cancel.isCancelled());
         EXPECT_EQ(shownDialogs().size(), 1u) << "stays until the task ends";
         // The task reports success although it was cancelled, and the expected answer is still
         // empty: a cancel request outweighs the result.
         postToMain([done] { done(Result<bool>::success(true)); });
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer =
        run([&](ProgressNotifier&, const CancelToken& cancel, auto done) { c.task(cancel, done); });
    EXPECT_EQ(!answer.ok(), c.failed);
    // The cases that do not fail are the cancelled ones, so an answer without an error must be
    // empty here, even for the task that ended with CancelledFailure.
    if (answer.ok()) EXPECT_EQ(answer.value(), std::nullopt);
    EXPECT_TRUE(shownDialogs().empty());
  }
}

}  // namespace
}  // namespace tandrel
