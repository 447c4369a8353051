#pragma once

#include <gtkmm/eventbox.h>

#include <cstdint>
#include <optional>
#include <string>

#include "color/color_enums.h"
#include "color/grade_graph.h"
#include "core/listener_list.h"
#include "editor/ui/color/grade_node_inspector.h"

namespace Gtk {
class Box;
class CheckButton;
class Label;
class Menu;
class ScrolledWindow;
}  // namespace Gtk

namespace tandrel {

class ColorStudioController;
class Container;
class GradeNodeStrip;
template <class T>
class SegmentedChoice;

// The colour studio's node list: the target switch (this clip or the
// timeline), the grade's node strip, the bypass check box and the selected
// node's inspector. Every node action builds a new graph from the one shown
// and stores it through the studio's setGrade at the playhead; the panel
// keeps no grade of its own. While the keyboard focus is inside it, Alt+S
// adds a primary node, Ctrl+D (or Super+D) toggles the selected node and
// Shift+D flips the bypass; these run before the editor's own keys. It
// follows the studio and the timeline controller in place. Main thread only.
class ColorNodePanel : public Gtk::EventBox {
 public:
  // The services reach the node inspector; the panel adds its own life as
  // the token that lets a face track be stored.
  ColorNodePanel(tandrel::Container& container, ColorStudioController& studio, int64_t playheadMs,
                 GradeNodeInspectorServices services = {});
  ~ColorNodePanel() override;

  void setPlayhead(int64_t playheadMs);

  // The graph shown: the studio's grade of the target at the playhead.
  GradeGraph shownGraph() const;
  // The first shown node of the studio's selected id.
  std::optional<GradeNode> selectedNode() const;

  // ---- node actions
  void setGraph(const GradeGraph& graph, const std::optional<std::string>& key = std::nullopt);
  void replaceNode(const GradeNode& node, const std::optional<std::string>& key = std::nullopt);
  void addNode(GradeNodeKind kind);
  void removeNode(const GradeNode& node);
  void duplicateNode(const GradeNode& node);
  void moveNode(int oldIndex, int newIndex);
  void toggleNode(const GradeNode& node);
  // The node's menu (toggle, duplicate, reset, delete) at the event's
  // pointer, or at the widget without an event.
  void showNodeMenu(const GradeNode& node, Gtk::Widget& anchor, const GdkEvent* event);
  // Asks for a .cube file and makes the node a LUT node of it.
  void chooseLut(const GradeNode& node);

  // ---- parts
  SegmentedChoice<ColorTarget>& targetSwitch() { return *target_; }
  GradeNodeStrip* strip() const { return strip_; }
  Gtk::CheckButton& bypassBox() { return *bypass_; }
  Gtk::Label& noClipHint() { return *noClip_; }
  Gtk::Label& emptyHint() { return *empty_; }
  // The selected node's inspector and its key "<target>-<node id>"; none
  // without a selected node.
  GradeNodeInspector* inspector() const { return inspector_; }
  const std::string& inspectorKey() const { return inspectorKey_; }
  // The last node menu opened.
  Gtk::Menu* nodeMenu() const { return nodeMenu_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  void on_map() override;

 private:
  void refresh();
  void chooseFromMenu(const std::string& action, const GradeNode& node);

  tandrel::Container& container_;
  ColorStudioController& studio_;
  int64_t playheadMs_;
  Subscription studioListener_;
  uint64_t timelineListener_ = 0;
  bool focusedOnce_ = false;
  bool refreshing_ = false;

  Gtk::ScrolledWindow* scroller_;
  Gtk::Box* column_;
  SegmentedChoice<ColorTarget>* target_;
  Gtk::Label* noClip_;
  Gtk::Box* graded_;
  GradeNodeStrip* strip_;
  Gtk::Label* empty_;
  Gtk::CheckButton* bypass_;
  Gtk::Box* inspectorSlot_;
  GradeNodeInspector* inspector_ = nullptr;
  GradeNodeInspectorServices services_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::string inspectorKey_;
  Gtk::Menu* nodeMenu_ = nullptr;
};

}  // namespace tandrel
