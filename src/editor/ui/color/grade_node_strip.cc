/*
 * Shows a grade graph as a scrolling row of cards and turns clicks, drags and keys on them into
 * calls of the owner's actions. Data comes in through setGraph, which reuses or creates a card per
 * node; each card keeps a copy of its node and passes it on to its Face for display. Input goes
 * the other way: the card listens to its Face, asks the strip which slot lies under the pointer
 * and calls an action. The strip does not change the graph itself, so a new order or selection
 * shows only after the next setGraph.
 */
#include "editor/ui/color/grade_node_strip.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <utility>

#include "color/grade_node_labels.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr int kStripHeight = 92;
constexpr int kCardWidth = 84;
// Also places the drop marker: half of it, 7 px, puts the line in the middle of the gap between
// two cards.
constexpr int kConnectorLength = 14;
constexpr int kConnectorThickness = 2;

// The theme's outline colour: its border colour, else white at 8 %.
Rgba outlineColor(Gtk::Widget& widget) {
  Gdk::RGBA color;
  if (widget.get_style_context()->lookup_color("border_color", color)) {
    return {color.get_red(), color.get_green(), color.get_blue(), color.get_alpha()};
  }
  return kWhite.withOpacity(0.08);
}

// The line joining two cards.
class Connector : public Gtk::DrawingArea {
 public:
  Connector() {
    set_size_request(kConnectorLength, kConnectorThickness);
    // Centring keeps the 2 px height; a stretched connector would fill the whole card height,
    // since on_draw paints its full allocation.
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const Rgba c = outlineColor(*this);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
    cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    cr->fill();
    return true;
  }
};

}  // namespace

// The switch has no default, so a compiler can warn when a new kind lacks an icon. The return
// after it covers values outside the enum.
const char* gradeNodeKindIcon(GradeNodeKind kind) {
  switch (kind) {
    case GradeNodeKind::primary:
      return "tonality";
    case GradeNodeKind::curves:
      return "show_chart";
    case GradeNodeKind::hsl:
      return "palette";
    case GradeNodeKind::cst:
      return "compare_arrows";
    case GradeNodeKind::lut:
      return "grid_on";
    case GradeNodeKind::match:
      return "photo";
    case GradeNodeKind::film:
      return "theaters";
    case GradeNodeKind::glow:
      return "flare";
    case GradeNodeKind::halation:
      return "wb_twilight";
    case GradeNodeKind::grain:
      return "grain";
    case GradeNodeKind::blur:
      return "blur_on";
    case GradeNodeKind::sharpen:
      return "details";
    case GradeNodeKind::denoise:
      return "auto_fix_high";
  }
  return "tune";
}

// The card itself: 84 px wide, a border of 2 px in the primary colour when
// selected and 1 px in the outline colour otherwise; the position, the mask
// mark and the kind icon on top, the label below.
class GradeNodeCard::Face : public Gtk::EventBox {
 public:
  Face() : column_(Gtk::ORIENTATION_VERTICAL, 0), top_(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name("grade-node-card");
    get_style_context()->add_class("grade-node-card");
    set_size_request(kCardWidth, -1);
    // An event box takes no focus by default, and without focus the key handler would get no
    // events.
    set_can_focus(true);
    // Without a visible window the box paints no background, so what lies behind shows around the
    // rounded border.
    set_visible_window(false);
    set_app_paintable(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::KEY_PRESS_MASK);
    column_.set_border_width(6);
    position_.set_xalign(0);
    position_.get_style_context()->add_class("caption");
    top_.pack_start(position_, Gtk::PACK_SHRINK);
    // Packed from the end, so the kind icon comes first to sit at the far right, with the mask
    // mark to its left.
    top_.pack_end(kindIcon_, Gtk::PACK_SHRINK);
    top_.pack_end(maskIcon_, Gtk::PACK_SHRINK);
    column_.pack_start(top_, Gtk::PACK_SHRINK);
    label_.set_xalign(0);
    label_.set_yalign(1);
    label_.set_line_wrap(true);
    label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label_.set_lines(2);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps the label's natural width tiny, so a long name wraps to two lines and is then cut off
    // instead of widening the card.
    label_.set_max_width_chars(1);
    label_.set_hexpand(true);
    column_.pack_end(label_, Gtk::PACK_SHRINK);
    add(column_);
    show_all();
  }

  // Setters run only on a real change where they would cause a new layout or redraw. A drag also
  // ends here: the dimmed opacity differs from the node's own value and is put back.
  void show(const GradeNode& node, int index, bool selected) {
    const std::string position = std::to_string(index + 1);
    if (position_.get_text() != position) position_.set_text(position);
    maskIcon_.set_visible(node.mask.has_value());
    kindIcon_.setName(gradeNodeKindIcon(kindOf(node.op)));
    // A node without its own label shows the name of its kind.
    const std::string label = node.label.empty() ? gradeNodeKindLabel(kindOf(node.op)) : node.label;
    if (label_.get_text() != label) label_.set_text(label);
    const double opacity = node.enabled ? 1 : 0.4;
    if (get_opacity() != opacity) set_opacity(opacity);
    if (selected_ != selected) {
      selected_ = selected;
      // Selection changes only the painted border, so no child widget would trigger this redraw.
      queue_draw();
    }
  }

  bool masked() const { return maskIcon_.get_visible(); }
  std::string positionText() const { return position_.get_text(); }
  std::string labelText() const { return label_.get_text(); }
  const std::string& iconName() const { return kindIcon_.name(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double line = selected_ ? 2 : 1;
    const Rgba c = selected_ ? kBrandAccent : outlineColor(*this);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
    cr->set_line_width(line);
    // A stroke is centred on its path, so the path is inset by half the line. At 2 px and a width
    // of 84 it runs from 1 to 83 and the stroke covers 0 to 84 without being clipped.
    roundedRectPath(cr, line / 2, line / 2, w - line, h - line, 8);
    cr->stroke();
    if (has_focus()) {
      get_style_context()->render_focus(cr, 2, 2, w - 4, h - 4);
    }
    // The base class draws the children, so they come out on top of the border and the focus ring.
    return Gtk::EventBox::on_draw(cr);
  }

 private:
  Gtk::Box column_;
  Gtk::Box top_;
  Gtk::Label position_;
  MaterialIcon maskIcon_{"vignette", 12};
  MaterialIcon kindIcon_{"tune", 14};
  Gtk::Label label_;
  bool selected_ = false;
};

// The handlers are connected to run before the default ones, so returning true from them ends the
// event there. The connector belongs to the card on its right, which is why the first card hides
// its own.
GradeNodeCard::GradeNodeCard(GradeNodeStrip& strip)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), strip_(strip) {
  connector_ = Gtk::make_managed<Connector>();
  pack_start(*connector_, Gtk::PACK_SHRINK);
  face_ = Gtk::make_managed<Face>();
  pack_start(*face_, Gtk::PACK_SHRINK);
  face_->signal_button_press_event().connect(sigc::mem_fun(*this, &GradeNodeCard::onPress), false);
  face_->signal_motion_notify_event().connect(sigc::mem_fun(*this, &GradeNodeCard::onMotion),
                                              false);
  face_->signal_button_release_event().connect(sigc::mem_fun(*this, &GradeNodeCard::onRelease),
                                               false);
  face_->signal_key_press_event().connect(sigc::mem_fun(*this, &GradeNodeCard::onKey), false);
  show_all();
}

GradeNodeCard::~GradeNodeCard() = default;

void GradeNodeCard::show(const GradeNode& node, int index, bool selected) {
  // The copies serve later events: the actions get node_, the slot tests use index_, and the end
  // of a drag shows the face again from all three.
  node_ = node;
  index_ = index;
  selected_ = selected;
  connector_->set_visible(index > 0);
  face_->show(node, index, selected);
}

bool GradeNodeCard::masked() const { return face_->masked(); }
std::string GradeNodeCard::positionText() const { return face_->positionText(); }
std::string GradeNodeCard::labelText() const { return face_->labelText(); }
const std::string& GradeNodeCard::iconName() const { return face_->iconName(); }
Gtk::Widget& GradeNodeCard::card() { return *face_; }
Gtk::Widget& GradeNodeCard::connector() { return *connector_; }

// Converts from the face to the row, so the result does not depend on how far the strip is
// scrolled. The position is cut to whole pixels and the vertical part is dropped.
double GradeNodeCard::rowXOf(double x, double y) {
  int rowX = 0;
  int rowY = 0;
  face_->translate_coordinates(strip_.row(), static_cast<int>(x), static_cast<int>(y), rowX, rowY);
  return rowX;
}

bool GradeNodeCard::onPress(GdkEventButton* event) {
  // GTK sends extra double and triple press events besides the plain ones. They are swallowed,
  // since doubleClick_ works from the plain presses.
  if (event->type != GDK_BUTTON_PRESS) return true;
  face_->grab_focus();
  if (event->button == 3) {
    // A menu press disarms the card, so neither motion nor release acts on an earlier left press.
    pressed_ = false;
    if (strip_.actions_.menu) {
      strip_.actions_.menu(node_, *face_, reinterpret_cast<const GdkEvent*>(event));
    }
    return true;
  }
  if (event->button != 1) return false;
  pressed_ = true;
  dragging_ = false;
  doubled_ = doubleClick_.press(event->time, event->x_root, event->y_root);
  if (doubled_) {
    // Disarming makes the second release do nothing. A double click thus selects on its first
    // release and toggles on its second press, without selecting again.
    pressed_ = false;
    if (strip_.actions_.toggle) strip_.actions_.toggle(node_);
  }
  return true;
}

bool GradeNodeCard::onMotion(GdkEventMotion* event) {
  if (!pressed_ || (event->state & GDK_BUTTON1_MASK) == 0) return false;
  // A move with the button held drags at once: no long press first.
  if (!dragging_) {
    dragging_ = true;
    // Done once per drag, as repeating it on each motion would fade the card out. An enabled card
    // goes from 1 to 0.6, a disabled one from 0.4 to 0.24.
    face_->set_opacity(face_->get_opacity() * 0.6);
  }
  const int slot = strip_.slotAt(rowXOf(event->x, event->y));
  // Slots are the gaps between cards, so card 2 lies between slots 2 and 3. Dropping it in either
  // changes nothing, and no marker is shown for them.
  strip_.showDropSlot(slot == index_ || slot == index_ + 1 ? std::nullopt : std::optional(slot));
  return true;
}

bool GradeNodeCard::onRelease(GdkEventButton* event) {
  if (event->button != 1 || !pressed_) return false;
  pressed_ = false;
  const bool dragged = dragging_;
  dragging_ = false;
  if (dragged) {
    strip_.showDropSlot(std::nullopt);
    // Restores the opacity that the drag lowered.
    face_->show(node_, index_, selected_);
    const int slot = strip_.slotAt(rowXOf(event->x, event->y));
    // A drop in the card's own slot is a tap.
    if (slot != index_ && slot != index_ + 1) {
      // The press that began the drag must not count as the first half of a double click.
      doubleClick_.forget();
      strip_.dropCard(*this, rowXOf(event->x, event->y));
      return true;
    }
  }
  // Selecting waits for the release, so a press that turns into a real move does not change the
  // selection.
  if (strip_.actions_.select) strip_.actions_.select(node_.id);
  return true;
}

bool GradeNodeCard::onKey(GdkEventKey* event) {
  // Leaves out lock keys such as Caps Lock and Num Lock, which would otherwise make the
  // comparisons below fail.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const bool menuKey = event->keyval == GDK_KEY_Menu && mods == 0;
  const bool shiftF10 = event->keyval == GDK_KEY_F10 && mods == GDK_SHIFT_MASK;
  if (menuKey || shiftF10) {
    // There is no pointer event to place the menu by, so the action gets null and the card as its
    // anchor.
    if (strip_.actions_.menu) strip_.actions_.menu(node_, *face_, nullptr);
    return true;
  }
  const bool activate = (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                         event->keyval == GDK_KEY_space) &&
                        mods == 0;
  if (activate) {
    if (strip_.actions_.select) strip_.actions_.select(node_.id);
    return true;
  }
  return false;
}

GradeNodeStrip::GradeNodeStrip(GradeNodeStripActions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), actions_(std::move(actions)) {
  set_name("grade-node-strip");
  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller_->set_size_request(-1, kStripHeight);
  scroller_->set_hexpand(true);
  row_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row_->set_name("grade-node-row");
  row_->set_border_width(4);
  scroller_->add(*row_);
  // Connected after the row's own drawing, so the marker lies on top of the cards.
  row_->signal_draw().connect(sigc::mem_fun(*this, &GradeNodeStrip::drawDropSlot), true);
  pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);
  add_ = Gtk::make_managed<Gtk::Button>();
  add_->set_name("grade-add-node");
  add_->add(*Gtk::make_managed<MaterialIcon>("add", 20));
  add_->set_valign(Gtk::ALIGN_CENTER);
  add_->set_relief(Gtk::RELIEF_NONE);
  nameIconButton(*add_, currentTexts().addNode());
  add_->signal_clicked().connect([this] { openAddMenu(); });
  pack_start(*add_, Gtk::PACK_SHRINK);
  show_all();
}

GradeNodeStrip::~GradeNodeStrip() {
  // The menu is made with new and is not managed by a container, so the strip owns it.
  if (addMenu_) delete addMenu_;
}

// The menu is built at the first opening and kept, so later openings only pop it up.
void GradeNodeStrip::openAddMenu() {
  if (!addMenu_) {
    addMenu_ = new Gtk::Menu();
    addMenu_->set_name("grade-add-node-menu");
    addMenu_->attach_to_widget(*add_);
    for (const auto& [kind, name] : gradeNodeKindNames()) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>();
      item->set_name(std::string(name));
      auto* rowBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      rowBox->set_size_request(-1, 48);
      rowBox->pack_start(*Gtk::make_managed<MaterialIcon>(gradeNodeKindIcon(kind), 18),
                         Gtk::PACK_SHRINK);
      auto* label = Gtk::make_managed<Gtk::Label>(gradeNodeKindLabel(kind));
      label->set_ellipsize(Pango::ELLIPSIZE_END);
      label->set_xalign(0);
      rowBox->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
      item->add(*rowBox);
      // The choice runs once the menu has closed.
      item->signal_activate().connect([this, kind = kind] {
        // Binding through mem_fun ties the pending call to the strip: if the strip is destroyed
        // first, the call does nothing. A lambda holding this would still run.
        Glib::signal_idle().connect_once(
            sigc::bind(sigc::mem_fun(*this, &GradeNodeStrip::addKind), kind));
      });
      addMenu_->append(*item);
    }
    addMenu_->show_all();
  }
  // Puts the menu's top right corner at the button's bottom right corner.
  addMenu_->popup_at_widget(add_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
}

// Matches cards to nodes by id, so a card that stays keeps its widget, focus and press state.
// Cards found are moved out of cards_, and whatever is left there afterwards has no node any more
// and is removed.
void GradeNodeStrip::setGraph(const GradeGraph& graph,
                              const std::optional<std::string>& selectedId) {
  std::map<std::string, GradeNodeCard*> kept;
  std::vector<GradeNodeCard*> order;
  std::map<std::string, int> seen;
  int index = 0;
  for (const GradeNode& node : graph.nodes) {
    const int occurrence = seen[node.id]++;
    // Repeated ids still need separate cards: the ids a, b, a give the keys "a", "b" and "a#1".
    const std::string key = occurrence == 0 ? node.id : node.id + "#" + std::to_string(occurrence);
    GradeNodeCard* card = nullptr;
    if (const auto found = cards_.find(key); found != cards_.end()) {
      card = found->second;
      cards_.erase(found);
    } else {
      card = Gtk::make_managed<GradeNodeCard>(*this);
      row_->pack_start(*card, Gtk::PACK_SHRINK);
    }
    card->show(node, index, selectedId == node.id);
    // The children before this index are already in order, so one move per node is enough;
    // leftover cards drift to the end until they are removed.
    row_->reorder_child(*card, index);
    kept[key] = card;
    order.push_back(card);
    ++index;
  }
  // Managed: a removed card is destroyed.
  for (auto& [key, card] : cards_) row_->remove(*card);
  cards_ = std::move(kept);
  order_ = std::move(order);
}

std::vector<GradeNodeCard*> GradeNodeStrip::cards() const { return order_; }

// For a repeated id this finds the first card, as later ones have a numbered key. An unknown id
// gives null.
GradeNodeCard* GradeNodeStrip::cardOf(const std::string& id) const {
  const auto found = cards_.find(id);
  return found == cards_.end() ? nullptr : found->second;
}

// Counts a card as passed once the position lies beyond the middle of its face. With 84 px faces
// at 4 and 102 the middles are 46 and 144, so 100 gives slot 1 and 150 gives slot 2. The result
// runs from 0 to the number of cards.
int GradeNodeStrip::slotAt(double rowX) const {
  int slot = 0;
  for (GradeNodeCard* card : order_) {
    Gtk::Widget& face = card->card();
    const auto a = face.get_allocation();
    int x = 0;
    int y = 0;
    face.translate_coordinates(*row_, 0, 0, x, y);
    if (rowX > x + a.get_width() / 2.0) slot = card->index() + 1;
  }
  return slot;
}

void GradeNodeStrip::showDropSlot(std::optional<int> slot) {
  // Motion events come in quickly, so the row is redrawn only when the slot changes.
  if (slot == dropSlot_) return;
  dropSlot_ = slot;
  row_->queue_draw();
}

bool GradeNodeStrip::drawDropSlot(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!dropSlot_ || order_.empty()) return false;
  // Before the first card, else in the middle of the gap after the card
  // before the slot.
  const bool first = *dropSlot_ == 0;
  // Slot 2 measures from the second card, order_[1]. The clamp keeps the index valid if the graph
  // shrank while the marker was set.
  Gtk::Widget& face =
      order_[first ? 0 : std::min<std::size_t>(*dropSlot_, order_.size()) - 1]->card();
  int x = 0;
  int y = 0;
  face.translate_coordinates(*row_, 0, 0, x, y);
  const double lineX = first ? x - 2.0 : x + face.get_allocated_width() + kConnectorLength / 2.0;
  cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, kBrandAccent.a);
  cr->rectangle(lineX - 1, y, 2, face.get_allocated_height());
  cr->fill();
  // False lets the other draw handlers run.
  return false;
}

void GradeNodeStrip::addKind(GradeNodeKind kind) {
  if (actions_.add) actions_.add(kind);
}

void GradeNodeStrip::dropCard(GradeNodeCard& card, double rowX) {
  // Both numbers refer to the order before the move, with the card still in place: dragging the
  // first of three cards to the end calls reorder with 0 and 3.
  if (actions_.reorder) actions_.reorder(card.index(), slotAt(rowX));
}

}  // namespace tandrel
