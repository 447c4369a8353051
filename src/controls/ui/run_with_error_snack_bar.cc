/*
 * Connects a guarded action to the message bar through callbacks that hold the context widget only
 * weakly.
 */
#include "controls/ui/run_with_error_snack_bar.h"

#include "controls/ui/message_bar.h"
#include "controls/ui/weak_widget.h"

namespace tandrel {

void runWithErrorSnackBar(Gtk::Widget& context, const AsyncAction& action,
                          std::function<void(bool)> onDone) {
  // Captured by value below, since this local is gone once the function returns.
  WeakWidget weak(context);
  runGuardedAction(action, {.isMounted = [weak] { return weak.mounted(); },
                            .showError =
                                [weak](const std::string& message) {
                                  // The widget may be gone by now; then no message is shown.
                                  if (auto* widget = weak.get()) {
                                    showMessageSnackBar(*widget, message, true);
                                  }
                                },
                            .onDone = std::move(onDone)});
}

}  // namespace tandrel
