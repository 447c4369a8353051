#include "controls/ui/font_warm_up.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::waitUntil;

// Every caller hears once that the fonts are loaded, whether it asked before
// the loading began, while it ran or after it ended, and never inside its
// own call.
TEST(FontWarmUp, EveryCallerHearsOnceThatTheFontsAreLoaded) {
  testing::ensureThemedGtk();
  int first = 0;
  int during = 0;
  int after = 0;
  warmUpFontsAndIcons([&] { ++first; });
  // One turn: the loading has begun, not ended.
  Gtk::Main::iteration(false);
  warmUpFontsAndIcons([&] { ++during; });
  EXPECT_EQ(first, 0);
  ASSERT_TRUE(waitUntil([&] { return first > 0 && during > 0; }));
  warmUpFontsAndIcons([&] { ++after; });
  EXPECT_EQ(after, 0) << "called back inside the call";
  ASSERT_TRUE(waitUntil([&] { return after > 0; }));
  warmUpFontsAndIcons();
  for (int turn = 0; turn < 20; ++turn) Gtk::Main::iteration(false);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(during, 1);
  EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace tandrel
