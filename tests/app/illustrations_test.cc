#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/illustration_geometry.h"
#include "app/ui/platform_orbit_illustration.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using illustration::kStageHeight;
using illustration::kStageWidth;

struct IllustrationCase {
  std::string name;
  std::function<StageIllustration*()> make;
};

std::vector<IllustrationCase> allIllustrations() {
  return {
      {"orbit", [] { return new PlatformOrbitIllustration(); }},
  };
}

// The RGB of one pixel of a shown stage's screenshot.
struct Pixel {
  int r, g, b;
};

Pixel pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y) {
  const guint8* p = image->get_pixels() + y * image->get_rowstride() + x * image->get_n_channels();
  return {p[0], p[1], p[2]};
}

// Shows the illustration at value v on a 440 × 300 stage over the backdrop
// colour and returns its screenshot.
Glib::RefPtr<Gdk::Pixbuf> shootStage(StageIllustration* stage, double v, const std::string& name) {
  testing::TestWindow window(static_cast<int>(kStageWidth), static_cast<int>(kStageHeight));
  window.window().override_background_color(Gdk::RGBA("#0E0E11"));
  stage->setValue(v);
  window.show(*stage);
  testing::pumpFor(350);  // lets the 250 ms transitions settle
  return Gdk::Pixbuf::create_from_file(window.screenshot(name).string());
}

TEST(IllustrationsTest, EveryStageDrawsCleanlyAcrossItsCycle) {
  testing::ensureThemedGtk();
  for (const auto& c : allIllustrations()) {
    std::unique_ptr<StageIllustration> stage(c.make());
    for (double v : {0.0, 0.5, 0.99}) {
      SCOPED_TRACE(c.name + " at " + std::to_string(v));
      auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 440, 300);
      auto cr = Cairo::Context::create(surface);
      stage->setValue(v);
      stage->paint(cr, 440, 300);
      EXPECT_EQ(cairo_status(cr->cobj()), CAIRO_STATUS_SUCCESS);
      surface->flush();
      EXPECT_EQ(cairo_surface_status(surface->cobj()), CAIRO_STATUS_SUCCESS);
    }
  }
  for (const auto& c : allIllustrations()) {
    for (double v : {0.0, 0.5, 0.99}) {
      shootStage(c.make(), v, "illustration_" + c.name + "_" + std::to_string(int(v * 100)));
    }
  }
}

}  // namespace
}  // namespace tandrel
