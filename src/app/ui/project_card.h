#pragma once

#include "controls/ui/clickable_card.h"

#include <functional>
#include <string>

#include "core/db/row_records.h"

namespace Gtk {
class Label;
class Menu;
class Button;
}  // namespace Gtk

namespace tandrel {

class ProjectAvatar;

// One project of the project list: an elevated card, clickable as a whole,
// with the avatar, the name, a menu ("rename", "reveal", "delete"), the
// root folder and the last-updated age. The list reuses cards: setProject
// shows another project (or the same one changed) in place. Main thread.
class ProjectCard : public ClickableCard {
 public:
  struct Actions {
    std::function<void(const Project&)> open;
    // The menu item's id and the card's project.
    std::function<void(const std::string& item, const Project&)> menu;
  };
  explicit ProjectCard(Actions actions);
  ~ProjectCard() override;

  // Shows the project, with its age counted to now.
  void setProject(const Project& project, DateTime now = DateTime::now());
  const Project& project() const { return project_; }

  Gtk::Button& menuButton() { return *menuButton_; }
  Gtk::Menu& menu() { return *menu_; }
  // Runs the menu item as if chosen.
  void chooseMenuItem(const std::string& item);
  const Gtk::Label& nameLabel() const { return *name_; }
  const Gtk::Label& ageLabel() const { return *age_; }

 protected:
  bool onCardClicked() override;

 private:
  Actions actions_;
  Project project_;
  ProjectAvatar* avatar_ = nullptr;
  Gtk::Label* name_ = nullptr;
  Gtk::Label* path_ = nullptr;
  Gtk::Label* age_ = nullptr;
  Gtk::Button* menuButton_ = nullptr;
  Gtk::Menu* menu_ = nullptr;
};

}  // namespace tandrel
