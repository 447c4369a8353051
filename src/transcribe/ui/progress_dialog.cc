/*
 * Shows a modal dialog while a task runs and passes the settled outcome to the caller's callback.
 * One shared state holds the widgets, the progress notifier and the cancel token; the finish
 * closure handed to the task keeps it alive after the function returns. Progress changes switch
 * the bar between a fixed value and pulsing, and finish undoes the timer and the listener before
 * it reports.
 */
#include "transcribe/ui/progress_dialog.h"

#include <gtkmm.h>

#include <memory>

#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

constexpr int kPulseMs = 100;

// The dialog and what the task's completion needs; freed when the task
// has ended.
struct ProgressDialogState {
  Gtk::Dialog dialog;
  Gtk::Label title;
  Gtk::ProgressBar bar;
  ProgressNotifier progress;
  CancelToken cancel;
  int listener = 0;
  sigc::connection pulse;
  bool ended = false;

  void showValue() {
    if (auto value = progress.value()) {
      pulse.disconnect();
      // Values outside the range are clamped, so 1.2 shows a full bar. In the other branch a pulse
      // that already runs is left alone, so repeated calls without a value do not stack timers.
      bar.set_fraction(std::clamp(*value, 0.0, 1.0));
    } else if (!pulse.connected()) {
      // The timer holds a bare this, so it must be disconnected before the state is freed; finish
      // does that.
      pulse = Glib::signal_timeout().connect(
          [this] {
            bar.pulse();
            return true;
          },
          kPulseMs);
    }
  }
};

}  // namespace

void runWithProgressDialog(Gtk::Widget& context, const std::string& title, ProgressTask task,
                           ProgressDialogDone done) {
  auto state = std::make_shared<ProgressDialogState>();
  const auto texts = AppLocalizations::of(context);
  auto& dialog = state->dialog;
  dialog.set_modal(true);
  dialog.set_deletable(false);
  dialog.set_resizable(false);
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
    dialog.set_transient_for(*window);
  }
  auto* content = dialog.get_content_area();
  content->set_spacing(12);
  content->set_border_width(16);
  state->title.set_text(title);
  state->title.set_xalign(0);
  state->title.set_line_wrap(true);
  content->pack_start(state->title, Gtk::PACK_SHRINK);
  content->pack_start(state->bar, Gtk::PACK_SHRINK);
  auto* cancel = dialog.add_button(texts.cancel(), Gtk::RESPONSE_CANCEL);
  // The handlers hold weak references because the state owns the dialog: a strong one would form a
  // cycle that keeps both alive.
  std::weak_ptr<ProgressDialogState> weak = state;
  cancel->signal_clicked().connect([weak] {
    if (auto alive = weak.lock()) alive->cancel.cancel();
  });
  // Neither Escape nor the window manager's close dismisses it.
  dialog.signal_delete_event().connect([](GdkEventAny*) { return true; });
  state->listener = state->progress.addListener([weak] {
    if (auto alive = weak.lock()) alive->showValue();
  });
  state->showValue();
  dialog.show_all();

  auto finish = [state, done = std::move(done)](Result<bool> outcome) mutable {
    if (state->ended) return;
    state->ended = true;
    state->pulse.disconnect();
    state->progress.removeListener(state->listener);
    state->dialog.hide();
    // Needs the cancel token as well as the outcome, so it runs before the state is released.
    auto settled = settleProgressTask(state->cancel, outcome);
    // The dialog goes after this call: the task may end inside a handler
    // of one of its widgets.
    postToMain([state] {});
    state.reset();
    done(std::move(settled));
  };
  try {
    task(state->progress, state->cancel, finish);
  } catch (...) {
    // An exception thrown by the task itself becomes a failed outcome, so the dialog still closes
    // and done still gets an answer.
    finish(Result<bool>::failure(std::current_exception()));
  }
}

}  // namespace tandrel
