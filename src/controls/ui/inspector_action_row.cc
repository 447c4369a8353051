/*
 * Keeps a wrapping row of buttons in step with a list of actions, reusing buttons by position.
 * Click handlers hold an index into actions_ rather than an action, so a reused button runs
 * whatever was set last.
 */
#include "controls/ui/inspector_action_row.h"

#include <gtkmm/button.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>

#include "controls/ui/text_style.h"

namespace tandrel {

InspectorActionRow::InspectorActionRow(const std::vector<Action>& actions) {
  get_style_context()->add_class("inspector-action-row");
  set_selection_mode(Gtk::SELECTION_NONE);
  set_orientation(Gtk::ORIENTATION_HORIZONTAL);
  set_valign(Gtk::ALIGN_START);
  set_column_spacing(6);
  set_row_spacing(6);
  set_homogeneous(false);
  set_max_children_per_line(64);
  setActions(actions);
}

void InspectorActionRow::setActions(const std::vector<Action>& actions) {
  // A snapshot from before the changes. With 3 buttons and 2 actions the loop deletes index 2;
  // with 2 buttons and 4 actions, indexes 2 and 3 are created below.
  auto children = get_children();
  for (std::size_t i = actions.size(); i < children.size(); ++i) {
    delete children[i];  // destroying a child takes it out of the box
  }
  actions_.resize(actions.size());
  for (std::size_t i = 0; i < actions.size(); ++i) {
    actions_[i] = actions[i].second;
    Gtk::Button* button = nullptr;
    if (i < children.size()) {
      // The flow box wraps each button in a FlowBoxChild, so the button is one level down.
      button =
          dynamic_cast<Gtk::Button*>(static_cast<Gtk::FlowBoxChild*>(children[i])->get_child());
    } else {
      button = Gtk::manage(new Gtk::Button());
      button->get_style_context()->add_class("outlined-button");
      button->set_size_request(-1, 30);
      auto* label = Gtk::manage(new Gtk::Label());
      styleLabel(*label, {.size = 12, .weight = 500, .color = std::nullopt});
      button->add(*label);
      button->signal_clicked().connect([this, i] {
        if (i < actions_.size() && actions_[i]) actions_[i]();
      });
      button->show_all();
      button->set_halign(Gtk::ALIGN_START);
      add(*button);
      // The wrapper is aligned as well, or it would still fill its cell.
      static_cast<Gtk::Widget*>(button->get_parent())->set_halign(Gtk::ALIGN_START);
    }
    static_cast<Gtk::Label*>(button->get_child())->set_text(actions[i].first);
    button->set_sensitive(static_cast<bool>(actions[i].second));
  }
}

}  // namespace tandrel
