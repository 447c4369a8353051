#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/eventbox.h>

#include "app/illustration_painters.h"

namespace tandrel {

// Paints the start-up backdrop for its value over a width × height canvas:
// the backdrop colour, three soft glows and eighteen light lines.
void paintBackdrop(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                   const BackdropPainter& painter);

// A container that paints the slowly moving backdrop under its child. The
// backdrop's value runs through its 24-second cycle on the frame clock, but
// the drawing is rendered into a cached image at most ten times a second (its
// fastest motion stays under 3 px per render at 1360 px width); every draw
// only copies the cached image into the damaged region, so content on top
// never re-renders it. No ticks while unmapped.
class BrandBackdrop : public Gtk::EventBox {
 public:
  static constexpr long long kCycleUs = 24'000'000;
  static constexpr long long kRenderIntervalUs = 100'000;

  BrandBackdrop();
  ~BrandBackdrop() override;

  double value() const { return painter_.value; }
  // How many times the cached image was rendered.
  int renderCount() const { return renders_; }
  bool ticking() const { return tickId_ != 0; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  static int onTick(void* widget, void* clock, void* self);
  void render(int width, int height);

  BackdropPainter painter_;
  Cairo::RefPtr<Cairo::ImageSurface> cache_;
  // Value where the current run of ticks began, and that run's first frame.
  double runStartValue_ = 0;
  long long runStartUs_ = -1;
  long long lastRenderUs_ = -1;
  unsigned tickId_ = 0;
  int renders_ = 0;
};

}  // namespace tandrel
