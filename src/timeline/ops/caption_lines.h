#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "captions/caption_style.h"
#include "timeline/caption_line_layout.h"

namespace tandrel {

class TimelineController;
struct CaptionTrack;

// The first caption line with the id; none without a line list.
std::optional<CaptionLine> captionLine(const TimelineController& controller,
                                       const std::string& lineId);
// The line as laid out on the current timeline; none when not laid out.
std::optional<CaptionLineLayout> captionLayoutFor(const TimelineController& controller,
                                                  const std::string& lineId);
// Commits the composition with the caption track replaced.
void updateCaptionTrack(TimelineController& controller, CaptionTrack track,
                        std::optional<std::string> key = std::nullopt);

// The parts of a caption line's own look to replace; a part given as none
// clears the line's own value, so the track's look shows again.
struct CaptionLineLook {
  std::optional<std::optional<CaptionStyle>> style;
  std::optional<std::optional<double>> y;
  std::optional<std::optional<double>> x;
  std::optional<std::optional<TextAnimation>> animation;
};
// Replaces the given parts of the line's own look and stores the one line
// through updateCaptionLines under the key. False, committing nothing,
// without such a line.
bool updateCaptionLine(TimelineController& controller, const std::string& lineId,
                       const CaptionLineLook& look, std::optional<std::string> key = std::nullopt);

using CaptionLineBuilder = std::function<std::vector<CaptionLine>(const CaptionLine&)>;
// Replaces one line by the builder's lines (given the line with its laid-out
// times; on a synced track the built lines are retimed onto their speech),
// leaves out the lines of `dropped`, sorts by start, marks the track edited
// and commits with the key. False, committing nothing, without such a line.
bool replaceCaptionLine(TimelineController& controller, const std::string& lineId,
                        const CaptionLineBuilder& builder,
                        std::optional<std::string> key = std::nullopt,
                        const std::set<std::string>& dropped = {});

}  // namespace tandrel
