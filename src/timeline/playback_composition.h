#pragma once

#include <optional>

namespace tandrel {

struct ReelComposition;

// The composition playback uses: track solo applied to the main and listed
// tracks, and listed track gains multiplied into their clips' volumes.
// Nothing when no sound track is solo and every listed track's gain is 1
// (the source plays as it is).
std::optional<ReelComposition> playbackComposition(const ReelComposition& source);

}  // namespace tandrel
