#include "timeline/ops/caption_lines.h"

#include <algorithm>

#include "timeline/ops/caption_edits.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

std::optional<CaptionLine> captionLine(const TimelineController& controller,
                                       const std::string& lineId) {
  const auto& lines = controller.composition().captions.lines;
  if (!lines) return std::nullopt;
  for (const CaptionLine& line : *lines) {
    if (line.id == lineId) return line;
  }
  return std::nullopt;
}

std::optional<CaptionLineLayout> captionLayoutFor(const TimelineController& controller,
                                                  const std::string& lineId) {
  const auto line = captionLine(controller, lineId);
  if (!line) return std::nullopt;
  return layoutCaptionLine(controller.layout(), *line, controller.composition().captions.synced);
}

void updateCaptionTrack(TimelineController& controller, CaptionTrack track,
                        std::optional<std::string> key) {
  ReelComposition next = controller.composition();
  next.captions = std::move(track);
  controller.commit(std::move(next), std::move(key));
}

bool updateCaptionLine(TimelineController& controller, const std::string& lineId,
                       const CaptionLineLook& look, std::optional<std::string> key) {
  auto line = captionLine(controller, lineId);
  if (!line) return false;
  if (look.style) line->style = *look.style;
  if (look.y) line->y = *look.y;
  if (look.x) line->x = *look.x;
  if (look.animation) line->animation = *look.animation;
  updateCaptionLines(controller, {{lineId, *line}}, std::move(key));
  return true;
}

bool replaceCaptionLine(TimelineController& controller, const std::string& lineId,
                        const CaptionLineBuilder& builder, std::optional<std::string> key,
                        const std::set<std::string>& dropped) {
  const auto stored = captionLine(controller, lineId);
  if (!stored) return false;
  const CaptionTrack& track = controller.composition().captions;
  const auto laidOut = captionLayoutFor(controller, lineId);
  std::vector<CaptionLine> built = builder(laidOut ? laidOut->toLine() : *stored);
  if (track.synced) {
    for (CaptionLine& line : built) line = retimeCaptionLine(controller.layout(), line);
  }
  std::vector<CaptionLine> lines;
  for (const CaptionLine& line : *track.lines) {
    if (line.id == lineId) {
      lines.insert(lines.end(), built.begin(), built.end());
    } else if (!dropped.contains(line.id)) {
      lines.push_back(line);
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CaptionLine& a, const CaptionLine& b) { return a.start < b.start; });
  CaptionTrack next = track;
  next.lines = SharedList<CaptionLine>(std::move(lines));
  next.edited = true;
  updateCaptionTrack(controller, std::move(next), std::move(key));
  return true;
}

}  // namespace tandrel
