/*
 * Builds a collapsible section whose open state lives in a store shared through the container, not
 * in the widget. A click or key on the header calls toggle, which writes the store under the title
 * and then calls showExpansion. That reads the state back and applies it to the chevron and the
 * child column together. Until the store has an entry for the title, the section's own starting
 * state counts.
 */
#include "controls/ui/inspector_section.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/separator.h>

#include <cmath>

#include "controls/inspector_providers.h"
#include "controls/section_expansion.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

// The "expand_more" icon, turned a quarter counter-clockwise (pointing
// right) while collapsed; the turn eases over 150 ms.
class InspectorSection::Chevron : public Gtk::DrawingArea {
 public:
  // The tween gets the turn that fits the given state as its starting value, so a new section does
  // not begin with a turning chevron. Its callback only queues a redraw; on_draw reads the current
  // turn itself.
  explicit Chevron(bool expanded)
      : turn_(*this, 150, kEaseInOutCubic, expanded ? 0 : -0.25, [this](double) { queue_draw(); }) {
    set_size_request(18, 18);
    set_valign(Gtk::ALIGN_CENTER);
  }
  void setExpanded(bool expanded) { turn_.animateTo(expanded ? 0 : -0.25); }
  double turns() const { return turn_.value(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    // The origin moves to the centre first, so the icon turns about its own middle: 18 px drawn
    // from -9 to 9.
    cr->translate(cx, cy);
    // Cairo takes radians, and with y pointing down a negative angle turns counter-clockwise:
    // -0.25 turns is -pi/2, which takes the downward arrow to the right.
    cr->rotate(turn_.value() * 2 * M_PI);
    drawMaterialIcon(cr, *this, "expand_more", 18, -9, -9, kSecondaryColor);
    return true;
  }

 private:
  FrameTween turn_;
};

InspectorSection::InspectorSection(tandrel::Container& container, std::string title,
                                   bool initiallyExpanded, std::function<void()> onReset,
                                   Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      expansion_(container.read(sectionExpansionProvider)),
      title_(std::move(title)),
      initiallyExpanded_(initiallyExpanded),
      onReset_(std::move(onReset)),
      headerRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      children_(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("inspector-section");
  pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), Gtk::PACK_SHRINK);

  header_.get_style_context()->add_class("inspector-section-header");
  // Without focus the header would get no key presses, and the key handler below could not open or
  // close the section.
  header_.set_can_focus(true);
  header_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
                     Gdk::LEAVE_NOTIFY_MASK);
  // The whole header lights up under the pointer, like a button.
  header_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    header_.set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    return false;
  });
  header_.signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
    // An inferior leave means the pointer went into a child window, such as the reset button's,
    // and is still over the header, so the highlight stays.
    if (event->detail != GDK_NOTIFY_INFERIOR) header_.unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
    return false;
  });
  header_.set_size_request(-1, 40);
  // isExpanded already needs expansion_, title_ and initiallyExpanded_ here, which is why they are
  // set in the initialiser list.
  chevron_ = Gtk::manage(new Chevron(isExpanded()));
  headerRow_.pack_start(*chevron_, Gtk::PACK_SHRINK);
  titleLabel_.set_text(title_);
  titleLabel_.set_xalign(0);
  titleLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  styleLabel(titleLabel_, {.size = 14, .weight = 600, .color = std::nullopt});
  headerRow_.pack_start(titleLabel_, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) headerRow_.pack_start(*Gtk::manage(trailing), Gtk::PACK_SHRINK);
  // Without a callback resetButton_ stays null, and setResetShown then does nothing.
  if (onReset_) {
    resetButton_ = Gtk::manage(new Gtk::Button());
    resetButton_->set_relief(Gtk::RELIEF_NONE);
    resetButton_->get_style_context()->add_class("compact-icon-button");
    resetButton_->add(*Gtk::manage(new MaterialIcon("restart_alt", 16)));
    resetButton_->set_tooltip_text(currentTexts().resetNamed(title_));
    resetButton_->signal_clicked().connect([this] { onReset_(); });
    // Shown with its icon now; later only setResetShown hides or shows it.
    resetButton_->show_all();
    // Has to come after show_all, which does nothing on a widget that has this flag set.
    resetButton_->set_no_show_all(true);
    headerRow_.pack_start(*resetButton_, Gtk::PACK_SHRINK);
  }
  headerRow_.set_margin_start(8);
  headerRow_.set_margin_end(8);
  header_.add(headerRow_);
  // A gesture, not the release signal: a click that the reset button claims
  // denies the header's gesture, while its release still bubbles up.
  headerClicks_ = Gtk::GestureMultiPress::create(header_);
  headerClicks_->set_button(GDK_BUTTON_PRIMARY);
  headerClicks_->signal_released().connect([this](int, double, double) { toggle(); });
  header_.signal_key_press_event().connect([this](GdkEventKey* event) {
    const bool activates = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                           event->keyval == GDK_KEY_space;
    if (activates) toggle();
    // True stops the key here; other keys, such as Tab, travel on and keep their usual effect.
    return activates;
  });
  pack_start(header_, Gtk::PACK_SHRINK);

  children_.set_hexpand(true);
  // Keeps a show_all on the section or a parent from revealing the column of a collapsed section.
  // Its visibility is set in showExpansion.
  children_.set_no_show_all(true);
  pack_start(children_, Gtk::PACK_SHRINK);
  showExpansion();
}

InspectorSection::~InspectorSection() = default;

void InspectorSection::addChild(Gtk::Widget& child) {
  // A show_all from above stops at the column, so the child must be shown here or it would stay
  // hidden in an open section.
  child.show_all();
  children_.pack_start(*Gtk::manage(&child), Gtk::PACK_SHRINK);
}

void InspectorSection::setResetShown(bool shown) {
  // Compares first, so that panels can call this on each update without touching a button that is
  // already right.
  if (resetButton_ && resetButton_->get_visible() != shown) resetButton_->set_visible(shown);
}

// Changes only the fallback. If the store holds true for this title, passing false here leaves the
// section open.
void InspectorSection::setInitiallyExpanded(bool expanded) {
  if (initiallyExpanded_ == expanded) return;
  initiallyExpanded_ = expanded;
  showExpansion();
}

// A stored state wins over the starting one: a stored false gives false even when
// initiallyExpanded_ is true.
bool InspectorSection::isExpanded() const {
  return expansion_->find(title_).value_or(initiallyExpanded_);
}

// Flips the state in effect, not just a stored one: with nothing stored and a starting state of
// true, the first toggle stores false.
void InspectorSection::toggle() {
  expansion_->set(title_, !isExpanded());
  showExpansion();
}

void InspectorSection::showExpansion() {
  const bool expanded = isExpanded();
  chevron_->setExpanded(expanded);
  children_.set_visible(expanded);
}

}  // namespace tandrel
