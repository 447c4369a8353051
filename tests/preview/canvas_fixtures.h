#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "preview/canvas_editing.h"
#include "preview/canvas_geometry.h"
#include "support/manual_clock.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel::testing {

// A 9:16 reel on a 360 x 640 canvas (a third of the 1080 px output width),
// opened on a real controller with a manual clock.
struct CanvasReel {
  static constexpr double kWidth = 360;
  static constexpr double kHeight = 640;

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<TimelineController> controller;
  MediaAssetMap assets;

  explicit CanvasReel(ReelComposition composition, std::vector<ReelSegment> segments = {},
                      ReframeMode reframe = ReframeMode::center);

  CanvasGeometry geometry(int64_t timeMs = 1000) const {
    return {*controller, timeMs, {kWidth, kHeight}, assets};
  }
  void addAsset(const std::string& id, int64_t width, int64_t height);
};

// Items as the fixtures use them: on tracks "v1", "v2" (video) and "t1"
// (text), showing from 0 to 5000 ms.
ImageOverlay imageAt(std::string id, std::string track, double x, double y, double width);
VideoClip videoAt(std::string id, std::string track, double x, double y, double width);
TextOverlay textAt(std::string id, std::string text, double x, double y, double size);
CaptionLine captionAt(std::string id, std::vector<std::string> words);
// Video tracks "v1", "v2" and text track "t1" in that order.
ReelComposition trackedComposition();

}  // namespace tandrel::testing
