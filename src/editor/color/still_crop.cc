/*
 * Describes the grabbed frame to frameCropRect and converts the rectangle it answers from edges to
 * a corner with width and height. The segment's reframe settings are filled in first because the
 * choice of mode reads them.
 */
#include "editor/color/still_crop.h"

#include "core/reel_summary.h"
#include "editor/color/qualifier_sample.h"
#include "timeline/reel.h"

namespace tandrel {

std::optional<StillCrop> stillCropRect(const FrameContext& context, const Reel& reel) {
  FrameFraming framing;
  framing.reframe = context.settings.reframe;
  framing.mode = framing.reframe ? framing.reframe->mode : reel.reframe;
  framing.cropX = context.segment.cropX;
  framing.cropY = context.segment.cropY;
  framing.sourceMs = context.sourceMs;
  // The cast makes this a floating-point division: 9 by 16 gives 0.5625, where integers would give
  // 0.
  framing.outputAspect =
      static_cast<double>(reelAspectWidth(reel.aspectRatio)) / reelAspectHeight(reel.aspectRatio);
  const auto rect = frameCropRect(framing, context.sourceAspect);
  if (!rect) return std::nullopt;
  return StillCrop{rect->left, rect->top, rect->width(), rect->height()};
}

}  // namespace tandrel
