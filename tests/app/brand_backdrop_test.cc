#include "app/ui/brand_backdrop.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstddef>
#include <filesystem>

#include "ui_harness.h"

namespace tandrel {
namespace {

TEST(BrandBackdropTest, RendersAtMostTenTimesASecondAndNotWhileUnmapped) {
  testing::ensureThemedGtk();
  testing::TestWindow window(680, 430);
  auto* backdrop = Gtk::manage(new BrandBackdrop());
  auto* label = Gtk::manage(new Gtk::Label("On top"));
  backdrop->add(*label);
  window.show(*backdrop);
  ASSERT_TRUE(testing::waitUntil([&] { return backdrop->get_allocated_width() == 680; }));
  ASSERT_TRUE(backdrop->ticking());
  ASSERT_GE(backdrop->renderCount(), 1);

  const int before = backdrop->renderCount();
  const double valueBefore = backdrop->value();
  const gint64 start = g_get_monotonic_time();
  testing::pumpFor(1000);
  const gint64 elapsedUs = g_get_monotonic_time() - start;
  const int renders = backdrop->renderCount() - before;
  // At most one render per 100 ms: ten in one second (eleven when the loop
  // ran a little longer than a second).
  EXPECT_LE(renders, (elapsedUs + 99'999) / 100'000);
  EXPECT_GE(renders, 1);
  EXPECT_GT(backdrop->value(), valueBefore);
  EXPECT_LT(backdrop->value() - valueBefore, 2.0 / 24);

  // Content on top redraws from the cached image.
  const int settled = backdrop->renderCount();
  label->set_text("Changed");
  label->queue_draw();
  testing::pumpFor(50);
  EXPECT_LE(backdrop->renderCount() - settled, 1);

  // Drawn by the window itself: other tests' windows on the shared display
  // may cover it on screen.
  const auto folder = std::filesystem::current_path() / "artifacts";
  std::filesystem::create_directories(folder);
  testing::saveScreenshot(window.window(), folder / "brand_backdrop.png");
  auto pixels = Gdk::Pixbuf::create_from_file((folder / "brand_backdrop.png").string());
  ASSERT_GE(pixels->get_width(), 601);
  ASSERT_GE(pixels->get_height(), 201);
  // The backdrop colour dominates the middle, lifted by the glows but dark.
  const guint8* p = pixels->get_pixels() + std::ptrdiff_t{200} * pixels->get_rowstride() +
                    std::ptrdiff_t{600} * pixels->get_n_channels();
  EXPECT_LT(p[0] + p[1] + p[2], 3 * 120);

  backdrop->hide();
  EXPECT_FALSE(backdrop->ticking());
  const int hidden = backdrop->renderCount();
  testing::pumpFor(400);
  EXPECT_EQ(backdrop->renderCount(), hidden);

  backdrop->show();
  testing::pumpFor(300);
  EXPECT_TRUE(backdrop->ticking());
  EXPECT_GT(backdrop->renderCount(), hidden);
}

}  // namespace
}  // namespace tandrel
