#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "captions/caption_enums.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// Where a text animation stands at one time: what the preview applies to a
// caption line or text overlay so that it moves as the burned-in script
// does.
struct TextAnimationState {
  double offsetY = 0;   // fraction of the frame height, added to y
  double opacity = 1;   // 0..1
  double rotation = 0;  // degrees clockwise, added to the item's
  double scale = 1;
  // One value per word for word-by-word reveals, else none.
  std::optional<std::vector<double>> wordOpacities{};
  std::optional<std::vector<double>> wordScales{};

  bool operator==(const TextAnimationState&) const = default;
};

// The state of `animation` with `loop` over [startMs, endMs) at timeMs, for
// a text of wordCount words. The entrance, fade and word step timings are
// the script writer's (text_animation_timing.h).
TextAnimationState textAnimationState(TextAnimation animation, TextLoop loop, int64_t startMs,
                                      int64_t endMs, int64_t timeMs, std::size_t wordCount = 1);

}  // namespace tandrel
