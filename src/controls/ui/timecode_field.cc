/*
 * Turns typed timecodes into reported millisecond values, with edited_ telling user input from the
 * field's own writes. Enter and focus-out both lead to commit(), which parses only edited text and
 * otherwise shows value_ again. A commit reports the new time but does not store it; value_
 * changes only through setValue().
 */
#include "controls/ui/timecode_field.h"

#include <pango/pango.h>

#include <utility>

#include "controls/ui/text_style.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"

namespace tandrel {

TimecodeField::TimecodeField(const std::string& label, int64_t valueMs,
                             std::function<void(int64_t)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), value_(valueMs), onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("timecode-field");
  label_.set_text(label);
  label_.set_xalign(0);
  styleLabel(label_, {.size = 11, .color = kSecondaryColor});
  pack_start(label_, Gtk::PACK_SHRINK);

  showText(formatTimecode(valueMs));
  // The signal also fires for the field's own set_text(), so changes made while writing_ is set do
  // not count as edits.
  entry_.signal_changed().connect([this] { edited_ = edited_ || !writing_; });
  entry_.set_width_chars(12);
  entry_.set_activates_default(false);
  Pango::AttrList attributes;
  // False hands the new attribute over instead of copying it, so the wrapper frees it.
  auto digits = Pango::Attribute(pango_attr_font_features_new("tnum"), false);
  attributes.insert(digits);
  entry_.set_attributes(attributes);
  entry_.signal_activate().connect([this] { runGuarded([this] { commit(); }); });
  entry_.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        runGuarded([this] { commit(); });
        return false;
      },
      false);
  pack_start(entry_, Gtk::PACK_SHRINK);

  errorLabel_.set_xalign(0);
  errorLabel_.set_line_wrap(true);
  // Keeps a show_all() on a parent from revealing the empty error line; showError() alone decides
  // its visibility.
  errorLabel_.set_no_show_all(true);
  styleLabel(errorLabel_, {.size = 11, .color = kErrorColor});
  pack_start(errorLabel_, Gtk::PACK_SHRINK);
}

void TimecodeField::setValue(int64_t valueMs) {
  value_ = valueMs;
  if (!entry_.has_focus()) showText(formatTimecode(valueMs));
}

void TimecodeField::commit() {
  // Enter followed by leaving the field commits twice. With value_ at 1000 and 2500 typed, Enter
  // reports 2500; if the owner keeps 1000, leaving the field shows 1000 again.
  if (!edited_) {
    showError(std::nullopt);
    showText(formatTimecode(value_));
    return;
  }
  const auto parsed = tryParseTimecode(entry_.get_text().raw());
  if (!parsed) {
    showError(AppLocalizations::of(*this).invalidFormat());
    // edited_ stays set, so the unreadable text is parsed again at the next commit.
    return;
  }
  showError(std::nullopt);
  // The action may hand a new value back through setValue; the text shows
  // what was typed, in the standard form.
  if (*parsed != value_ && onChanged_) onChanged_(*parsed);
  showText(formatTimecode(*parsed));
}

void TimecodeField::showText(const std::string& text) {
  writing_ = true;
  if (entry_.get_text() != text) entry_.set_text(text);
  writing_ = false;
  edited_ = false;
}

void TimecodeField::showError(std::optional<std::string> error) {
  if (error == error_) return;
  error_ = std::move(error);
  errorLabel_.set_text(error_.value_or(""));
  errorLabel_.set_visible(error_.has_value());
}

}  // namespace tandrel
