/*
 * Builds the widgets of a card once and refills them for whichever project it is given. The
 * constructor leaves the labels empty; setProject writes the texts and keeps a copy of the
 * project, and the open and menu actions receive that copy. A card therefore needs setProject
 * before its first click or menu choice, or the actions get a default Project.
 */
#include "app/ui/project_card.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "app/relative_age.h"
#include "app/ui/project_avatar.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/spacing.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

ProjectCard::ProjectCard(Actions actions) : actions_(std::move(actions)) {
  set_name("project-card");
  get_style_context()->add_class("project-card");
  // An event box without a visible window paints no background, so the card's style would not
  // show.
  set_visible_window(true);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  // A card draws no padding of its own: the content is inset here.
  column->set_border_width(spacing::kL);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  avatar_ = Gtk::make_managed<ProjectAvatar>("");
  row->pack_start(*avatar_, Gtk::PACK_SHRINK);
  name_ = Gtk::make_managed<Gtk::Label>();
  name_->set_name("project-card-name");
  name_->get_style_context()->add_class("title-medium");
  name_->set_ellipsize(Pango::ELLIPSIZE_END);
  name_->set_single_line_mode(true);
  name_->set_xalign(0);
  row->pack_start(*name_, Gtk::PACK_EXPAND_WIDGET);

  const auto& texts = currentTexts();
  menuButton_ = Gtk::make_managed<Gtk::Button>();
  menuButton_->set_name("project-card-menu");
  menuButton_->get_style_context()->add_class("flat");
  menuButton_->set_relief(Gtk::RELIEF_NONE);
  menuButton_->set_valign(Gtk::ALIGN_CENTER);
  menuButton_->add(*Gtk::make_managed<MaterialIcon>("more_vert", 20));
  row->pack_start(*menuButton_, Gtk::PACK_SHRINK);
  column->pack_start(*row, Gtk::PACK_SHRINK);

  menu_ = Gtk::make_managed<Gtk::Menu>();
  menu_->attach_to_widget(*menuButton_);
  trackMenu(*menu_);
  const std::pair<const char*, std::string> items[] = {{"rename", texts.rename()},
                                                       {"reveal", texts.showInFileManager()},
                                                       {"delete", texts.deleteAction()}};
  for (const auto& [id, label] : items) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    item->set_name(id);
    // The handler carries the id, not the label: the label is translated, so code can't compare
    // against it.
    item->signal_activate().connect([this, item = std::string(id)] { chooseMenuItem(item); });
    menu_->append(*item);
  }
  menu_->show_all();
  menuButton_->signal_clicked().connect([this] {
    // The menu's top right corner meets the button's bottom right corner, so it opens downwards
    // and extends to the left.
    menu_->popup_at_widget(menuButton_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
  });

  path_ = Gtk::make_managed<Gtk::Label>();
  path_->set_name("project-card-path");
  path_->get_style_context()->add_class("body-small");
  path_->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  path_->set_single_line_mode(true);
  path_->set_xalign(0);
  age_ = Gtk::make_managed<Gtk::Label>();
  age_->set_name("project-card-age");
  age_->get_style_context()->add_class("body-small");
  age_->set_xalign(0);
  // pack_end fills from the bottom up: the age, packed first, is the lowest line and the path sits
  // above it.
  column->pack_end(*age_, Gtk::PACK_SHRINK);
  column->pack_end(*path_, Gtk::PACK_SHRINK);
  add(*column);
  show_all();
}

ProjectCard::~ProjectCard() = default;

void ProjectCard::setProject(const Project& project, DateTime now) {
  const auto texts = AppLocalizations::of(*this);
  // An unchanged name skips the avatar's redraw. The test for an empty label covers a new card,
  // whose label has no text yet.
  if (project.name != project_.name || name_->get_text().empty()) {
    avatar_->setName(project.name);
    name_->set_text(project.name);
  }
  if (project.rootPath != project_.rootPath) path_->set_text(project.rootPath);
  // The age depends on now as well as on the project, so it is written on each call without a
  // comparison.
  age_->set_text(texts.modifiedWhen(formatRelativeAge(texts, project.updatedAt, now)));
  // Stored last, because the comparisons above need the project shown before.
  project_ = project;
}

void ProjectCard::chooseMenuItem(const std::string& item) {
  if (actions_.menu) actions_.menu(item, project_);
}

bool ProjectCard::onCardClicked() {
  if (!actions_.open) return false;
  // The action gets a reference to the card's own copy, which the next setProject overwrites; what
  // it needs later it has to copy.
  actions_.open(project_);
  return true;
}

}  // namespace tandrel
