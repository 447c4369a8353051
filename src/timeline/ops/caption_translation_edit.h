#pragma once

#include <optional>

namespace tandrel {

class TimelineController;
struct CaptionTranslation;

// Puts the translation on the caption track (none removes it), attaches its
// words to the track's lines when the track holds lines of its own, and
// switches captions on when enable is set (else leaves them as they are).
// One undoable commit without a coalescing key.
void setCaptionTranslation(TimelineController& controller,
                           const std::optional<CaptionTranslation>& translation,
                           bool enable = false);

}  // namespace tandrel
