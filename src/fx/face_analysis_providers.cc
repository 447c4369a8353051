/*
 * Wires face analysis into the provider container. One shared FaceAnalysisJobs goes into the
 * service, and the per-reel provider uses that service to read cached ellipses, in work that runs
 * after its builder has returned.
 */
#include "fx/face_analysis_providers.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "core/container.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/shell_providers.h"
#include "fx/face_analysis_service.h"
#include "fx/face_reframe_providers.h"

namespace tandrel {

const Provider<std::shared_ptr<FaceAnalysisJobs>> faceAnalysisJobsProvider{
    "faceAnalysisJobsProvider", [](ProviderRef&) { return std::make_shared<FaceAnalysisJobs>(); }};

const Provider<std::shared_ptr<const FaceAnalysisService>> faceAnalysisServiceProvider{
    "faceAnalysisServiceProvider", [](ProviderRef& ref) {
      return std::shared_ptr<const FaceAnalysisService>(std::make_shared<FaceAnalysisService>(
          ref.watch(projectRepositoryProvider), ref.watch(faceReframeServiceProvider),
          ref.watch(jobQueueProvider), ref.watch(faceAnalysisJobsProvider)));
    }};

const ProviderFamily<FaceTrackRequest, FutureProvider<FaceTracks>> reelFaceTracksProvider{
    "reelFaceTracksProvider", [](ProviderRef& ref, const FaceTrackRequest& request) {
      // Reduces the queue to one number, so job changes that leave the finished count alone do not
      // cause another read. The reel id is copied because the selector can outlive the request
      // reference.
      ref.watch(jobQueueProvider,
                [reelId = request.reel.id](const std::shared_ptr<JobQueue>& queue) {
                  const auto jobs = queue->jobsOf(reelId);
                  return int(std::count_if(jobs.begin(), jobs.end(), isFinishedAnalysisOrRender));
                });
      // The service is watched here, while the provider is built, and the work keeps its own
      // copies of all it needs.
      return std::function<FaceTracks()>([service = ref.watch(faceAnalysisServiceProvider),
                                          reel = request.reel, composition = request.composition] {
        try {
          // The run argument is left at its default of false, which limits this call to the cache.
          return service->trackFacesForReel(reel, composition);
        } catch (...) {
          logger("FaceReframeService")
              .warning("cannot read the face ellipses of reel " + reel.id,
                       std::current_exception());
          return FaceTracks{};
        }
      });
    }};

}  // namespace tandrel
