/*
 * Measures a segment's shake on a worker and stores the result in its settings. The segment and
 * the services are taken on the main thread before the work starts, and the commit happens back
 * there only while the caller's token lives. That token guards both the controller, held by
 * reference, and the busy callback.
 */
#include "fx/ui/stabilize_analysis.h"

#include <optional>

#include "controls/ui/run_with_error_snack_bar.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "fx/stabilization.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

void runStabilizeAnalysis(Gtk::Widget& context, Container& container,
                          TimelineController& controller, const std::string& segmentId,
                          double strength, std::function<void(bool)> setBusy,
                          std::weak_ptr<const void> alive) {
  if (alive.expired()) return;
  std::optional<ReelSegment> segment;
  for (const ReelSegment& s : controller.reel().segments)
    if (s.id == segmentId) segment = s;
  if (!segment) return;
  std::shared_ptr<ProjectRepository> repository = container.read(projectRepositoryProvider);
  std::shared_ptr<const FfmpegService> ffmpeg = container.read(ffmpegServiceProvider);
  // Set only after the early returns, as nothing would clear the busy state after them.
  if (setBusy) setBusy(true);
  const AsyncAction action = [&controller, repository, ffmpeg, segment = *segment, strength,
                              alive](std::function<void(Result<void>)> done) {
    runInBackground(
        [repository, ffmpeg, segment, strength]() -> std::optional<StabilizationData> {
          const std::optional<MediaAsset> asset = repository->findAsset(segment.assetId).get();
          // A missing asset gives an empty result, which ends as a success without a commit or a
          // message.
          if (!asset) return std::nullopt;
          // Length comes first, then the start: a segment from 1000 to 4000 ms passes 3000 and
          // 1000.
          return measureStabilization(*ffmpeg, asset->localPath, segment.endMs - segment.startMs,
                                      segment.startMs, strength);
        },
        [&controller, segmentId = segment.id, alive,
         done = std::move(done)](Result<std::optional<StabilizationData>> result) {
          if (!result.ok()) {
            done(Result<void>::failure(result.error()));
            return;
          }
          // A section that closed meanwhile may have left with its editor.
          if (result.value() && !alive.expired()) {
            const ReelComposition& composition = controller.composition();
            // The settings are read now and not before the measurement, so changes made to the
            // segment in the meantime are kept.
            SegmentSettings settings = composition.segmentSettings(segmentId);
            settings.stabilization = *result.value();
            controller.commit(composition.withSegmentSettings(segmentId, settings));
          }
          done(Result<void>::success());
        });
  };
  runWithErrorSnackBar(context, action, [setBusy = std::move(setBusy), alive](bool) {
    if (setBusy && !alive.expired()) setBusy(false);
  });
}

}  // namespace tandrel
