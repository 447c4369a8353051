/*
 * Tells typed text from text set by the program by comparing the box with shown_, which showText()
 * updates on each call, even when the box already holds that text.
 */
#include "controls/ui/value_entry.h"

#include <gtkmm/window.h>

namespace tandrel {

ValueEntry::ValueEntry() {
  set_has_frame(true);
  set_alignment(1.0);
}

void ValueEntry::showText(const std::string& text) {
  shown_ = text;
  // Bytes compared (a text comparison collates by the language's rules).
  if (get_text().raw() != text) set_text(text);
}

void ValueEntry::releaseFocus() {
  // Outside a window the cast gives null and the focus stays.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    window->unset_focus();
  }
}

void ValueEntry::switchOwner(const std::string& owner,
                             const std::function<void(const std::string&)>& commit) {
  if (owner == owner_) return;
  owner_ = owner;
  if (has_focus() && edited()) {
    const std::string typed = get_text();
    shown_ = typed;
    commit(typed);
  }
}

}  // namespace tandrel
