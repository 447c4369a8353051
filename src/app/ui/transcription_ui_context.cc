/*
 * Wraps a widget in three callbacks that hold it weakly, so a transcription that outlasts the
 * screen finds it gone instead of touching a dead widget.
 */
#include "app/ui/transcription_ui_context.h"

#include <gtkmm.h>

#include "controls/ui/message_bar.h"
#include "controls/ui/weak_widget.h"
#include "transcribe/ui/progress_dialog.h"

namespace tandrel {

TranscriptionUiContext transcriptionUiContextOf(Gtk::Widget& widget) {
  const WeakWidget weak(widget);
  TranscriptionUiContext context;
  context.isMounted = [weak] { return weak.mounted(); };
  context.showMessage = [weak](const std::string& message) {
    if (auto* alive = weak.get()) showMessageSnackBar(*alive, message);
  };
  context.runProgressDialog = [weak](const std::string& title, ProgressTask task,
                                     ProgressDialogDone done) {
    auto* alive = weak.get();
    if (!alive) {
      // The task is dropped unrun, but done still gets a success without a value, so its caller is
      // not left waiting.
      done(Result<std::optional<bool>>::success(std::nullopt));
      return;
    }
    runWithProgressDialog(*alive, title, std::move(task), std::move(done));
  };
  return context;
}

}  // namespace tandrel
