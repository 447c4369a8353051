#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
