/*
 * Builds a left-aligned, wrapping label whose one-character maximum width keeps long text from
 * widening the panel around it.
 */
#include "controls/ui/inspector_hint.h"

#include "controls/ui/text_style.h"

namespace tandrel {

InspectorHint::InspectorHint(const std::string& text) : Gtk::Label(text) {
  get_style_context()->add_class("inspector-hint");
  set_xalign(0);
  set_line_wrap(true);
  set_max_width_chars(1);
  set_hexpand(true);
  styleLabel(*this, {.size = 12, .color = kSecondaryColor});
}

}  // namespace tandrel
