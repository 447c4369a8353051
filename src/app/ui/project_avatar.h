#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

#include "controls/brand_colors.h"

namespace tandrel {

// A 36 × 36 rounded tile with the initial of a name on a diagonal gradient
// of the name's palette colour.
class ProjectAvatar : public Gtk::DrawingArea {
 public:
  explicit ProjectAvatar(const std::string& name);

  void setName(const std::string& name);
  const std::string& initial() const { return initial_; }
  const Rgba& color() const { return color_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string initial_;
  Rgba color_;
};

}  // namespace tandrel
