/*
 * Builds a preview tile and turns pointer, keyboard and focus input into the callbacks in Actions.
 * A clipped overlay stacks gradient, preview, border and add button, with the label below it.
 * Three tweens hold the state as shown: one for selection, one for hover or focus, one for the add
 * button's opacity. The border reads its width and colour from the first two whenever it draws, so
 * their callbacks only need to queue a redraw. The sample landscape at the end is drawn by a free
 * function that the small widget after it shares.
 */
#include "editor/ui/library/library_tile.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr double kTileAspect = 1.45;
constexpr double kTileRadius = 8;
constexpr int kTileEaseMs = 120;
constexpr int kAddTipDelayMs = 200;

// Mixes each channel, alpha included, in a straight line: t = 0 gives `from`, t = 1 gives `to`,
// and alpha going from 0.08 to 1 is 0.54 at t = 0.5. t is not clamped.
Rgba mixTileColor(const Rgba& from, const Rgba& to, double t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

}  // namespace

// Clips the preview area, and everything over it, to its rounded corners.
class LibraryTile::Clip : public Gtk::Overlay {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->save();
    roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), kTileRadius);
    cr->clip();
    // The base class draws the children into this same context, so the clip holds for all of them;
    // save and restore keep it from reaching whatever is drawn next.
    const bool handled = Gtk::Overlay::on_draw(cr);
    cr->restore();
    return handled;
  }
};

// The preview area's background: a dark diagonal gradient, as high as its
// width allows at the tile's aspect.
class LibraryTile::Frame : public Gtk::DrawingArea {
 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 40;
    natural = 116;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    // A width of 116 gives a height of 80, and 145 gives 100. Minimum and natural are equal, so
    // the height follows from the width alone.
    minimum = natural = static_cast<int>(std::lround(width / kTileAspect));
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    // Asked for a height without a width, the frame answers for its natural width of 116, which is
    // 80.
    minimum = natural = static_cast<int>(std::lround(116 / kTileAspect));
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
    gradient->add_color_stop_rgb(0, 58 / 255.0, 63 / 255.0, 75 / 255.0);
    gradient->add_color_stop_rgb(1, 35 / 255.0, 38 / 255.0, 46 / 255.0);
    roundedRectPath(cr, 0, 0, w, h, kTileRadius);
    cr->set_source(gradient);
    cr->fill();
    return true;
  }
};

// The preview area's border over the preview.
class LibraryTile::Border : public Gtk::DrawingArea {
 public:
  explicit Border(LibraryTile& tile) : tile_(tile) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double line = tile_.borderWidth();
    const Rgba color = tile_.borderColor();
    cr->set_source_rgba(color.r, color.g, color.b, color.a);
    cr->set_line_width(line);
    // A stroke is centred on its path, so the path is inset by half the line to keep the outer
    // edge on the widget's edge. For a 2 px line the inset is 1 and the radius 7; without it the
    // clip would cut off half the border.
    roundedRectPath(cr, line / 2, line / 2, w - line, h - line, kTileRadius - line / 2);
    cr->stroke();
    return true;
  }

 private:
  LibraryTile& tile_;
};

LibraryTile::LibraryTile(Gtk::Widget& preview, const std::string& label, Actions actions,
                         bool selected)
    : preview_(preview), actions_(std::move(actions)) {
  get_style_context()->add_class("library-tile");
  set_can_focus(true);
  // A window of its own, the parent of the preview's windows: the pointer
  // entering straight over the preview still enters the tile, and moving
  // between preview and label never leaves it.
  set_visible_window(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* overlay = Gtk::make_managed<Clip>();
  overlay->add(*Gtk::make_managed<Frame>());
  overlay->add_overlay(preview_);
  // Preview and border let pointer events through to the tile; the add button, which is not passed
  // through, takes its own clicks.
  overlay->set_overlay_pass_through(preview_, true);
  border_ = Gtk::make_managed<Border>(*this);
  overlay->add_overlay(*border_);
  overlay->set_overlay_pass_through(*border_, true);

  add_ = Gtk::make_managed<Gtk::Button>();
  add_->get_style_context()->add_class("library-tile-add");
  add_->set_relief(Gtk::RELIEF_NONE);
  add_->add(*Gtk::make_managed<MaterialIcon>("add", 16, kWhite));
  nameIconButton(*add_, currentTexts().add());
  add_->set_halign(Gtk::ALIGN_END);
  add_->set_valign(Gtk::ALIGN_END);
  add_->set_margin_end(4);
  add_->set_margin_bottom(4);
  add_->set_can_focus(false);
  // The button starts hidden and fully transparent; setHovered shows it and fades it in, and a
  // show_all on a parent leaves it alone.
  add_->set_no_show_all(true);
  add_->set_opacity(0);
  // The stock tooltip is turned off because showAddTip puts up a popup of its own.
  add_->set_has_tooltip(false);
  add_->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  handlers_.push_back(add_->signal_enter_notify_event().connect(
      [this](GdkEventCrossing*) {
        // Drops a timer still pending, so that at most one is waiting to show the tip.
        addTipDelay_.disconnect();
        addTipDelay_ = Glib::signal_timeout().connect(
            [this] {
              showAddTip();
              // Returning false makes the timeout fire once.
              return false;
            },
            kAddTipDelayMs);
        return false;
      },
      false));
  handlers_.push_back(add_->signal_leave_notify_event().connect(
      [this](GdkEventCrossing*) {
        hideAddTip();
        return false;
      },
      false));
  // The tip is a separate popup window and would stay on screen if the button were hidden under
  // the pointer.
  handlers_.push_back(add_->signal_unmap().connect([this] { hideAddTip(); }));
  add_->signal_clicked().connect([this] {
    hideAddTip();
    runGuarded([this] {
      if (actions_.add) actions_.add();
    });
  });
  overlay->add_overlay(*add_);
  column->pack_start(*overlay, Gtk::PACK_SHRINK);

  label_ = Gtk::make_managed<Gtk::Label>(label);
  label_->set_lines(2);
  label_->set_line_wrap(true);
  label_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label_->set_ellipsize(Pango::ELLIPSIZE_END);
  label_->set_justify(Gtk::JUSTIFY_CENTER);
  // Keeps a long label from widening the tile: its natural width stays tiny, while hexpand lets it
  // fill the width the tile gets and wrap there.
  label_->set_max_width_chars(1);
  label_->set_hexpand(true);
  column->pack_start(*label_, Gtk::PACK_SHRINK);
  add(*column);
  get_accessible()->set_name(label);
  set_tooltip_text(label);
  selected_ = selected;
  // Starts at the end value for the initial state, so a tile built as selected appears so at once
  // instead of easing in.
  selectedTween_ = std::make_unique<FrameTween>(*this, kTileEaseMs, kEaseInOutCubic,
                                                selected ? 1.0 : 0.0, [this](double value) {
                                                  styleLabelAt(value);
                                                  border_->queue_draw();
                                                });
  styleLabelAt(selectedTween_->value());
  hoverTween_ = std::make_unique<FrameTween>(*this, kTileEaseMs, kEaseInOutCubic, 0.0,
                                             [this](double) { border_->queue_draw(); });
  addFade_ =
      std::make_unique<FrameTween>(*this, kTileEaseMs, kEaseInOutCubic, 0.0, [this](double value) {
        add_->set_opacity(value);
        // The button is hidden only once it has faded out. The hovered_ test keeps it shown when a
        // fade-in begins at 0 because the pointer has just arrived.
        if (value <= 0 && !hovered_) add_->hide();
      });
  handlers_.push_back(signal_focus_in_event().connect([this](GdkEventFocus*) {
    emphasisChanged();
    return false;
  }));
  handlers_.push_back(signal_focus_out_event().connect([this](GdkEventFocus*) {
    emphasisChanged();
    return false;
  }));
}

LibraryTile::~LibraryTile() {
  for (sigc::connection& handler : handlers_) handler.disconnect();
  // The timer's callback holds `this`, so it must not fire after the tile is gone.
  addTipDelay_.disconnect();
}

void LibraryTile::showAddTip() {
  // The delay may end after the button was hidden, and the position below needs a button that is
  // on screen.
  if (!add_->get_mapped()) return;
  // Built on first use, then kept and only hidden and shown again.
  if (!addTip_) {
    addTip_ = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
    addTip_->get_style_context()->add_class("library-tile-tip");
    addTip_->set_type_hint(Gdk::WINDOW_TYPE_HINT_TOOLTIP);
    auto* text = Gtk::make_managed<Gtk::Label>(currentTexts().add());
    text->set_margin_start(8);
    text->set_margin_end(8);
    text->set_margin_top(4);
    text->set_margin_bottom(4);
    addTip_->add(*text);
  }
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) addTip_->set_transient_for(*top);
  // Centred under the button.
  int x = 0;
  int y = 0;
  // A button has no visible window of its own: get_window is its parent's, so the button's
  // allocation is added to that window's origin below.
  add_->get_window()->get_origin(x, y);
  const Gtk::Allocation a = add_->get_allocation();
  // Shown before it is measured, since the centring needs the tip's size.
  addTip_->show_all();
  int width = 0;
  int height = 0;
  addTip_->get_size(width, height);
  // With the window at x = 100, the button at 80 and 24 wide, and a tip 40 wide, x is 100 + 80 - 8
  // = 172; both are then centred on 192. The tip sits 4 px below the button.
  addTip_->move(x + a.get_x() + (a.get_width() - width) / 2, y + a.get_y() + a.get_height() + 4);
}

void LibraryTile::hideAddTip() {
  addTipDelay_.disconnect();
  if (addTip_) addTip_->hide();
}

void LibraryTile::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  selectedTween_->animateTo(selected ? 1 : 0);
}

// Only selection widens the border, from 1 to 2 px; halfway through the ease it is 1.5 px.
double LibraryTile::borderWidth() const { return 1 + selectedTween_->value(); }

Rgba LibraryTile::borderColor() const {
  // The stronger state wins instead of adding up: hovering a selected tile leaves the colour as it
  // is, and a tile deselected under the pointer keeps the accent while its border narrows.
  const double emphasis = std::max(selectedTween_->value(), hoverTween_->value());
  return mixTileColor(kWhite.withOpacity(0.08), kBrandAccent, emphasis);
}

void LibraryTile::styleLabelAt(double selected) {
  styleLabel(
      *label_,
      {.size = 11, .weight = 500, .color = mixTileColor(kSecondaryColor, kBrandAccent, selected)});
}

// Hover and focus share one tween, so a focused tile stays emphasised when the pointer leaves, and
// a hovered one when it loses focus.
void LibraryTile::emphasisChanged() { hoverTween_->animateTo(hovered_ || has_focus() ? 1 : 0); }

void LibraryTile::setHovered(bool hovered) {
  // Repeated enter events end here, so the hover action runs once per change.
  if (hovered == hovered_) return;
  hovered_ = hovered;
  // Must be visible before the fade-in starts; the way out is the reverse, with addFade_ hiding it
  // at the end.
  if (hovered) add_->show();
  addFade_->animateTo(hovered ? 1 : 0);
  emphasisChanged();
  if (actions_.hover) actions_.hover(hovered);
}

bool LibraryTile::on_enter_notify_event(GdkEventCrossing* event) {
  setHovered(true);
  return Gtk::EventBox::on_enter_notify_event(event);
}

bool LibraryTile::on_leave_notify_event(GdkEventCrossing* event) {
  // The pointer went into a child window, such as the add button's, and is still inside the tile.
  // Counting this as a leave would fade the button out just as it is reached.
  if (event != nullptr && event->detail == GDK_NOTIFY_INFERIOR) return false;
  setHovered(false);
  return Gtk::EventBox::on_leave_notify_event(event);
}

bool LibraryTile::on_button_press_event(GdkEventButton* event) {
  if (event == nullptr || event->button != 1) return false;
  if (event->type == GDK_BUTTON_PRESS) {
    grab_focus();
    if (actions_.tap) runGuarded([this] { actions_.tap(); });
    return false;  // a drag may follow
  }
  // GTK sends both single presses before the double press. With a tap action those have already
  // run it twice, so the double press is ignored; without one, add runs once here.
  if (event->type == GDK_2BUTTON_PRESS && !actions_.tap && actions_.add) {
    runGuarded([this] { actions_.add(); });
    return true;
  }
  return false;
}

bool LibraryTile::on_key_press_event(GdkEventKey* event) {
  if (event != nullptr && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                           event->keyval == GDK_KEY_space)) {
    // Tap comes first and add is the fallback. The key counts as handled even when neither action
    // is set.
    runGuarded([this] {
      if (actions_.tap) {
        actions_.tap();
      } else if (actions_.add) {
        actions_.add();
      }
    });
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

void drawFilterSampleScene(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                           double width, double height) {
  auto gradient = Cairo::LinearGradient::create(0, 0, 0, height);
  gradient->add_color_stop_rgb(0, 93 / 255.0, 169 / 255.0, 233 / 255.0);
  // The stops at 0.55 and 0.56 make a nearly hard horizon: at a height of 100 the sky blends down
  // to 55 and the ground starts at 56. The last two stops are equal, so the ground is one flat
  // colour.
  gradient->add_color_stop_rgb(0.55, 247 / 255.0, 197 / 255.0, 159 / 255.0);
  gradient->add_color_stop_rgb(0.56, 42 / 255.0, 127 / 255.0, 98 / 255.0);
  gradient->add_color_stop_rgb(1, 42 / 255.0, 127 / 255.0, 98 / 255.0);
  cr->rectangle(0, 0, width, height);
  cr->set_source(gradient);
  cr->fill();
  // The sun: 0.4 of the half-width right of the centre, 0.2 of the
  // half-height above it.
  const double cx = width / 2 + 0.4 * width / 2;
  const double cy = height / 2 - 0.2 * height / 2;
  // 13 is half the icon's size, which centres the sun on the point. In a 116 by 80 box that point
  // is (81.2, 32).
  drawMaterialIcon(cr, widget, "wb_sunny", 26, cx - 13, cy - 13, rgbHex(0xFFD166));
}

bool FilterSampleScene::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  drawFilterSampleScene(cr, *this, get_allocated_width(), get_allocated_height());
  return true;
}

}  // namespace tandrel
