#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "color/grade_graph.h"
#include "controls/number_field_model.h"

namespace Gtk {
class Button;
class Menu;
class ScrolledWindow;
}  // namespace Gtk

namespace tandrel {

class GradeNodeCard;

// The Material icon of a node kind.
const char* gradeNodeKindIcon(GradeNodeKind kind);

// What the node strip asks of its owner.
struct GradeNodeStripActions {
  std::function<void(const std::string& id)> select;
  // The node's context menu: at the pointer of the event, or at the card
  // when the event is null (a key opened it).
  std::function<void(const GradeNode& node, Gtk::Widget& card, const GdkEvent* event)> menu;
  // The node at oldIndex dropped into the slot newIndex (counted before it
  // is taken out).
  std::function<void(int oldIndex, int newIndex)> reorder;
  std::function<void(GradeNodeKind kind)> add;
  std::function<void(const GradeNode& node)> toggle;
};

// The grade chain as a row of node cards joined by connectors in a
// horizontally scrolling strip 92 px high, then the add-node button with its
// menu of the kinds. A card is selected with a click, toggled with a double
// click, opens its menu with a secondary click (or Menu / Shift+F10) and is
// dragged to another place from the first motion. Cards are kept by node id
// and updated in place. Main thread only.
class GradeNodeStrip : public Gtk::Box {
 public:
  explicit GradeNodeStrip(GradeNodeStripActions actions);
  ~GradeNodeStrip() override;

  void setGraph(const GradeGraph& graph, const std::optional<std::string>& selectedId);

  // The cards in chain order.
  std::vector<GradeNodeCard*> cards() const;
  GradeNodeCard* cardOf(const std::string& id) const;
  Gtk::Button& addButton() { return *add_; }
  // The kind menu, made on the first opening.
  Gtk::Menu* addMenu() const { return addMenu_; }
  void openAddMenu();
  // The slot (0..cards) a pointer at x of the row drops into.
  int slotAt(double rowX) const;
  Gtk::Box& row() { return *row_; }
  // The slot marked while a card is dragged.
  const std::optional<int>& dropSlot() const { return dropSlot_; }

 private:
  friend class GradeNodeCard;
  void dropCard(GradeNodeCard& card, double rowX);
  void addKind(GradeNodeKind kind);
  // The slot a dragged card would drop into, marked with a line; none hides it.
  void showDropSlot(std::optional<int> slot);
  bool drawDropSlot(const Cairo::RefPtr<Cairo::Context>& cr);

  GradeNodeStripActions actions_;
  Gtk::ScrolledWindow* scroller_;
  Gtk::Box* row_;
  Gtk::Button* add_;
  Gtk::Menu* addMenu_ = nullptr;
  // Keyed by the node id, and "#<n>" for a later node of the same id.
  std::map<std::string, GradeNodeCard*> cards_;
  std::vector<GradeNodeCard*> order_;
  std::optional<int> dropSlot_;
};

// One node of the strip: its connector (none for the first) and its card.
class GradeNodeCard : public Gtk::Box {
 public:
  explicit GradeNodeCard(GradeNodeStrip& strip);
  ~GradeNodeCard() override;

  void show(const GradeNode& node, int index, bool selected);

  const GradeNode& node() const { return node_; }
  int index() const { return index_; }
  bool selected() const { return selected_; }
  bool masked() const;
  // The position, kind and label texts as shown.
  std::string positionText() const;
  std::string labelText() const;
  const std::string& iconName() const;
  Gtk::Widget& card();
  Gtk::Widget& connector();
  bool dragging() const { return dragging_; }

 private:
  class Face;
  bool onPress(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onRelease(GdkEventButton* event);
  bool onKey(GdkEventKey* event);
  double rowXOf(double x, double y);

  GradeNodeStrip& strip_;
  GradeNode node_;
  int index_ = 0;
  bool selected_ = false;
  Gtk::Widget* connector_;
  Face* face_;
  // The press of a possible tap or drag, and whether it became a drag.
  bool pressed_ = false;
  bool dragging_ = false;
  bool doubled_ = false;
  DoubleClickDetector doubleClick_;
};

}  // namespace tandrel
