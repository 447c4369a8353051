#include "controls/ui/display_image.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

double deviceScale(const Cairo::RefPtr<Cairo::ImageSurface>& image) {
  double x = 0;
  double y = 0;
  cairo_surface_get_device_scale(image->cobj(), &x, &y);
  return x;
}

// An image handed back is taken again only for the same size and scale;
// a few are kept, the oldest let go first; without a window the image is
// a plain one of the asked size.
TEST(DisplayImageTest, TakesAnImageHandedBackOnlyForItsSizeAndScale) {
  testing::ensureThemedGtk();
  auto* area = Gtk::manage(new Gtk::DrawingArea());
  const auto plain = displayImage(*area, 30, 20, 2);
  EXPECT_EQ(plain->get_width(), 60);
  EXPECT_EQ(plain->get_height(), 40);
  EXPECT_EQ(deviceScale(plain), 2);

  testing::TestWindow window(100, 100);
  window.show(*area);
  ASSERT_TRUE(testing::waitUntil([&] { return area->get_realized(); }));

  struct Case {
    const char* name;
    int width;
    int height;
    int scale;
    bool same;
  };
  const Case cases[] = {
      {"same size and scale", 40, 30, 1, true},
      {"wider", 41, 30, 1, false},
      {"taller", 40, 31, 1, false},
      {"same pixels at another scale", 20, 15, 2, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    auto first = displayImage(*area, 40, 30, 1);
    ASSERT_EQ(first->get_status(), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(first->get_width(), 40);
    cairo_surface_t* given = first->cobj();
    giveBackDisplayImage(*area, first);
    const auto next = displayImage(*area, row.width, row.height, row.scale);
    EXPECT_EQ(next->get_width(), row.width * row.scale);
    EXPECT_EQ(next->get_height(), row.height * row.scale);
    EXPECT_EQ(deviceScale(next), row.scale);
    EXPECT_EQ(next->cobj() == given, row.same);
    // Empties the kept images for the next row.
    for (int i = 0; i < 8; ++i) giveBackDisplayImage(*area, displayImage(*area, 7, 7 + i, 1));
  }

  // The oldest of five handed back is let go.
  std::vector<cairo_surface_t*> given;
  std::vector<Cairo::RefPtr<Cairo::ImageSurface>> images;
  for (int i = 0; i < 5; ++i) images.push_back(displayImage(*area, 50 + i, 10, 1));
  for (auto& image : images) {
    given.push_back(image->cobj());
    giveBackDisplayImage(*area, image);
  }
  EXPECT_NE(displayImage(*area, 50, 10, 1)->cobj(), given[0]);
  EXPECT_EQ(displayImage(*area, 54, 10, 1)->cobj(), given[4]);
}

}  // namespace
}  // namespace tandrel
