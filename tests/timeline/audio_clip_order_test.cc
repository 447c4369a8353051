/*
 * Checks that clips are ranked by how far their start lies from a given time, whether before or
 * after it.
 */
#include "timeline/audio_clip_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

TEST(CompareByStartDistance, NearerStartsFirst) {
  const auto clip = [](const char* id, int64_t start) {
    AudioClip c;
    c.id = id;
    c.start = start;
    return c;
  };
  std::vector<AudioClip> clips = {clip("far", 9000), clip("before", 4000), clip("after", 6500),
                                  clip("same", 5000)};
  std::stable_sort(clips.begin(), clips.end(), [](const AudioClip& a, const AudioClip& b) {
    // Distances from 5000 are 4000, 1000, 1500 and 0 in input order.
    return compareByStartDistance(5000, a, b) < 0;
  });
  std::vector<std::string> order;
  for (const auto& c : clips) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::string>{"same", "before", "after", "far"}));
  // Equal distances on opposite sides compare as 0, so a stable sort keeps such clips in their
  // given order.
  EXPECT_EQ(compareByStartDistance(5000, clip("a", 4000), clip("b", 6000)), 0);
}

}  // namespace
}  // namespace tandrel
