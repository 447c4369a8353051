/*
 * Turns a reel aspect into the texts and the icon name of the format menu, and writes a chosen
 * aspect or reframe mode back to the reel. Both setters compare with the controller's current reel
 * first, then change a copy and hand it over in a single commitReel call.
 */
#include "fx/reel_format.h"

#include <fmt/format.h>

#include "timeline/reel.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

std::string reelFormatLabel(ReelAspect aspect) {
  return fmt::format("{} • {}×{}", reelAspectLabel(aspect), reelAspectWidth(aspect),
                     reelAspectHeight(aspect));
}

std::string reelAspectEntryLabel(ReelAspect aspect) {
  return fmt::format("{}  {}×{}", reelAspectLabel(aspect), reelAspectWidth(aspect),
                     reelAspectHeight(aspect));
}

std::string_view reelAspectIcon(ReelAspect aspect) {
  switch (aspect) {
    case ReelAspect::portrait9x16:
      return "crop_portrait";
    case ReelAspect::square1x1:
      return "crop_square";
    case ReelAspect::portrait4x5:
      return "crop_5_4";
    case ReelAspect::landscape16x9:
      return "crop_landscape";
  }
  // A value that no case names ends here and gets this neutral icon.
  return "crop_free";
}

void setReelAspect(TimelineController& controller, ReelAspect aspect) {
  if (controller.reel().aspectRatio == aspect) return;
  Reel reel = controller.reel();
  reel.aspectRatio = aspect;
  controller.commitReel(std::move(reel));
}

void setReelReframeMode(TimelineController& controller, ReframeMode mode) {
  if (controller.reel().reframe == mode) return;
  Reel reel = controller.reel();
  reel.reframe = mode;
  controller.commitReel(std::move(reel));
}

}  // namespace tandrel
