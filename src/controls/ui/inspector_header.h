#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace tandrel {

// The head tile of an inspector: a 32 px tinted square with the icon, the
// title and an optional one-line subtitle, and an optional trailing view
// (managed; the header owns it).
class InspectorHeader : public Gtk::Box {
 public:
  InspectorHeader(const std::string& icon, const std::string& title, const std::string& subtitle,
                  Gtk::Widget* trailing = nullptr);

  void setTitle(const std::string& title, const std::string& subtitle);
  void setIcon(const std::string& icon);
  const std::string& icon() const;
  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& subtitleLabel() const { return subtitle_; }

 private:
  class IconTile;
  IconTile* icon_ = nullptr;
  Gtk::Label title_;
  Gtk::Label subtitle_;
};

}  // namespace tandrel
