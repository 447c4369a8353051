/*
 * Compares computed overlay values with hand-worked ones: the motion that entry and exit
 * animations give at a moment, and the chroma and spill channel taken from a key colour. Each test
 * walks a table, so a new case is one more row.
 */
#include "preview/overlay_animation.h"

#include <gtest/gtest.h>

#include "timeline/clip_records.h"

namespace tandrel {
namespace {

TEST(OverlayAnimationTest, EntryAndExitMotion) {
  using A = OverlayAnimation;
  // Overlapping entry and exit multiply: halfway through a 300 ms span each fade stands at 0.5,
  // hence an opacity of 0.25.
  const struct {
    const char* label;
    int64_t t, start, end;
    A entry, exit;
    OverlayAnimationState expected;
  } cases[] = {
      {"pop at 100 ms", 100, 0, 2000, A::pop, A::none, {0, 1, 0.6}},
      {"fades overlap at the midpoint", 150, 0, 300, A::fade, A::fade, {0, 0.25, 1}},
      {"slide exit 150 ms before the end", 1850, 0, 2000, A::none, A::slide, {0.075, 0.5, 1}},
      {"settled between the ends", 1000, 0, 2000, A::slide, A::pop, {0, 1, 1}},
      {"before the start clamps", -50, 0, 2000, A::fade, A::none, {0, 0, 1}},
      {"none", 10, 0, 20, A::none, A::none, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    const OverlayAnimationState m = overlayAnimationAt(c.t, c.start, c.end, c.entry, c.exit);
    EXPECT_NEAR(m.dy, c.expected.dy, 1e-9) << c.label;
    EXPECT_NEAR(m.opacity, c.expected.opacity, 1e-9) << c.label;
    EXPECT_NEAR(m.scale, c.expected.scale, 1e-9) << c.label;
  }
}

TEST(OverlayAnimationTest, KeyChromaAndSpillChannel) {
  const KeyChroma green = keyColorChroma(0xFF00FF00);
  EXPECT_NEAR(green.cb, 128 - 0.33126 * 255, 1e-9);
  EXPECT_NEAR(green.cr, 128 - 0.41869 * 255, 1e-9);
  const KeyChroma grey = keyColorChroma(0xFF808080);
  EXPECT_NEAR(grey.cb, 128, 1e-3);
  EXPECT_NEAR(grey.cr, 128, 1e-3);

  // 1 stands for green, 2 for blue and 0 for no suppression. Magenta, 0xFFFF00FF, has blue equal
  // to red, not above it, and is expected to give 1.
  const struct {
    int64_t color;
    bool despill;
    int expected;
  } cases[] = {
      {0xFF0000FF, true, 2},  {0xFF00FF00, true, 1}, {0xFF00FF00, false, 0},
      {0xFF0000FF, false, 0}, {0xFF8080FF, true, 2}, {0xFFFF00FF, true, 1},
  };
  for (const auto& c : cases) {
    ChromaKey key;
    key.color = c.color;
    key.despill = c.despill;
    EXPECT_EQ(keySpillChannel(key), c.expected) << std::hex << c.color << " " << c.despill;
  }
}

}  // namespace
}  // namespace tandrel
