/*
 * Ties an auto-zoom run to the screen it was started from. It fills an AutoZoomRunUi with
 * callbacks for the options dialog, the transcription step, the progress dialog and the messages,
 * then passes that to runAutoZoomWith(). The callbacks share one weak anchor and look its widget
 * up when they are called, so a run that goes on after the screen has closed finds no widget
 * rather than a dead one.
 */
#include "editor/ui/reframe/auto_zoom_command.h"

#include <gtkmm/widget.h>

#include "controls/ui/message_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/db/row_records.h"
#include "editor/auto_zoom_run.h"
#include "editor/ui/inspector/auto_zoom_dialog.h"
#include "media/transcription_triggers.h"
#include "transcribe/ui/progress_dialog.h"

namespace tandrel {

void runAutoZoom(Gtk::Widget& context, Container& container, TimelineController& controller,
                 std::optional<std::string> segmentId, std::weak_ptr<const void> editor) {
  // The screen's message host outlives the panel that started the run.
  MessageBarHost* host = MessageBarHost::nearest(context);
  // Without a host the context itself is the anchor, and the dialogs and messages stop once that
  // widget is gone.
  const WeakWidget anchor(host ? static_cast<Gtk::Widget&>(*host) : context);

  ProgressDialogRunner progress = [anchor](const std::string& title, ProgressTask task,
                                           ProgressDialogDone done) {
    auto* widget = anchor.get();
    // done is called even with no widget to show the dialog on, since the run waits for it; the
    // empty value reports neither an outcome nor an error.
    if (!widget) return done(Result<std::optional<bool>>::success(std::nullopt));
    runWithProgressDialog(*widget, title, std::move(task), std::move(done));
  };
  auto showMessage = [anchor](const std::string& text, bool error) {
    if (auto* widget = anchor.get()) showMessageSnackBar(*widget, text, error);
  };

  AutoZoomRunUi ui;
  ui.askOptions = [anchor, &container](const AutoZoomOptions&, bool hasSelection,
                                       bool allTranscribed,
                                       std::function<void(std::optional<AutoZoomChoice>)> answer) {
    auto* widget = anchor.get();
    if (!widget) return answer(std::nullopt);
    // The dialog opens with the container's last options, which the run
    // passes as its initial options too.
    askAutoZoomOptions(*widget, container, hasSelection, allTranscribed, std::move(answer));
  };
  ui.ensureTranscribed = [anchor, &container, progress, showMessage, editor](
                             std::vector<MediaAsset> assets, std::function<void(bool)> done) {
    TranscriptionUiContext transcription;
    // Both checks are needed: the anchor may be the message host, which can still be mounted after
    // the editor has gone.
    transcription.isMounted = [anchor, editor] { return anchor.mounted() && !editor.expired(); };
    transcription.showMessage = [showMessage](const std::string& text) {
      showMessage(text, false);
    };
    transcription.runProgressDialog = progress;
    ensureTranscribed(transcription, container, std::move(assets), std::move(done));
  };
  ui.runProgressDialog = progress;
  ui.showMessage = showMessage;
  // editor is moved only here, after ensureTranscribed above has taken its own copy.
  runAutoZoomWith(ui, container, controller, std::move(segmentId), std::move(editor));
}

}  // namespace tandrel
