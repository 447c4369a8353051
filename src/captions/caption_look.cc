/*
 * Lays a line's own settings over a copy of the track, so the caller's track stays unchanged and
 * an empty optional keeps the track's value.
 */
#include "captions/caption_look.h"

namespace tandrel {

CaptionTrack withLook(const CaptionTrack& track, std::optional<TextAnimation> animation,
                      std::optional<double> x, std::optional<double> y,
                      const std::optional<CaptionStyle>& style) {
  CaptionTrack result = track;
  if (animation) result.lineAnimation = *animation;
  if (x) result.x = *x;
  if (y) result.y = *y;
  if (style) result.style = *style;
  return result;
}

}  // namespace tandrel
