#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

#include "account/schedule_platform.h"
#include "controls/brand_colors.h"

namespace Gtk {
class Button;
class Widget;
}  // namespace Gtk

namespace tandrel {

inline constexpr Rgba kScheduleDueColor = rgbHex(0xFF9F0A);
inline constexpr Rgba kScheduleDoneColor = rgbHex(0x34C759);

Rgba schedulePlatformRgba(SchedulePlatform platform);

// A filled disc in one colour.
class ColorDot : public Gtk::DrawingArea {
 public:
  ColorDot(Rgba color, int size);
  const Rgba& color() const { return color_; }
  void setColor(Rgba color);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Rgba color_;
};

// The date locale of the context's texts (dateLocaleOf).
std::string scheduleDateLocale(const Gtk::Widget& context);
// The same of the current texts, for widgets built before they have a
// parent.
std::string scheduleDateLocale();

// A button that shows an icon and a label (managed).
Gtk::Button* iconLabelButton(const std::string& icon, const std::string& label);

}  // namespace tandrel
