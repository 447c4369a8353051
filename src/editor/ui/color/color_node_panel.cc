/*
 * Shows the studio's grade at the playhead as a strip of nodes with an inspector for the selected
 * one. Data runs in a circle: a node action takes a copy of the graph from shownGraph(), edits it
 * and hands the result to setGrade(), while the listeners on the studio and the timeline lead to
 * refresh(), which reads the studio again and brings the widgets in line. The selection lives in
 * the studio as a node id, so it can name a node that the shown graph does not hold. Only the
 * inspector is ever replaced; the other widgets are built once in the constructor, which must
 * finish them before the first refresh().
 */
#include "editor/ui/color/color_node_panel.h"

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <utility>

#include "color/grade_graph_edits.h"
#include "controls/key_activator.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "editor/ui/color/grade_node_strip.h"
#include "l10n/current_texts.h"
#include "timeline/color_studio_controller.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

Gtk::Label* hintLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_xalign(0);
  label->get_style_context()->add_class("dim-label");
  return label;
}

// A null segment is passed over, so the result of segmentOf can be handed in without a check.
void iconSegment(Gtk::ToggleButton* segment, const std::string& icon) {
  if (!segment) return;
  segment->set_image(*Gtk::make_managed<MaterialIcon>(icon, 16));
  // GTK's settings can hide images in buttons; this shows the icon regardless of them.
  segment->set_always_show_image(true);
}

}  // namespace

ColorNodePanel::ColorNodePanel(tandrel::Container& container, ColorStudioController& studio,
                               int64_t playheadMs, GradeNodeInspectorServices services)
    : container_(container),
      studio_(studio),
      playheadMs_(playheadMs),
      services_(std::move(services)) {
  // Done in the body and not in the initializer list: alive_ is declared after services_, so it
  // does not exist yet while services_ is being initialized.
  services_.editorOpen = alive_;
  set_name("color-node-panel");
  // Key presses go to the focused widget and up through its parents. With nothing else in the
  // panel focused, the panel must be able to hold the focus itself for its shortcuts to work.
  set_can_focus(true);
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  const auto& texts = currentTexts();

  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(*scroller_);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column_->set_border_width(12);
  scroller_->add(*column_);

  target_ = Gtk::make_managed<SegmentedChoice<ColorTarget>>(
      std::vector<std::pair<ColorTarget, std::string>>{
          {ColorTarget::clip, texts.gradeScopeThisClip()},
          {ColorTarget::timeline, texts.gradeScopeTimeline()}},
      studio_.target(), [this](const ColorTarget& target) {
        studio_.setTarget(target);
        // A studio that no longer takes changes keeps showing its target.
        target_->select(studio_.target());
      });
  target_->set_name("color-target-switch");
  iconSegment(target_->segmentOf(ColorTarget::clip), "movie");
  iconSegment(target_->segmentOf(ColorTarget::timeline), "view_timeline");
  column_->pack_start(*target_, Gtk::PACK_SHRINK);
  target_->set_margin_bottom(8);

  noClip_ = hintLabel(texts.pickClipToGrade());
  noClip_->set_name("color-no-clip-hint");
  column_->pack_start(*noClip_, Gtk::PACK_SHRINK);

  graded_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  GradeNodeStripActions actions;
  actions.select = [this](const std::string& id) { studio_.selectNode(id); };
  actions.menu = [this](const GradeNode& node, Gtk::Widget& card, const GdkEvent* event) {
    showNodeMenu(node, card, event);
  };
  actions.reorder = [this](int oldIndex, int newIndex) { moveNode(oldIndex, newIndex); };
  actions.add = [this](GradeNodeKind kind) { addNode(kind); };
  actions.toggle = [this](const GradeNode& node) { toggleNode(node); };
  strip_ = Gtk::make_managed<GradeNodeStrip>(std::move(actions));
  graded_->pack_start(*strip_, Gtk::PACK_SHRINK);
  empty_ = hintLabel(texts.noGradeNodesYet());
  empty_->set_name("color-no-nodes-hint");
  graded_->pack_start(*empty_, Gtk::PACK_SHRINK);
  bypass_ = Gtk::make_managed<Gtk::CheckButton>(texts.bypassAllGrades());
  bypass_->set_name("color-bypass-grades");
  bypass_->signal_toggled().connect([this] {
    // refresh() sets the box from the studio, which emits this signal too. The flag keeps that
    // update from being stored as if the user had clicked.
    if (!refreshing_) studio_.setBypass(bypass_->get_active());
  });
  graded_->pack_start(*bypass_, Gtk::PACK_SHRINK);
  inspectorSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  graded_->pack_start(*inspectorSlot_, Gtk::PACK_SHRINK);
  column_->pack_start(*graded_, Gtk::PACK_SHRINK);

  // Shown and hidden by refresh, whatever show_all does.
  for (Gtk::Widget* toggled :
       {static_cast<Gtk::Widget*>(noClip_), static_cast<Gtk::Widget*>(graded_),
        static_cast<Gtk::Widget*>(empty_)}) {
    toggled->set_no_show_all(true);
  }
  // show_all stops at a widget marked no_show_all and does not reach its children. graded_ is such
  // a widget, so the strip, the bypass box and the inspector slot inside it need their own calls
  // below.
  scroller_->show_all();
  target_->show_all();
  strip_->show_all();
  bypass_->show_all();
  inspectorSlot_->show();
  // The subscriptions come after the widgets, because refresh() uses the target switch, the hints,
  // the strip and the bypass box without checking them for null.
  studioListener_ = studio_.listen([this] { refresh(); });
  timelineListener_ = studio_.timeline().addListener([this] { refresh(); });
  refresh();
}

ColorNodePanel::~ColorNodePanel() {
  // Both listeners capture the panel as a plain pointer, so they are dropped before its members
  // go.
  studioListener_ = {};
  studio_.timeline().removeListener(timelineListener_);
  // The menu is made with new and is not managed by a container, so the panel frees it; while no
  // menu has been opened the pointer is null and the delete does nothing.
  delete nodeMenu_;
}

void ColorNodePanel::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  refresh();
}

GradeGraph ColorNodePanel::shownGraph() const { return studio_.gradeFor(playheadMs_); }

std::optional<GradeNode> ColorNodePanel::selectedNode() const {
  const auto& id = studio_.selectedNodeId();
  // No selected id, or an id the graph lacks (the playhead may have moved to another clip), both
  // give an empty result; the studio's selection is left as it is. The node is returned as a copy
  // because the graph is a temporary.
  if (!id) return std::nullopt;
  for (const GradeNode& node : shownGraph().nodes) {
    if (node.id == *id) return node;
  }
  return std::nullopt;
}

void ColorNodePanel::refresh() {
  // Held until the end of the update, so that setting the bypass box below does not write back to
  // the studio.
  refreshing_ = true;
  target_->select(studio_.target());
  // The timeline's grade needs no clip under the playhead, so the hint can only replace the nodes
  // when the target is the clip. In that case `selected` stays empty and the inspector goes as
  // well.
  const bool noClip =
      studio_.target() == ColorTarget::clip && !studio_.clipAt(playheadMs_).has_value();
  noClip_->set_visible(noClip);
  graded_->set_visible(!noClip);
  std::optional<GradeNode> selected;
  if (!noClip) {
    const GradeGraph graph = shownGraph();
    strip_->setGraph(graph, studio_.selectedNodeId());
    empty_->set_visible(graph.nodes.empty());
    if (bypass_->get_active() != studio_.bypassGrades())
      bypass_->set_active(studio_.bypassGrades());
    selected = selectedNode();
  }
  // The inspector is keyed by the target and the node: another node or
  // target starts a fresh one.
  const std::string key =
      selected ? std::string(nameOf(studio_.target())) + "-" + selected->id : std::string();
  const auto clipId =
      studio_.target() == ColorTarget::clip ? studio_.clipAt(playheadMs_) : std::nullopt;
  // Selecting node b after node a under the same target changes the key, so a's inspector is
  // replaced. The key does not name the clip: if the playhead moves to a clip whose selected node
  // has the same id, the inspector stays and learns the new clip through update().
  if (key != inspectorKey_) {
    if (inspector_) inspectorSlot_->remove(*inspector_);  // managed: destroyed
    // Cleared at once, since with an empty key no new inspector follows and the pointer would
    // refer to a destroyed widget.
    inspector_ = nullptr;
    inspectorKey_ = key;
    if (!key.empty()) {
      inspector_ = Gtk::make_managed<GradeNodeInspector>(
          container_, *selected, studio_, playheadMs_, clipId,
          [this](const GradeNode& node, const std::optional<std::string>& fieldKey) {
            replaceNode(node, fieldKey);
          },
          [this](const GradeNode& node) { chooseLut(node); }, services_);
      inspector_->set_name("grade-node-inspector-" + key);
      inspectorSlot_->pack_start(*inspector_, Gtk::PACK_SHRINK);
      inspector_->show_all();
    }
  } else if (inspector_ && selected) {
    // Rows keep their widgets: the same node is shown as stored now.
    inspector_->update(*selected, playheadMs_, clipId);
  }
  refreshing_ = false;
}

// ---- node actions

void ColorNodePanel::setGraph(const GradeGraph& graph, const std::optional<std::string>& key) {
  // Within this class only edits from the inspector bring a key; adding, removing, moving,
  // toggling and the menu's actions leave it empty.
  studio_.setGrade(playheadMs_, graph, key);
}

void ColorNodePanel::replaceNode(const GradeNode& node, const std::optional<std::string>& key) {
  // The qualified name picks the free function that edits a graph; unqualified, the lookup would
  // stop at this method.
  setGraph(tandrel::replaceNode(shownGraph(), node), key);
}

void ColorNodePanel::addNode(GradeNodeKind kind) {
  // The id is chosen against the same copy of the graph that the node is then inserted into, so
  // the two cannot disagree.
  const GradeGraph graph = shownGraph();
  GradeNode node;
  node.id = nextGradeNodeId(graph);
  node.op = defaultOperation(kind);
  const auto selected = selectedNode();
  setGraph(insertNodeAfter(graph, node, selected ? std::optional(selected->id) : std::nullopt));
  // Selected only after the graph is stored: the other way round the studio would name an id that
  // the shown graph does not hold yet, and selectedNode() would come back empty.
  studio_.selectNode(node.id);
  // The node is already stored when the file is asked for, so closing the picker without a choice
  // leaves the new LUT node in the graph.
  if (kind == GradeNodeKind::lut) chooseLut(node);
}

void ColorNodePanel::removeNode(const GradeNode& node) {
  setGraph(removeNodesWithId(shownGraph(), node.id));
  // An empty selection compares unequal to an id, so the selection is cleared only when it named
  // the removed node.
  if (studio_.selectedNodeId() == node.id) studio_.selectNode(std::nullopt);
}

void ColorNodePanel::duplicateNode(const GradeNode& node) {
  const GradeGraph graph = shownGraph();
  // The copy needs an id of its own, as nodes are found, replaced and removed by id. It goes in
  // directly after the original and becomes the selected node.
  GradeNode copy = copyOfNode(node, nextGradeNodeId(graph));
  setGraph(insertNodeAfter(graph, copy, node.id));
  studio_.selectNode(copy.id);
}

void ColorNodePanel::moveNode(int oldIndex, int newIndex) {
  // An empty result means there is no move to make; nothing is stored then.
  if (auto moved = moveNodeToSlot(shownGraph(), oldIndex, newIndex)) setGraph(*moved);
}

void ColorNodePanel::toggleNode(const GradeNode& node) {
  // The node goes back whole with only `enabled` flipped, so its other fields are stored as the
  // caller passed them.
  GradeNode toggled = node;
  toggled.enabled = !node.enabled;
  replaceNode(toggled);
}

void ColorNodePanel::showNodeMenu(const GradeNode& node, Gtk::Widget& anchor,
                                  const GdkEvent* event) {
  const auto& texts = currentTexts();
  // One menu per panel, filled again on each opening: its first entry
  // follows the node's state.
  if (!nodeMenu_) {
    nodeMenu_ = new Gtk::Menu();
    nodeMenu_->set_name("grade-node-menu");
    nodeMenu_->attach_to_widget(*this);
  }
  // get_children returns a separate list, so items can be removed while it is walked. Taking out a
  // managed item destroys it along with the node its handler had captured.
  for (Gtk::Widget* child : nodeMenu_->get_children()) nodeMenu_->remove(*child);
  // The action words serve as widget names and are compared literally in chooseFromMenu(), so a
  // word changed here must be changed there too.
  const std::pair<const char*, std::string> entries[] = {
      {"toggle", node.enabled ? texts.bypassNode() : texts.enableNode()},
      {"duplicate", texts.duplicate()},
      {"reset", texts.resetNode()},
      {"delete", texts.deleteAction()},
  };
  for (const auto& [action, label] : entries) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    item->set_name(action);
    // The choice runs once the menu has closed.
    item->signal_activate().connect([this, action = std::string(action), node] {
      // Built with mem_fun on the panel, which sigc++ tracks: if the panel is destroyed before the
      // idle call runs, the slot is empty and nothing happens. A lambda capturing `this` would not
      // give that.
      Glib::signal_idle().connect_once(
          sigc::bind(sigc::mem_fun(*this, &ColorNodePanel::chooseFromMenu), action, node));
    });
    nodeMenu_->append(*item);
  }
  nodeMenu_->show_all();
  if (event) {
    nodeMenu_->popup_at_pointer(event);
  } else {
    // The menu's top left corner is put at the anchor's bottom left corner.
    nodeMenu_->popup_at_widget(&anchor, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  }
}

void ColorNodePanel::chooseFromMenu(const std::string& action, const GradeNode& node) {
  if (action == "toggle") {
    toggleNode(node);
  } else if (action == "duplicate") {
    duplicateNode(node);
  } else if (action == "reset") {
    replaceNode(resetNode(node));
  } else if (action == "delete") {
    removeNode(node);
  }
}

void ColorNodePanel::chooseLut(const GradeNode& node) {
  Messenger* messenger = container_.read(messengerProvider);
  if (messenger == nullptr) return;
  // The panel can be destroyed while the picker is open, so after pickSingleFile returns no member
  // may be used before `self` has been checked.
  const WeakWidget self(*this);
  const auto picked = pickSingleFile(*messenger, {{"LUT", {"cube"}}});
  if (self.get() == nullptr || !picked) return;
  // The shown node of the id (its other fields may have changed meanwhile),
  // else the given one (a node just added).
  GradeNode target = node;
  for (const GradeNode& shown : shownGraph().nodes) {
    if (shown.id == node.id) {
      target = shown;
      break;
    }
  }
  replaceNode(withLutFile(target, picked->path));
}

// ---- focus and keys

void ColorNodePanel::on_map() {
  Gtk::EventBox::on_map();
  // Only the first showing takes the focus, which makes the shortcuts work without a click. Later
  // showings leave the focus where the user has put it.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  grab_focus();
}

bool ColorNodePanel::on_button_press_event(GdkEventButton* event) {
  // A click that no child has used brings the focus back to the panel, and the shortcuts with it.
  grab_focus();
  return Gtk::EventBox::on_button_press_event(event);
}

bool ColorNodePanel::on_key_press_event(GdkEventKey* event) {
  const KeyPress press = keyPressOf(*event);
  const auto is = [&](std::uint32_t key, bool control, bool shift, bool alt, bool meta) {
    return KeyActivator::forKey(key, control, shift, alt, meta).accepts(press);
  };
  if (is('s', false, false, true, false)) {
    addNode(GradeNodeKind::primary);
    return true;
  }
  if (is('d', true, false, false, false) || is('d', false, false, false, true)) {
    // With no node selected the key still counts as handled, so it is not passed on to the widgets
    // further up.
    if (const auto node = selectedNode()) toggleNode(*node);
    return true;
  }
  if (is('d', false, true, false, false)) {
    studio_.setBypass(!studio_.bypassGrades());
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

}  // namespace tandrel
