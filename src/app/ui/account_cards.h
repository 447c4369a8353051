#pragma once

#include <cairomm/pattern.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "controls/brand_colors.h"

namespace tandrel {

// The brand gradient from the top left to the bottom right of a box of the
// given size (rings of the avatar and the account chip).
Cairo::RefPtr<Cairo::LinearGradient> brandGradientPattern(double width, double height);

// A card with a diagonal glow (the brand red through the page colour to
// blue), a faint white border and round corners, around one child.
class AccountHeroCard : public Gtk::Box {
 public:
  explicit AccountHeroCard(Gtk::Widget& child);
};

// A 76 px circle with a 3 px ring in the brand gradient around a dark
// circle holding the initials.
class AccountAvatar : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 76;

  explicit AccountAvatar(std::string initials = {});
  void setInitials(const std::string& initials);
  const std::string& initials() const { return initials_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string initials_;
};

// A card whose header holds the icon on a tinted badge and the title;
// rows are added below it.
class AccountSectionCard : public Gtk::Box {
 public:
  AccountSectionCard(const std::string& icon, const std::string& title);
  void addRow(Gtk::Widget& row);
};

// The label in a 180 px column in the muted colour, then the value (weight
// 600) filling the rest; an empty value shows "—".
class AccountInfoRow : public Gtk::Box {
 public:
  static constexpr int kLabelWidth = 180;

  AccountInfoRow(const std::string& label, const std::string& value,
                 std::optional<Rgba> valueColor = std::nullopt);
  void setValue(const std::string& value, std::optional<Rgba> valueColor = std::nullopt);
  std::string value() const { return value_.get_text(); }

 private:
  Gtk::Label label_;
  Gtk::Label value_;
};

}  // namespace tandrel
