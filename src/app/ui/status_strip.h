#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "controls/brand_colors.h"

namespace tandrel {

class LinearProgress;

// A column stretched to the width: the icon (15 px) and the message (12 px,
// weight 600, one line, ellipsis), both in the colour; 8 px below them the
// action when given (managed; the strip owns it), else a 6-px progress bar
// in the colour, indeterminate when the progress is absent.
class StatusStrip : public Gtk::Box {
 public:
  StatusStrip(const std::string& icon, Rgba color, const std::string& message,
              std::optional<double> progress = std::nullopt, Gtk::Widget* action = nullptr);

  // The bar, or null when an action takes its place.
  LinearProgress* progressBar() const { return progress_; }

 private:
  LinearProgress* progress_ = nullptr;
};

}  // namespace tandrel
