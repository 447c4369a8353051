/*
 * Walks the bindings in order for a key press and, for Space, asks the shared active preview
 * whether the callback runs now or is left with it.
 */
#include "controls/shortcut_bindings.h"

#include "controls/active_zoomable_preview.h"
#include "controls/shortcut_commands.h"

namespace tandrel {

ActiveZoomablePreview& activeZoomablePreviewProvider() {
  static ActiveZoomablePreview reference;
  return reference;
}

void ShortcutBindings::add(KeyActivator activator, Callback callback) {
  entries_.emplace_back(activator, std::move(callback));
}

bool ShortcutBindings::dispatch(const KeyPress& press, bool repeat) const {
  for (const auto& [activator, callback] : entries_) {
    if (!activator.accepts(press)) continue;
    const auto* preview = activeZoomablePreviewProvider().get();
    if (press.key == shortcut_key::kSpace && preview &&
        (!preview->isIdentity() || preview->isPanning())) {
      // A repeat still counts as taken, so it reaches no later entry.
      if (!repeat) preview->setDeferredSpaceAction(callback);
      return true;
    }
    callback();
    return true;
  }
  return false;
}

}  // namespace tandrel
