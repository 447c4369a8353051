#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>

#include "controls/brand_colors.h"

namespace tandrel {

// A thin progress bar drawn with Cairo: track white at 10 %, corners rounded
// to 4, the bar in the colour. With a fraction (clamped to 0..1) it shows
// that much; without one it runs indeterminate on the frame clock.
class LinearProgress : public Gtk::DrawingArea {
 public:
  LinearProgress(Rgba color, std::optional<double> fraction, int height = 6);
  ~LinearProgress() override;

  void setFraction(std::optional<double> fraction);
  std::optional<double> fraction() const { return fraction_; }
  bool animating() const { return tickId_ != 0; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void updateAnimation();

  Rgba color_;
  std::optional<double> fraction_;
  guint tickId_ = 0;
  // Phase of the indeterminate sweep, 0..1, from the frame clock.
  double phase_ = 0;
};

}  // namespace tandrel
