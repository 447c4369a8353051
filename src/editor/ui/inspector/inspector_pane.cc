/*
 * Puts an inspector panel into the pane as soon as the screen state has a controller and is not
 * closed, then passes playhead moves on to it.
 */
#include "editor/ui/inspector/inspector_pane.h"

#include "editor/editor_screen_state.h"
#include "editor/ui/inspector/inspector_panel.h"

namespace tandrel {

InspectorPane::InspectorPane(EditorScreenState& state)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state) {
  set_name("editor-inspector-pane");
  subscriptions_.push_back(state_.onPage([this] { ensurePanel(); }));
  subscriptions_.push_back(state_.onPlayhead([this] {
    if (panel_) panel_->setPlayhead(state_.playheadMs());
  }));
  // Covers a controller that is already there; otherwise a later page notification makes the
  // panel.
  ensurePanel();
}

InspectorPane::~InspectorPane() = default;

void InspectorPane::ensurePanel() {
  TimelineController* controller = state_.controller();
  if (panel_ != nullptr || controller == nullptr || state_.closed()) return;
  // The seek callback captures the screen state itself, not the pane.
  EditorScreenState& state = state_;
  panel_ = Gtk::make_managed<InspectorPanel>(
      state.container(), *controller, state.playheadMs(),
      [&state](int64_t timeMs) { state.seekPreview(timeMs); }, state.ui().editSegmentCrop);
  panel_->show_all();
  pack_start(*panel_, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace tandrel
