#pragma once

#include <string>

#include "transcribe/progress_task.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

// Runs the task under a modal dialog over the context's window: the title,
// a progress bar (pulsing while the value is none) and a cancel button that
// cancels the task's token (the dialog stays until the task ends). Closing
// the window does not dismiss it. When the task ends the dialog closes and
// done gets settleProgressTask's answer. Main thread only.
void runWithProgressDialog(Gtk::Widget& context, const std::string& title, ProgressTask task,
                           ProgressDialogDone done);

}  // namespace tandrel
