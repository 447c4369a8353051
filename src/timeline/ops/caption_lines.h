#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "captions/caption_style.h"
#include "timeline/caption_line_layout.h"

namespace tandrel {

class TimelineController;
struct CaptionTrack;
struct EditorSnapshot;

// The first caption line with the id; none without a line list.
std::optional<CaptionLine> captionLine(const TimelineController& controller,
                                       const std::string& lineId);
// The first cached layout of the line with the id; none when not laid out.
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

// Removes the lines with those ids, marks the track edited and commits;
// clears the selection when it is one of them. Nothing without lines.
void deleteCaptionLines(TimelineController& controller, const std::set<std::string>& lineIds);

// Sets a line's words, or translated words, from a text; an empty text on
// the words deletes the line. False when there is no such line.
bool setCaptionLineText(TimelineController& controller, const std::string& lineId,
                        std::string_view text, bool translated);

// Switches the track between synced and free timing. Switching off freezes
// every line where it shows now and drops the lines not on the timeline.
void setCaptionSync(TimelineController& controller, bool synced);

// The track is in replace mode and the line shows its translated words.
bool captionLineShowsTranslation(const TimelineController& controller, const std::string& lineId);

// Commits a snapshot whose segments changed, re-anchoring synced caption
// lines whose speech left the timeline onto the material at their place.
void commitKeepingCaptions(TimelineController& controller, EditorSnapshot next);

}  // namespace tandrel
