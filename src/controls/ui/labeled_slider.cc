/*
 * Ties a slider and a number box to one model that holds the value, formats it and interprets
 * typed text and keys. The slider is given the change callback directly, while typed text goes
 * through the model when the box loses focus. The setters keep model and widgets in step, and text
 * being typed is left alone by value updates.
 */
#include "controls/ui/labeled_slider.h"

#include <glibmm/main.h>

#include "controls/ui/compact_slider.h"
#include "controls/ui/value_entry.h"

namespace tandrel {

LabeledSlider::LabeledSlider(const std::string& label, NumberFieldConfig config)
    : LabeledFieldRow(label), model_(std::move(config)) {
  const auto& c = model_.config();
  slider_ = Gtk::manage(new CompactSlider(c.value, c.min, c.max, c.onChanged, c.divisions));
  box_ = Gtk::manage(new ValueEntry());
  box_->get_style_context()->add_class("number-box");
  box_->set_width_chars(1);
  box_->set_size_request(52, -1);
  box_->set_hexpand(false);
  box_->set_sensitive(model_.enabled());
  showValue();
  setControl(*slider_);
  setTrailing(*box_);

  // The false argument runs a handler before the widget's own, so onKey can take the arrow keys
  // before the entry does.
  box_->signal_key_press_event().connect(sigc::mem_fun(*this, &LabeledSlider::onKey), false);
  // Enter commits nothing itself; it gives up the focus, and the focus-out handler below deals
  // with the text.
  box_->signal_activate().connect([this] { box_->releaseFocus(); });
  box_->signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        model_.focusGained();
        box_->select_region(0, -1);
        return false;
      },
      false);
  box_->signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        // Leaving without typing commits nothing: the box may show the
        // value rounded.
        if (box_->edited()) box_->showText(model_.focusLost(box_->get_text().raw()));
        return false;
      },
      false);
  slider_->signal_button_press_event().connect(sigc::mem_fun(*this, &LabeledSlider::onSliderPress),
                                               false);
  slider_->signal_button_release_event().connect(
      sigc::mem_fun(*this, &LabeledSlider::onSliderRelease), false);
}

LabeledSlider::~LabeledSlider() = default;

// The model must still hold the previous item's value and callback here, as text typed for that
// item is committed against them. If the commit is refused, the box goes back to the model's
// value.
void LabeledSlider::setOwner(const std::string& owner) {
  box_->switchOwner(owner, [this](const std::string& typed) {
    if (!model_.commitText(typed)) box_->showText(model_.formatValue(model_.config().value));
  });
}

void LabeledSlider::setValue(double value) {
  // The model comes first, because showValue formats the value it finds there.
  model_.mutableConfig().value = value;
  slider_->setValue(value);
  showValue();
}

void LabeledSlider::setOnChanged(std::function<void(double)> onChanged) {
  // Copied here and moved only on the next line; the other way round the model would get an
  // emptied function.
  model_.mutableConfig().onChanged = onChanged;
  slider_->setOnChanged(std::move(onChanged));
  box_->set_sensitive(model_.enabled());
}

void LabeledSlider::showValue() {
  // Typed text stays while the box has focus.
  if (!box_->has_focus() || !box_->edited()) {
    box_->showText(model_.formatValue(model_.config().value));
  }
}

bool LabeledSlider::onKey(GdkEventKey* event) {
  NumberFieldKey key = NumberFieldKey::other;
  switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      key = NumberFieldKey::up;
      break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      key = NumberFieldKey::down;
      break;
    case GDK_KEY_Escape:
      key = NumberFieldKey::escape;
      break;
    default:
      // Digits and other keys are left to the entry.
      return false;
  }
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  const auto outcome = model_.handleKey(key, shift, box_->get_text().raw());
  if (outcome.text) {
    // The text is replaced before the focus is released, so the focus-out handler does not find
    // the typed text still in the box. Selecting it lets the next typed character replace it.
    box_->showText(*outcome.text);
    box_->select_region(0, -1);
  }
  if (outcome.releaseFocus) box_->releaseFocus();
  return outcome.handled;
}

bool LabeledSlider::onSliderPress(GdkEventButton* event) {
  // GDK sends an extra double-press event on a double click. The type check drops it, so the model
  // is given each real press once, with its time and place.
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
    model_.sliderPressed(event->time, event->x_root, event->y_root);
  }
  return false;
}

bool LabeledSlider::onSliderRelease(GdkEventButton*) {
  if (model_.sliderReleased()) {
    // After the slider has handled this release, so the default wins over
    // the value the click set; dropped with the row.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &LabeledSlider::reportDefault));
  }
  return false;
}

// Runs from the idle queue and reads the config as it is by then, so a callback cleared since the
// release is not called. It only reports; model and widgets are left as they are.
void LabeledSlider::reportDefault() {
  const auto& c = model_.config();
  if (c.onChanged && c.defaultValue) c.onChanged(*c.defaultValue);
}

}  // namespace tandrel
