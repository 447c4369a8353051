/*
 * Finds caption lines and carries out the edits on them. Each edit reads the current composition,
 * changes a copy of the track and ends in updateCaptionTrack, except commitKeepingCaptions, which
 * commits a whole snapshot. replaceCaptionLine is the general way to turn one line into none, one
 * or several, and the only one here that sorts and retimes its result.
 */
#include "timeline/ops/caption_lines.h"

#include <algorithm>

#include "timeline/ops/caption_edits.h"
#include "timeline/caption_remap.h"
#include "timeline/caption_text_edit.h"
#include "timeline/editor_snapshot.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

std::optional<CaptionLine> captionLine(const TimelineController& controller,
                                       const std::string& lineId) {
  const auto& lines = controller.composition().captions.lines;
  if (!lines) return std::nullopt;
  for (const CaptionLine& line : *lines) {
    // Returns a copy, so changing it has no effect until it is stored through one of the update
    // functions.
    if (line.id == lineId) return line;
  }
  return std::nullopt;
}

std::optional<CaptionLineLayout> captionLayoutFor(const TimelineController& controller,
                                                  const std::string& lineId) {
  for (const CaptionLineLayout& layout : controller.captionLayouts()) {
    if (layout.line.id == lineId) return layout;
  }
  return std::nullopt;
}

void updateCaptionTrack(TimelineController& controller, CaptionTrack track,
                        std::optional<std::string> key) {
  // Copies the whole composition so that everything but the captions stays. It does not compare
  // with the old track, so callers that want no commit for an unchanged value must check first, as
  // setCaptionSync does.
  ReelComposition next = controller.composition();
  next.captions = std::move(track);
  controller.commit(std::move(next), std::move(key));
}

bool updateCaptionLine(TimelineController& controller, const std::string& lineId,
                       const CaptionLineLook& look, std::optional<std::string> key) {
  auto line = captionLine(controller, lineId);
  if (!line) return false;
  // The outer optional says whether the part was given and the inner one is assigned as it is, so
  // a part given as none clears the line's value while a part not given leaves it.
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
  // A line that is not laid out has no shown times, so the builder then gets the stored ones. An
  // empty answer removes the line.
  std::vector<CaptionLine> built = builder(laidOut ? laidOut->toLine() : *stored);
  if (track.synced) {
    for (CaptionLine& line : built) line = retimeCaptionLine(controller.layout(), line);
  }
  std::vector<CaptionLine> lines;
  for (const CaptionLine& line : *track.lines) {
    // Checked before the dropped ids, so the line is replaced even if its own id is among them.
    // The built lines take its place in the list, and the stable sort keeps that order for equal
    // starts.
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

void deleteCaptionLines(TimelineController& controller, const std::set<std::string>& lineIds) {
  const CaptionTrack& track = controller.composition().captions;
  if (!track.lines) return;
  std::vector<CaptionLine> kept;
  for (const CaptionLine& line : *track.lines) {
    if (!lineIds.contains(line.id)) kept.push_back(line);
  }
  CaptionTrack next = track;
  next.lines = SharedList<CaptionLine>(std::move(kept));
  next.edited = true;
  const auto& primary = controller.primarySelection();
  // A selection without an id, such as the captions as a whole, stays.
  const bool clears = primary && primary->id && lineIds.contains(*primary->id);
  updateCaptionTrack(controller, std::move(next));
  if (clears) controller.select(std::nullopt);
}

bool setCaptionLineText(TimelineController& controller, const std::string& lineId,
                        std::string_view text, bool translated) {
  if (!captionLine(controller, lineId)) return false;
  // Deleting goes through deleteCaptionLines because that also clears the selection. An empty
  // translation is passed on instead, as the line still has its own words.
  if (!translated && splitCaptionText(text).empty()) {
    deleteCaptionLines(controller, {lineId});
    return true;
  }
  return replaceCaptionLine(controller, lineId, [&](const CaptionLine& line) {
    std::vector<CaptionLine> lines;
    // When no line comes back, the empty list makes replaceCaptionLine remove this one.
    if (auto changed = captionLineWithText(line, text, translated)) {
      lines.push_back(std::move(*changed));
    }
    return lines;
  });
}

void setCaptionSync(TimelineController& controller, bool synced) {
  const CaptionTrack& track = controller.composition().captions;
  if (track.synced == synced) return;
  CaptionTrack next = track;
  next.synced = synced;
  if (track.lines) {
    std::vector<CaptionLine> lines;
    if (synced) {
      for (const CaptionLine& line : *track.lines) lines.push_back(syncCaptionLine(line));
    } else {
      // Read while the track is still synced, since the commit comes last; the layouts therefore
      // give the places the lines are shown at now.
      for (const CaptionLineLayout& layout : controller.captionLayouts()) {
        CaptionLine line = layout.toLine(true);
        if (line.words.empty()) continue;
        // The frozen times are already the shown ones, so the offsets and the shift start again
        // from zero.
        line.startOffset = 0;
        line.endOffset = 0;
        line.shift = 0;
        lines.push_back(std::move(line));
      }
    }
    next.lines = SharedList<CaptionLine>(std::move(lines));
  }
  updateCaptionTrack(controller, std::move(next));
}

bool captionLineShowsTranslation(const TimelineController& controller, const std::string& lineId) {
  const CaptionTrack& track = controller.composition().captions;
  if (!track.translation || track.translation->mode != CaptionTranslationMode::replace) {
    return false;
  }
  const auto line = captionLine(controller, lineId);
  // A line without translated words answers false even in replace mode.
  return line && !line->translatedWords.empty();
}

void commitKeepingCaptions(TimelineController& controller, EditorSnapshot next) {
  const TimelineLayout after = TimelineLayout::compute(next.reel, next.composition);
  // Must run before the commit: the controller's layout is still the old one here, and the
  // remapping compares it with the layout computed from the new snapshot. Segments and captions
  // then change in the same commit.
  next.composition.captions =
      remapCaptionTimes(controller.layout(), after, next.composition.captions);
  controller.commitSnapshot(std::move(next));
}

}  // namespace tandrel
