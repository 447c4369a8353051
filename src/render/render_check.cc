/*
 * Decides whether a reel may render by running the platform check and returning the message of its
 * first error. The stored variant collects source durations and the saved composition, then hands
 * them to the plain one, so both share one verdict.
 */
#include "render/render_check.h"

#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_check.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

std::optional<std::string> renderRefusal(const Reel& reel,
                                         const std::map<std::string, int64_t>& sourceDurations,
                                         const ReelComposition& composition) {
  // Disabled items are dropped first, so a switched-off overlay does not move the content end the
  // check sees.
  const auto issues = checkForPlatform(
      reel, sourceDurations, {.otherContentEndMs = overlayEnd(composition.withoutDisabledItems())});
  for (const ReelIssue& issue : issues) {
    if (isErrorIssue(issue)) return issue.message;
  }
  return std::nullopt;
}

std::optional<std::string> storedRenderRefusal(const ProjectRepository& projects,
                                               const ReelRepository& reels, const Reel& reel) {
  std::map<std::string, int64_t> durations;
  for (const auto& asset : projects.listAssets(reel.projectId).get()) {
    durations.emplace(asset.id, asset.durationMs);
  }
  return renderRefusal(reel, durations,
                       decodeReelComposition(reels.loadComposition(reel.id).get()));
}

}  // namespace tandrel
