/*
 * Builds a scrolling column of flat buttons in the shared dialog's body and turns a click into an
 * index for the caller's callback. A click stores its index and then accepts; answered() later
 * hands on either that index or none. The shared confirm button stays hidden, since clicking a row
 * confirms by itself.
 */
#include "ai/ui/option_list_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace tandrel {

OptionListDialog::OptionListDialog(Gtk::Widget& context, const std::string& title,
                                   std::vector<Option> options,
                                   std::function<void(std::optional<std::size_t>)> onResult)
    : SharedDialog(context, title, title, false), onResult_(std::move(onResult)) {
  confirmButton().hide();
  // Without this, show_all_children() below would bring the hidden button back.
  confirmButton().set_no_show_all(true);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  for (std::size_t i = 0; i < options.size(); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("flat");
    button->get_style_context()->add_class("option-row");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    if (options[i].leading) row->pack_start(*options[i].leading, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(options[i].title);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    // Captures i by value, so with three options the last row still chooses 2 after the loop has
    // ended.
    button->signal_clicked().connect([this, i] { choose(i); });
    list->pack_start(*button, Gtk::PACK_SHRINK);
    buttons_.push_back(button);
  }
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  scroll->set_max_content_height(420);
  scroll->set_min_content_width(320);
  scroll->add(*list);
  body().pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

// Must run here: once the base destructor starts, onResult_ is gone and a virtual call no longer
// reaches this class's answered().
OptionListDialog::~OptionListDialog() { answerIfOpen(); }

void OptionListDialog::choose(std::size_t index) {
  chosen_ = index;
  accept();
}

void OptionListDialog::answered(bool confirmed) {
  if (onResult_) onResult_(confirmed ? chosen_ : std::nullopt);
}

}  // namespace tandrel
