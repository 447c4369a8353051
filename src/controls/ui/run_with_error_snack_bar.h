#pragma once

#include <functional>

#include "controls/guarded_action.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

// Runs the action; when it fails and the context is still mounted, shows
// the error's user message in the context's message bar in the error style.
// onDone gets true on success and false on any error; no error escapes and
// none is logged here. Main thread only.
void runWithErrorSnackBar(Gtk::Widget& context, const AsyncAction& action,
                          std::function<void(bool)> onDone = {});

}  // namespace tandrel
