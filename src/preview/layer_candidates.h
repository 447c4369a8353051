#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tandrel {

// How far around its span an item gets a media player: opened ahead of its
// start, kept a little after its end.
inline constexpr int64_t kLayerWindowBeforeMs = 1500;
inline constexpr int64_t kLayerWindowAfterMs = 2000;

// The items near the time (start - 1500 <= time < end + 2000), nearest
// start first (equal distances in list order), at most maxCount of them.
// Items have `start` and `duration` in timeline ms.
template <class Item>
std::vector<const Item*> layerCandidates(const std::vector<Item>& items, int64_t timeMs,
                                         size_t maxCount) {
  std::vector<const Item*> near;
  for (const auto& item : items) {
    if (item.start - kLayerWindowBeforeMs <= timeMs &&
        timeMs < item.start + item.duration + kLayerWindowAfterMs) {
      near.push_back(&item);
    }
  }
  std::stable_sort(near.begin(), near.end(), [timeMs](const Item* a, const Item* b) {
    return std::abs(a->start - timeMs) < std::abs(b->start - timeMs);
  });
  if (near.size() > maxCount) near.resize(maxCount);
  return near;
}

}  // namespace tandrel
