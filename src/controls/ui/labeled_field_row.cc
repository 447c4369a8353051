/*
 * Lays out a row as label, control and trailing part, in the order they are packed. A subclass
 * that needs its own members first can pass only the label and later call setControl, then
 * setTrailing; the other order would swap the two on screen.
 */
#include "controls/ui/labeled_field_row.h"

#include "controls/ui/text_style.h"

namespace tandrel {

LabeledFieldRow::LabeledFieldRow(const std::string& label, Gtk::Widget* control,
                                 Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
  get_style_context()->add_class("labeled-field-row");
  set_size_request(-1, 36);
  label_.set_text(label);
  // The request makes 84 px the minimum width, and the one-character maximum below keeps long text
  // from asking for more, so it wraps instead.
  label_.set_size_request(84, -1);
  label_.set_max_width_chars(1);
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  label_.set_lines(2);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_valign(Gtk::ALIGN_CENTER);
  styleLabel(label_, {.size = 12, .color = kSecondaryColor});
  pack_start(label_, Gtk::PACK_SHRINK);
  if (control) setControl(*control);
  if (trailing) setTrailing(*trailing);
}

void LabeledFieldRow::setLabel(const std::string& label) {
  // Setting a label's text lays the row out again even when it is the same.
  // Bytes compared, as in ValueEntry::showText.
  if (label_.get_text().raw() != label) label_.set_text(label);
}

void LabeledFieldRow::setControl(Gtk::Widget& control) {
  control.set_hexpand(true);
  control.set_valign(Gtk::ALIGN_CENTER);
  pack_start(*Gtk::manage(&control), Gtk::PACK_EXPAND_WIDGET);
}

void LabeledFieldRow::setTrailing(Gtk::Widget& trailing) {
  trailing.set_valign(Gtk::ALIGN_CENTER);
  pack_start(*Gtk::manage(&trailing), Gtk::PACK_SHRINK);
}

}  // namespace tandrel
