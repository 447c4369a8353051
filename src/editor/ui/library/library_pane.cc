/*
 * Waits until the editor state has a timeline controller, then builds the one library panel and
 * passes playhead moves on to it. Construction is tried at once and again on each page notice, and
 * does nothing once a panel exists.
 */
#include "editor/ui/library/library_pane.h"

#include "editor/editor_screen_state.h"
#include "editor/ui/library/library_panel.h"

namespace tandrel {

LibraryPane::LibraryPane(EditorScreenState& state)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state) {
  set_name("editor-library-pane");
  subscriptions_.push_back(state_.onPage([this] { ensurePanel(); }));
  subscriptions_.push_back(state_.onPlayhead([this] {
    if (panel_ != nullptr) panel_->timeChanged();
  }));
  ensurePanel();
}

LibraryPane::~LibraryPane() = default;

void LibraryPane::ensurePanel() {
  TimelineController* controller = state_.controller();
  if (panel_ != nullptr || controller == nullptr || state_.closed()) return;
  // The panel's callbacks capture the state by reference rather than through the pane.
  EditorScreenState& state = state_;
  panel_ = Gtk::make_managed<LibraryPanel>(
      state.container(), state, *controller, state.projectId(),
      [&state] { return state.insertionTimeMs(); },
      [&state](const LibraryDropItem& item) { state.addLibraryItem(item); },
      [&state] { state.addAutoCaptions(); }, [&state] { state.setColorMode(true); });
  panel_->show_all();
  pack_start(*panel_, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace tandrel
