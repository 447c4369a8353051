#pragma once

#include <string>

namespace tandrel {

class TimelineController;
struct CaptionLine;
struct CaptionTrack;

// The line followed by the next line of its lane: the next line's words and
// translated words moved by d = next.start − line.start so they stay
// relative to the line's start, and the later of the two ends. Every other
// field is the line's.
CaptionLine mergedCaptionLines(const CaptionLine& line, const CaptionLine& next);

// Joins the line with the next line of the same lane on the timeline (the
// caption layouts in their order, only that lane), dropping the next line,
// in one commit without key. False, committing nothing, when the line is
// not laid out or is its lane's last.
bool mergeCaptionLineWithNext(TimelineController& controller, const std::string& lineId);

// The track whose look takes the line's own look, field by field where the
// line sets one (style, y, x, line animation), and whose lines, that one
// included, all lose their own look. The track's edited mark stays.
CaptionTrack trackWithLineLook(const CaptionTrack& track, const CaptionLine& line);

// trackWithLineLook of the line, committed without key. False, committing
// nothing, without the line or without lines.
bool applyLineLookToTrack(TimelineController& controller, const std::string& lineId);

}  // namespace tandrel
