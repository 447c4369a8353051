#include "editor/ui/editor_panes.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "controls/ui/empty_state_view.h"
#include "core/reel_summary.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/inspector/inspector_pane.h"
#include "editor/ui/timeline/timeline_pane.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// The marked stand-in of a panel still to be built.
Gtk::Widget* standIn(const std::string& name, const std::string& icon, const std::string& what) {
  auto* view = Gtk::make_managed<EmptyStateView>(icon, what, "[placeholder]");
  view->set_name(name);
  view->get_style_context()->add_class("editor-pane-stand-in");
  return view;
}

}  // namespace

Gtk::Widget* buildLibraryPane(EditorScreenState&) {
  return standIn("editor-library-pane", "perm_media", "LibraryPanel");
}

Gtk::Widget* buildInspectorPane(EditorScreenState& state) {
  return Gtk::make_managed<InspectorPane>(state);
}

Gtk::Widget* buildTimelinePane(EditorScreenState& state) {
  return Gtk::make_managed<TimelinePane>(state);
}

Gtk::Widget* buildColorNodesPane(EditorScreenState&) {
  return standIn("editor-color-nodes-pane", "account_tree", "ColorNodesPanel");
}

Gtk::Widget* buildColorSidePane(EditorScreenState&) {
  return standIn("editor-color-side-pane", "palette", "ColorSidePanel");
}

Gtk::Widget* buildMixerPanel(EditorScreenState&) {
  auto* panel = standIn("editor-mixer-panel", "tune", "MixerPanel");
  panel->set_size_request(-1, 220);
  return panel;
}

Gtk::Widget* buildReframePanel(EditorScreenState&, bool) { return nullptr; }

Gtk::Widget* buildLevelMeter(EditorScreenState&) {
  auto* meter = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  meter->set_name("editor-level-meter");
  meter->get_style_context()->add_class("editor-pane-stand-in");
  meter->set_vexpand(true);
  return meter;
}

Gtk::Widget* buildEmptyReelDropCard(EditorScreenState& state) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  card->set_name("editor-empty-reel-card");
  card->get_style_context()->add_class("editor-empty-reel-card");
  auto* hint = Gtk::make_managed<Gtk::Label>(currentTexts().emptyReelHint());
  hint->set_line_wrap(true);
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_max_width_chars(28);
  card->set_center_widget(*hint);
  if (auto* controller = state.controller()) {
    const ReelAspect aspect = controller->reel().aspectRatio;
    card->set_size_request(reelAspectWidth(aspect) / 6, reelAspectHeight(aspect) / 6);
  }
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  return card;
}

}  // namespace tandrel
