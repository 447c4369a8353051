/*
 * Picks a segment's beauty status by checks in order of precedence, a shown analysis coming before
 * everything else.
 */
#include "fx/beauty_status.h"

#include "timeline/clip_records.h"

namespace tandrel {

BeautyStatus beautyStatusOf(const BeautySettings& levels, bool analysisShown,
                            const FaceTracks* loaded, const std::string& segmentId) {
  if (analysisShown) return BeautyStatus::analysing;
  if (!levels.anyAboveZero() || !loaded) return BeautyStatus::none;
  const auto entry = loaded->find(segmentId);
  // No entry means not analysed, while an entry without tracks means no face was found.
  if (entry == loaded->end()) return BeautyStatus::notAnalysed;
  return entry->second.tracks.empty() ? BeautyStatus::noFaces : BeautyStatus::none;
}

}  // namespace tandrel
