// The mask edits of the node inspector and the smoothing of tracked windows.
#include "color/mask_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {
namespace {

// Its angle and feather have no counterpart in a keyframe, and its centre x differs from the keys
// near the edits, so a test can tell which of the two a result came from.
PowerWindow rect() {
  return PowerWindow{.shape = MaskShape::rect,
                     .x = 0.5,
                     .y = 0.5,
                     .w = 0.4,
                     .h = 0.3,
                     .angle = 10,
                     .feather = 0.2,
                     .inverted = false};
}

// Gives a mask with the window above and the given keys, which are expected in time order.
NodeMask keyed(std::vector<WindowKeyframe> keys) {
  NodeMask mask;
  mask.window = rect();
  mask.keyframes = std::move(keys);
  return mask;
}

// Keeps the stored order, so comparing the times also checks that an edit left the keys sorted.
std::vector<int64_t> timesOf(const NodeMask& mask) {
  std::vector<int64_t> times;
  for (const auto& k : mask.keyframes) times.push_back(k.t);
  return times;
}

TEST(MaskEdits, KeyframesAndWindowEdits) {
  // edit returns a new mask from a const one, and check sees just that result.
  struct Case {
    const char* what;
    NodeMask start;
    std::function<NodeMask(const NodeMask&)> edit;
    std::function<void(const NodeMask&)> check;
  };
  const std::vector<Case> cases = {
      {"adding at 1010 replaces the keys at 1000 and 1030 by one",
       keyed({{0, 0.1, 0.5, 0.4, 0.3}, {1000, 0.2, 0.5, 0.4, 0.3}, {1030, 0.3, 0.5, 0.4, 0.3}}),
       [](const NodeMask& m) { return addWindowKeyframe(m, 1010); },
       [](const NodeMask& m) {
         // The keys 10 and 20 ms away give way to the new one, and the key at 0 is untouched.
         EXPECT_EQ(timesOf(m), (std::vector<int64_t>{0, 1010}));
         // The place at 1010 is a third of the way from 0.2 to 0.3, about 0.233. It has to be
         // worked out before the two neighbours are removed.
         EXPECT_NEAR(m.keyframes[1].x, 0.2 + 0.1 * 10 / 30, 1e-12) << "from the shown window";
         EXPECT_EQ(m.window, rect()) << "the window itself stays";
       }},
      {"a key 41 ms away stays", keyed({{1000, 0.2, 0.5, 0.4, 0.3}, {1051, 0.3, 0.5, 0.4, 0.3}}),
       [](const NodeMask& m) { return addWindowKeyframe(m, 1010); },
       [](const NodeMask& m) {
         // The key at 1000 is replaced, while 41 ms is too far for the one at 1051.
         EXPECT_EQ(timesOf(m), (std::vector<int64_t>{1010, 1051}));
       }},
      {"an angle edit at 500 keys the interpolated place and turns every time",
       keyed({{0, 0.2, 0.4, 0.4, 0.3}, {1000, 0.6, 0.4, 0.8, 0.3}}),
       [](const NodeMask& m) {
         // Starts from the window as shown at 500, so only the angle differs from what the keys
         // give.
         PowerWindow edited = *windowAt(m, 500);
         edited.angle = 45;
         return applyWindowEdit(m, edited, 500);
       },
       [](const NodeMask& m) {
         ASSERT_EQ(timesOf(m), (std::vector<int64_t>{0, 500, 1000}));
         // Halfway between the keys: x is (0.2 + 0.6) / 2 and w is (0.4 + 0.8) / 2.
         EXPECT_NEAR(m.keyframes[1].x, 0.4, 1e-12);
         EXPECT_NEAR(m.keyframes[1].w, 0.6, 1e-12);
         // Keys hold no angle, so the edit goes to the window and shows at every time, even past
         // the last key.
         EXPECT_EQ(m.window->angle, 45);
         EXPECT_EQ(m.window->x, 0.5) << "the window's own centre stays";
         EXPECT_EQ(windowAt(m, 0)->angle, 45);
         EXPECT_EQ(windowAt(m, 2000)->angle, 45);
       }},
      {"without keys an edit becomes the window", keyed({}),
       [](const NodeMask& m) {
         PowerWindow edited = *m.window;
         edited.x = 0.9;
         return applyWindowEdit(m, edited, 500);
       },
       [](const NodeMask& m) {
         // With no keys the time of the edit has no effect, and no key is made at 500.
         EXPECT_TRUE(m.keyframes.empty());
         EXPECT_EQ(m.window->x, 0.9);
       }},
      {"shape none drops window and keys, keeps the qualifier",
       [] {
         // Called on the spot to build the start mask, since the qualifier is set after keyed
         // returns.
         NodeMask m = keyed({{0, 0.2, 0.4, 0.4, 0.3}});
         m.qualifier = defaultQualifier();
         return m;
       }(),
       [](const NodeMask& m) { return withMaskShape(m, std::nullopt); },
       [](const NodeMask& m) {
         EXPECT_FALSE(m.window);
         EXPECT_TRUE(m.keyframes.empty());
         EXPECT_TRUE(m.qualifier);
         // A qualifier alone is enough for the mask to be stored.
         EXPECT_TRUE(storedMask(m));
       }},
      {"shape none without a qualifier leaves no mask to store", keyed({{0, 0.2, 0.4, 0.4, 0.3}}),
       [](const NodeMask& m) { return withMaskShape(m, std::nullopt); },
       [](const NodeMask& m) { EXPECT_FALSE(storedMask(m)); }},
      {"a shape on an empty mask creates the default window", NodeMask{},
       [](const NodeMask& m) { return withMaskShape(m, MaskShape::line); },
       [](const NodeMask& m) {
         // An empty mask has no fields to carry over, so all of them come from the shape's
         // default.
         EXPECT_EQ(m.window, shapeDefaultWindow(MaskShape::line));
         EXPECT_EQ(m.window->feather, 0.05);
         EXPECT_EQ(m.window->w, 0.6);
       }},
      {"a shape keeps the window's other fields and the keys", keyed({{0, 0.2, 0.4, 0.4, 0.3}}),
       [](const NodeMask& m) { return withMaskShape(m, MaskShape::ellipse); },
       [](const NodeMask& m) {
         // Everything but the shape must survive, so the expected window is the old one with that
         // single field changed.
         PowerWindow expected = rect();
         expected.shape = MaskShape::ellipse;
         EXPECT_EQ(m.window, expected);
         EXPECT_EQ(m.keyframes.size(), 1U);
       }},
      {"the qualifier off without a window leaves no mask, keys or not",
       [] {
         // Keys without a window: once the qualifier goes, they alone do not make a mask worth
         // storing.
         NodeMask m;
         m.qualifier = defaultQualifier();
         m.keyframes = {{0, 0.2, 0.4, 0.4, 0.3}};
         return m;
       }(),
       [](const NodeMask& m) { return withQualifierSwitched(m, false); },
       [](const NodeMask& m) { EXPECT_FALSE(storedMask(m)); }},
      {"the qualifier on is the default one", keyed({}),
       [](const NodeMask& m) { return withQualifierSwitched(m, true); },
       [](const NodeMask& m) {
         // Written out in full, so a change to any default fails here.
         const ColorQualifier expected{.hue = 25,
                                       .hueWidth = 60,
                                       .satLow = 0.1,
                                       .satHigh = 1.0,
                                       .lumLow = 0.05,
                                       .lumHigh = 0.95,
                                       .softness = 0.1,
                                       .blur = 0,
                                       .inverted = false};
         EXPECT_EQ(m.qualifier, expected);
       }},
      {"clearing keys keeps the window's own place", keyed({{0, 0.2, 0.4, 0.4, 0.3}}),
       [](const NodeMask& m) { return withoutWindowKeyframes(m); },
       [](const NodeMask& m) {
         EXPECT_TRUE(m.keyframes.empty());
         // The window returns to its own centre at 0.5, not to the key's 0.2.
         EXPECT_EQ(m.window, rect());
       }},
      {"tracked keys replace all others and keep an existing rectangle",
       keyed({{0, 0.2, 0.4, 0.4, 0.3}, {900, 0.2, 0.4, 0.4, 0.3}}),
       [](const NodeMask& m) {
         return withTrackedKeyframes(m, {{100, 0.3, 0.3, 0.1, 0.1}});
       },
       [](const NodeMask& m) {
         // Unlike adding one key, tracking drops the keys at 0 and 900 however far they are from
         // 100.
         EXPECT_EQ(timesOf(m), (std::vector<int64_t>{100}));
         EXPECT_EQ(m.window, rect());
       }},
      {"tracked keys on a mask without a window bring the soft ellipse", NodeMask{},
       [](const NodeMask& m) {
         return withTrackedKeyframes(m, {{100, 0.3, 0.3, 0.1, 0.1}});
       },
       [](const NodeMask& m) {
         EXPECT_EQ(m.window->shape, MaskShape::ellipse);
         // Softer than the 0.05 that choosing a line shape gives an empty mask.
         EXPECT_EQ(m.window->feather, 0.15);
       }},
  };
  for (const Case& c : cases) {
    // Names the failing case, since all of them share this loop.
    SCOPED_TRACE(c.what);
    c.check(c.edit(c.start));
  }
}

// Each value becomes the mean of itself and its two neighbours, with an end key standing in for
// its missing neighbour. The first x is (0.1 + 0.1 + 0.4) / 3 = 0.2 and the last h is (0.6 + 0.9 +
// 0.9) / 3 = 0.8.
TEST(SmoothWindowKeyframes, MeansOfNeighboursOverTheUnsmoothedInput) {
  const std::vector<WindowKeyframe> keys = {
      {0, 0.1, 0.5, 0.3, 0.3}, {333, 0.4, 0.5, 0.3, 0.6}, {667, 0.7, 0.5, 0.3, 0.9}};
  const auto smoothed = smoothWindowKeyframes(keys);
  ASSERT_EQ(smoothed.size(), 3U);
  // The middle x tells the input apart from partly smoothed keys: (0.1 + 0.4 + 0.7) / 3 is 0.4,
  // but with the new first value it would be about 0.433.
  const double xs[] = {0.2, 0.4, 0.6};
  const double hs[] = {0.4, 0.6, 0.8};
  for (int i = 0; i < 3; ++i) {
    // Smoothing moves and resizes the window, and leaves the times alone.
    EXPECT_EQ(smoothed[i].t, keys[i].t);
    EXPECT_NEAR(smoothed[i].x, xs[i], 1e-12) << i;
    EXPECT_NEAR(smoothed[i].h, hs[i], 1e-12) << i;
    EXPECT_NEAR(smoothed[i].w, 0.3, 1e-12);
  }
  EXPECT_TRUE(smoothWindowKeyframes({}).empty());
  const std::vector<WindowKeyframe> one = {{5, 0.3, 0.4, 0.5, 0.6}};
  // A single key stands in for both neighbours and keeps its place, up to rounding.
  EXPECT_NEAR(smoothWindowKeyframes(one)[0].x, 0.3, 1e-12);
}

}  // namespace
}  // namespace tandrel
