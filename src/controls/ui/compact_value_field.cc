/*
 * Shows a value as a whole number in an entry and reports what the user typed. Enter only gives up
 * the focus, so it shares the focus-out path to commitText(). A commit leaves value_ alone; it
 * changes when the owner calls setValue().
 */
#include "controls/ui/compact_value_field.h"

#include <gtkmm/label.h>

#include "controls/compact_value.h"
#include "controls/ui/text_style.h"
#include "controls/ui/value_entry.h"

namespace tandrel {

CompactValueField::CompactValueField(double value, std::function<void(double)> onChanged,
                                     std::optional<std::string> prefix,
                                     std::optional<std::string> suffix)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), value_(value), onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("compact-value-field");
  auto affix = [this](const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    styleLabel(*label, {.size = 12, .color = kSecondaryColor});
    pack_start(*label, Gtk::PACK_SHRINK);
  };
  if (prefix) affix(*prefix + " ");
  entry_ = Gtk::manage(new ValueEntry());
  entry_->set_width_chars(4);
  entry_->showText(formatWholeNumber(value));
  pack_start(*entry_, Gtk::PACK_EXPAND_WIDGET);
  if (suffix) affix(*suffix);
  entry_->signal_activate().connect([this] { entry_->releaseFocus(); });
  entry_->signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        // Leaving without typing commits nothing: the box shows the value
        // rounded.
        if (entry_->edited()) commitText(entry_->get_text());
        return false;
      },
      false);
  // Escape brings the value back and leaves the box without a commit.
  entry_->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        // The text is restored before the focus goes, because the focus-out handler then looks at
        // edited() and the text.
        entry_->showText(formatWholeNumber(value_));
        entry_->releaseFocus();
        return true;
      },
      false);
}

void CompactValueField::setOwner(const std::string& owner) {
  // Text still pending is committed against the value_ and onChanged_ in place at that moment, so
  // the new item's must be set afterwards.
  entry_->switchOwner(owner, [this](const std::string& typed) { commitText(typed); });
}

void CompactValueField::setValue(double value) {
  const bool changed = value != value_;
  value_ = value;
  // While focused, only an unedited box is refreshed, so typing is never overwritten. Without
  // focus, an equal value leaves the text as it is.
  if (entry_->has_focus() ? !entry_->edited() : changed) {
    entry_->showText(formatWholeNumber(value));
  }
}

void CompactValueField::setOnChanged(std::function<void(double)> onChanged) {
  onChanged_ = std::move(onChanged);
}

void CompactValueField::commitText(const std::string& text) {
  const auto typed = parseDecimalInput(text);
  if (!typed) {
    entry_->showText(formatWholeNumber(value_));
  } else if (*typed != value_ && onChanged_) {
    onChanged_(*typed);
  }
}

}  // namespace tandrel
