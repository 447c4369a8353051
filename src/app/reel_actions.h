#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/guarded_action.h"
#include "core/reel_summary.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class ReelRepository;
struct Reel;
struct MediaAsset;

// Goes to a location of the route table.
using NavigateTo = std::function<void(const std::string& location)>;

// The new-reel dialog: shown with a proposed title, it answers the chosen
// title, kind and aspect, or none when dismissed.
struct NewReelChoice {
  std::string title;
  ReelKind kind = ReelKind::reel;
  ReelAspect aspect = ReelAspect::portrait9x16;
};
using ShowNewReelDialog = std::function<void(const std::string& proposedTitle,
                                             std::function<void(std::optional<NewReelChoice>)>)>;

// The default title of the reel numbered `number` ("Reel 3").
std::string defaultReelTitle(int number);
// The clipping route of a reel that opens on one source first.
std::string reelRouteForAsset(std::string_view projectId, std::string_view reelId,
                              std::string_view assetId);

// A reel of kind video holding the whole source as one clip, opened in the
// editor.
AsyncAction openAssetAsVideo(std::shared_ptr<const ReelRepository> repository, MediaAsset asset,
                             NavigateTo navigate);
// A new reel numbered after the project's `reelCount` reels, opened on the
// clipping screen with the source first.
AsyncAction openAssetForClipping(std::shared_ptr<const ReelRepository> repository, MediaAsset asset,
                                 int reelCount, NavigateTo navigate);
// Asks the dialog for the new reel; opens it in the editor (video) or on the
// clipping screen while `stillShown` holds.
AsyncAction createReelAndOpen(std::shared_ptr<const ReelRepository> repository,
                              std::string projectId, int reelCount, ShowNewReelDialog showDialog,
                              std::function<bool()> stillShown, NavigateTo navigate);

// A range of a source appended after the reel's segments as a new segment
// (new id, crop centre 0.5, 0.5, no manual crop) and the reel saved at once.
// `done` gets the saved reel, none when the reel no longer exists, or the
// store's error. Main thread.
struct SourceRangeToAdd {
  std::string assetId;
  SegmentType type = SegmentType::clip;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string label;
};
void appendRangeToReel(std::shared_ptr<const ReelRepository> repository, std::string reelId,
                       SourceRangeToAdd range,
                       std::function<void(Result<std::optional<Reel>>)> done);

}  // namespace tandrel
