#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel::testing {

Track trackOf(std::string id, TrackKind kind, bool locked = false);
VideoClip videoOn(std::string track, std::string id, int64_t start, int64_t duration);
ImageOverlay imageOn(std::string track, std::string id, int64_t start, int64_t end);
TextOverlay textOn(std::string track, std::string id, int64_t start, int64_t end);
AudioClip audioOn(std::string track, std::string id, int64_t start, int64_t duration);
EffectClip effectOn(std::string track, std::string id, int64_t start, int64_t duration);

CaptionLine captionLineOf(std::string id, int64_t start, int64_t end,
                          SharedList<CaptionWord> words = {});

// A controller over the segments and composition with a fake store and a
// manual clock (commits at one instant, so only keyed commits coalesce).
std::unique_ptr<TimelineController> openEditor(std::vector<ReelSegment> segments,
                                               ReelComposition composition = {});

// The ids of every item, list by list: "v:a v:b | i:... " style text, so a
// failed comparison shows what changed.
std::string itemsText(const ReelComposition& composition);

}  // namespace tandrel::testing
