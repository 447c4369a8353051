/*
 * Samples textAnimationState at chosen times and compares the opacity, scale, offset, rotation and
 * per-word values it returns. Each call passes the animation, the loop, the start and end of the
 * text and the time, so no state carries over between samples. The cases cover entrances and exits
 * first, then word-by-word reveals, then loops, whose phase counts from the end of the entrance.
 */
#include "timeline/text_animation_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace tandrel {
namespace {

TEST(TextAnimationState, EntrancesExitsAndSlides) {
  // The fade takes 250 ms at either end: 100 / 250 = 0.4 at time 100, and again at 1900 with 100
  // ms left. The pop grows from 0.6 to 1 over 180 ms, but on its way out it only fades and keeps
  // scale 1.
  struct Case {
    TextAnimation animation;
    int64_t time;  // over 0..2000
    double opacity;
    double scale;
    double offsetY;
  } cases[] = {
      {TextAnimation::none, 0, 1, 1, 0},
      {TextAnimation::fade, 100, 0.4, 1, 0},
      {TextAnimation::fade, 1900, 0.4, 1, 0},
      {TextAnimation::fade, 1000, 1, 1, 0},
      {TextAnimation::slideUp, 0, 0, 1, 0.05},
      {TextAnimation::slideUp, 150, 0.75, 1, 0.025},
      {TextAnimation::slideUp, 300, 1, 1, 0},
      {TextAnimation::pop, 0, 0, 0.6, 0},
      {TextAnimation::pop, 40, 0.5, 0.6 + 0.4 * 40.0 / 180, 0},
      {TextAnimation::pop, 180, 1, 1, 0},
      {TextAnimation::pop, 1925, 0.5, 1, 0},
      {TextAnimation::typewriter, 1925, 0.5, 1, 0},
  };
  for (const Case& c : cases) {
    const TextAnimationState s = textAnimationState(c.animation, TextLoop::none, 0, 2000, c.time);
    EXPECT_NEAR(s.opacity, c.opacity, 1e-9) << int(c.animation) << " at " << c.time;
    EXPECT_NEAR(s.scale, c.scale, 1e-9) << int(c.animation) << " at " << c.time;
    EXPECT_NEAR(s.offsetY, c.offsetY, 1e-9) << int(c.animation) << " at " << c.time;
    // Without a loop nothing turns the text, so the rotation is compared exactly rather than
    // within a tolerance.
    EXPECT_EQ(s.rotation, 0);
  }
}

TEST(TextAnimationState, WordPopRevealsWordByWord) {
  // 3 words over 1000 ms: the step is min(220, 600 / 3) = 200.
  const auto at = [](int64_t t) {
    return textAnimationState(TextAnimation::wordPop, TextLoop::none, 0, 1000, t, 3);
  };
  // Both fields are optional; the assert stops the test before the lines below dereference an
  // empty one.
  ASSERT_TRUE(at(0).wordOpacities && at(0).wordScales);
  // A word appears exactly on its step: the second at 200 and not at 199, the third at 400.
  EXPECT_EQ(*at(199).wordOpacities, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(*at(200).wordOpacities, (std::vector<double>{1, 1, 0}));
  // Each word grows from half size to full size in 150 ms, counted from its own step. The second
  // starts at 200, so at 275 it is halfway: 0.5 + 0.5 * 75 / 150 = 0.75.
  EXPECT_DOUBLE_EQ((*at(200).wordScales)[1], 0.5);
  EXPECT_DOUBLE_EQ((*at(275).wordScales)[1], 0.75);
  EXPECT_DOUBLE_EQ((*at(350).wordScales)[1], 1.0);
  EXPECT_EQ(*at(400).wordOpacities, (std::vector<double>{1, 1, 1}));
  // Typewriter reveals without scales.
  const TextAnimationState typed =
      textAnimationState(TextAnimation::typewriter, TextLoop::none, 0, 1000, 250, 3);
  EXPECT_EQ(*typed.wordOpacities, (std::vector<double>{1, 1, 0}));
  EXPECT_FALSE(typed.wordScales);
  // One word: no step, shown at once.
  EXPECT_EQ(
      *textAnimationState(TextAnimation::wordPop, TextLoop::none, 0, 1000, 0, 1).wordOpacities,
      (std::vector<double>{1}));
}

TEST(TextAnimationState, LoopsStartAfterTheEntrance) {
  // Wiggle after a 250 ms fade entrance: 0, +4, 0, -4 every 400 ms.
  const auto wiggle = [](int64_t t) {
    return textAnimationState(TextAnimation::fade, TextLoop::wiggle, 0, 10000, t).rotation;
  };
  // At 250 the entrance ends and the wiggle begins at phase 0, so the text does not jump.
  for (int64_t t : {0, 100, 249, 250}) EXPECT_DOUBLE_EQ(wiggle(t), 0) << t;
  // The wave is linear between its corners: 200 of the first 400 ms gives half of 4. It repeats
  // after 1600 ms, so 2000 ms in gives 4 again.
  EXPECT_DOUBLE_EQ(wiggle(250 + 200), 2);
  EXPECT_DOUBLE_EQ(wiggle(250 + 400), 4);
  EXPECT_DOUBLE_EQ(wiggle(250 + 800), 0);
  EXPECT_DOUBLE_EQ(wiggle(250 + 1200), -4);
  EXPECT_DOUBLE_EQ(wiggle(250 + 1600), 0);
  EXPECT_DOUBLE_EQ(wiggle(250 + 1600 + 400), 4);

  // Pulse: a triangle between 1 and 1.08 every 800 ms, on top of the pop.
  const auto pulse = [](TextAnimation a, int64_t t) {
    return textAnimationState(a, TextLoop::pulse, 0, 10000, t, 3).scale;
  };
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::pop, 180), 1);
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::pop, 180 + 400), 1.08);
  // 600 ms is halfway down the falling side, which gives 1.04.
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::pop, 180 + 600), 1.04);
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::pop, 180 + 800), 1);
  // Without an entrance the loop starts at once, so its peak is at 400 and not at 580.
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::none, 400), 1.08);
  // Not with word-by-word reveals.
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::typewriter, 5000), 1);
  EXPECT_DOUBLE_EQ(pulse(TextAnimation::wordPop, 5000), 1);
}

}  // namespace
}  // namespace tandrel
