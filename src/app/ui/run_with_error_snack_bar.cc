/*
 * Runs an action on behalf of a widget and shows its error message on that widget if it still
 * exists by then.
 */
#include "app/ui/run_with_error_snack_bar.h"

#include "app/ui/message_bar.h"
#include "app/ui/weak_widget.h"

namespace tandrel {

void runWithErrorSnackBar(Gtk::Widget& context, const AsyncAction& action,
                          std::function<void(bool)> onDone) {
  // Both callbacks copy this weak handle, because the widget may be destroyed while the action is
  // running.
  WeakWidget weak(context);
  runGuardedAction(action, {.isMounted = [weak] { return weak.mounted(); },
                            .showError =
                                [weak](const std::string& message) {
                                  if (auto* widget = weak.get()) {
                                    showMessageSnackBar(*widget, message, true);
                                  }
                                },
                            .onDone = std::move(onDone)});
}

}  // namespace tandrel
