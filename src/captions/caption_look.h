#pragma once

#include <optional>

#include "captions/caption_track.h"

namespace tandrel {

// The track with each given part of a line's own look in place of its own;
// the track itself when none is given.
CaptionTrack withLook(const CaptionTrack& track, std::optional<TextAnimation> animation,
                      std::optional<double> x, std::optional<double> y,
                      const std::optional<CaptionStyle>& style);

}  // namespace tandrel
