/*
 * Wraps a combo box of labels and reports the index of a chosen entry. The setters raise updating_
 * around their changes, so only a change made outside them reaches onChosen_. Without that,
 * showing a new value would be reported back as if the user had picked it.
 */
#include "controls/ui/labeled_dropdown.h"

#include <gtkmm/cellrenderertext.h>

#include "controls/ui/labeled_field_row.h"

namespace tandrel {

DropdownBox::DropdownBox(const std::string& label, std::function<void(int index)> onChosen)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), onChosen_(std::move(onChosen)) {
  auto* frame = Gtk::manage(new Gtk::Box());
  frame->get_style_context()->add_class("dropdown-box");
  frame->set_size_request(-1, 32);
  combo_.set_hexpand(true);
  // Entries show on one line, ellipsized.
  if (auto* cell = dynamic_cast<Gtk::CellRendererText*>(combo_.get_first_cell())) {
    cell->property_ellipsize() = Pango::ELLIPSIZE_END;
    cell->property_xalign() = 0;
  }
  frame->pack_start(combo_, Gtk::PACK_EXPAND_WIDGET);
  combo_.signal_changed().connect([this] {
    if (!updating_ && onChosen_) onChosen_(combo_.get_active_row_number());
  });
  if (label.empty()) {
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
  } else {
    pack_start(*Gtk::manage(new LabeledFieldRow(label, frame)), Gtk::PACK_EXPAND_WIDGET);
  }
}

void DropdownBox::setLabels(const std::vector<std::string>& labels, int active) {
  // The flag covers the whole rebuild, since emptying the list can emit changed as well as
  // set_active. An active of -1 leaves no entry selected.
  updating_ = true;
  combo_.remove_all();
  for (const auto& text : labels) combo_.append(text);
  combo_.set_active(active);
  updating_ = false;
}

void DropdownBox::setActive(int active) {
  updating_ = true;
  combo_.set_active(active);
  updating_ = false;
}

}  // namespace tandrel
