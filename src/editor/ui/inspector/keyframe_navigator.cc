/*
 * Builds a row of previous, toggle and next buttons and keeps it in step with the keyframes around
 * the playhead. The click handlers are connected once and read inputs_ at each click, so update()
 * only has to replace inputs_ and refresh what the buttons show. KeyframeNavigator sits on top: it
 * works out the row's inputs from an item's keys and times and passes them to update().
 * KeyframeStrip fills the same row from a state of its own.
 */
#include "editor/ui/inspector/keyframe_navigator.h"

#include <gtkmm/drawingarea.h>

#include "controls/ui/material_icon.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

// A 14 px keyframe diamond, filled or outlined, in the style's colour.
class KeyframeDiamond : public Gtk::DrawingArea {
 public:
  KeyframeDiamond() { set_size_request(kSize, kSize); }
  void setFilled(bool filled) {
    if (filled == filled_) return;
    filled_ = filled;
    queue_draw();
  }
  bool filled() const { return filled_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // Read at each draw for the current state flags, so the diamond follows the theme's colour for
    // a disabled or hovered button.
    const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    const double c = kSize / 2.0;
    // Half of the 1.5 px stroke falls outside the path, so the outline uses a shorter reach. Its
    // mitred tips end about 4.5 + 0.75 × √2 ≈ 5.6 px from the centre, within the 7 px available.
    const double reach = filled_ ? 5.0 : 4.5;
    cr->move_to(c, c - reach);
    cr->line_to(c + reach, c);
    cr->line_to(c, c + reach);
    cr->line_to(c - reach, c);
    cr->close_path();
    if (filled_) {
      cr->fill();
    } else {
      cr->set_line_width(1.5);
      cr->stroke();
    }
    return true;
  }

 private:
  static constexpr int kSize = 14;
  bool filled_ = false;
};

namespace {

void styleKeyframeButton(Gtk::Button& button) {
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_size_request(22, 22);
  button.set_valign(Gtk::ALIGN_CENTER);
  button.get_style_context()->add_class("keyframe-button");
}

}  // namespace

KeyframeButtonRow::KeyframeButtonRow()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), diamond_(Gtk::make_managed<KeyframeDiamond>()) {
  const auto& texts = currentTexts();
  for (Gtk::Button* button : {&previous_, &toggle_, &next_}) {
    styleKeyframeButton(*button);
    pack_start(*button, Gtk::PACK_SHRINK);
  }
  previous_.add(*Gtk::make_managed<MaterialIcon>("chevron_left", 14));
  next_.add(*Gtk::make_managed<MaterialIcon>("chevron_right", 14));
  toggle_.add(*diamond_);
  nameIconButton(previous_, texts.previousKeyframe());
  nameIconButton(next_, texts.nextKeyframe());
  nameIconButton(toggle_, texts.addKeyframeAtPlayhead());
  // Keeps a parent's show_all() from revealing arrows that update() has hidden. It also stops
  // show_all() from reaching their icons, which is why those are shown by hand below. The arrows
  // themselves stay hidden until the first update().
  previous_.set_no_show_all(true);
  next_.set_no_show_all(true);
  previous_.get_child()->show();
  next_.get_child()->show();
  previous_.signal_clicked().connect([this] {
    // The target is tested again before it is dereferenced; without a previous key the click does
    // nothing.
    if (inputs_.previous && inputs_.onSeek) inputs_.onSeek(*inputs_.previous);
  });
  next_.signal_clicked().connect([this] {
    if (inputs_.next && inputs_.onSeek) inputs_.onSeek(*inputs_.next);
  });
  toggle_.signal_clicked().connect([this] {
    if (inputs_.toggleEnabled && inputs_.onToggle) inputs_.onToggle();
  });
}

void KeyframeButtonRow::update(Inputs inputs) {
  inputs_ = std::move(inputs);
  const auto& texts = currentTexts();
  previous_.set_visible(inputs_.showArrows);
  next_.set_visible(inputs_.showArrows);
  // An arrow with no key to go to stays in place but is disabled; only showArrows hides it.
  previous_.set_sensitive(inputs_.previous.has_value());
  next_.set_sensitive(inputs_.next.has_value());
  toggle_.set_sensitive(inputs_.toggleEnabled);
  diamond_->setFilled(inputs_.atKey);
  // The toggle's name has to change along with the diamond, since the same button adds a key or
  // removes the one at the playhead.
  nameIconButton(toggle_, inputs_.atKey ? texts.removeKeyframe() : texts.addKeyframeAtPlayhead());
}

bool KeyframeButtonRow::showsFilledDiamond() const { return diamond_->filled(); }

KeyframeNavigator::KeyframeNavigator(Inputs inputs) { setInputs(std::move(inputs)); }

void KeyframeNavigator::setInputs(Inputs inputs) {
  // Only the derived state and the two callbacks are passed on; the key list is not kept, so
  // changed keys or a moved playhead need another setInputs().
  const auto state = KeyframeNavigatorState::of(inputs.keyframes, inputs.itemStartMs,
                                                inputs.itemEndMs, inputs.playheadMs);
  // The qualified name is needed because this class's own Inputs hides the one in the base class.
  update(KeyframeButtonRow::Inputs{.previous = state.previous,
                                   .next = state.next,
                                   .atKey = state.atKey,
                                   .toggleEnabled = state.inRange,
                                   .showArrows = state.hasKeyframes,
                                   .onToggle = std::move(inputs.onToggle),
                                   .onSeek = std::move(inputs.onSeek)});
}

}  // namespace tandrel
