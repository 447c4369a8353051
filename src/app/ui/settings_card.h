#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/brand_colors.h"
#include "core/subscription.h"

// The pieces every card of the settings screen is made of.

namespace tandrel {

class Container;
class MaterialIcon;
struct AppSettings;

// A card: the section title (with an optional trailing button), then the
// rows stretched to its width.
class SettingsCard : public Gtk::Box {
 public:
  SettingsCard(const std::string& name, const std::string& title, Gtk::Widget* trailing = nullptr);
  // Adds a managed row at the end.
  void addRow(Gtk::Widget& row);
  // Keeps the card's controls in step with the settings while it lives.
  void follow(tandrel::Container& container, std::function<void(const AppSettings&)> update);
  // Keeps a subscription (a narrowed watch of the card) while the card lives.
  void keep(Subscription subscription) { kept_.push_back(std::move(subscription)); }

 private:
  Subscription watching_;
  std::vector<Subscription> kept_;
};

// A list tile whose parts change in place: the leading icon, the title, the
// optional muted line under it, and the actions at its end, 4 px apart.
class SettingsTile : public Gtk::Box {
 public:
  SettingsTile(const std::string& icon, const std::string& title,
               const std::optional<std::string>& line = std::nullopt);

  void setIcon(const std::string& icon, std::optional<Rgba> color);
  // Only the icon's contours (the not-selected form of a filled icon).
  void setIconOutlined(bool outlined);
  void setTitle(const std::string& title);
  // None hides the line.
  void setLine(const std::optional<std::string>& line);
  // Adds a managed action at the end.
  void addAction(Gtk::Widget& action);

  const MaterialIcon& icon() const { return *icon_; }
  std::string titleText() const { return title_.get_text(); }
  // The line, or empty while it is hidden.
  std::string lineText() const;

 private:
  MaterialIcon* icon_;
  Gtk::Label title_;
  Gtk::Label line_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
};

// A wrapping line in the small muted style.
Gtk::Label* settingsMutedLine(const std::string& text);

// A list tile: icon, title and optional second line, then the optional
// trailing widget (managed).
Gtk::Box* settingsRow(const std::string& icon, const std::string& title,
                      const std::optional<std::string>& line, Gtk::Widget* trailing);

// A button in the tonal or the text (flat) look.
Gtk::Button* tonalButton(const std::string& text, std::function<void()> onClick);
Gtk::Button* textButton(const std::string& text, std::function<void()> onClick);

// A label above a control, for the expanded fields of a card.
Gtk::Box* settingsField(const std::string& label, Gtk::Widget& control);

}  // namespace tandrel
