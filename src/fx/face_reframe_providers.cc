/*
 * Provides the face-reframe service and two per-reel plans made from it, crop paths and split
 * layouts. Each plan provider first checks the reel's mode, then hands a small adapter function to
 * planWork, which registers what the plan depends on and returns the work to run later. The two
 * plans differ only in the mode they accept and the service method they call.
 */
#include "fx/face_reframe_providers.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "core/container.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/shell_providers.h"
#include "fx/face_analysis_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/face_tracker_tool_provider.h"

namespace tandrel {
namespace {

// The work of a plan provider: the plan from the cache, or an empty map
// (logged) when it fails. It is made again whenever the number of the reel's
// finished analyses and renders changes, since they may have filled the
// cache.
template <class Map>
std::function<Map()> planWork(ProviderRef& ref, const ReelReframeRequest& request,
                              Map (*plan)(const FaceReframeService&, const Reel&)) {
  // Both watches take place while the provider is being built; the returned work does not touch
  // ref. The selector keeps a copy of the reel id, as the request is only a reference.
  ref.watch(jobQueueProvider, [reelId = request.reel.id](const std::shared_ptr<JobQueue>& queue) {
    const auto jobs = queue->jobsOf(reelId);
    return int(std::count_if(jobs.begin(), jobs.end(), isFinishedAnalysisOrRender));
  });
  // The work holds the service and the reel by value, so it can run after the request is gone.
  return [service = ref.watch(faceReframeServiceProvider), reel = request.reel, plan] {
    try {
      return plan(*service, reel);
    } catch (...) {
      logger("FaceReframeService")
          .warning("cannot plan the reframe of reel " + reel.id, std::current_exception());
      return Map{};
    }
  };
}

// Fits the service call to the function type planWork expects, and its return type decides which
// Map the template uses.
AutoReframeKeys cachedCropPaths(const FaceReframeService& service, const Reel& reel) {
  return service.autoReframeKeyframes(reel);
}

SplitLayouts cachedSplitLayouts(const FaceReframeService& service, const Reel& reel) {
  return service.splitScreenLayouts(reel);
}

}  // namespace

const Provider<std::shared_ptr<const FaceReframeService>> faceReframeServiceProvider{
    "faceReframeServiceProvider", [](ProviderRef& ref) {
      // Uses default parameters and the same FaceAnalysisJobs object that FaceAnalysisService
      // receives, so both services share one record of queued analyses.
      return std::shared_ptr<const FaceReframeService>(std::make_shared<FaceReframeService>(
          ref.watch(projectRepositoryProvider), ref.watch(faceTrackerToolProvider),
          ref.watch(jobQueueProvider), AutoReframeParams{}, ref.watch(faceAnalysisJobsProvider)));
    }};

const ProviderFamily<ReelReframeRequest, FutureProvider<AutoReframeKeys>> autoReframePlanProvider{
    "autoReframePlanProvider", [](ProviderRef& ref, const ReelReframeRequest& request) {
      // Returning before planWork means other modes watch neither the queue nor the service. The
      // std::function is spelled out because every return of the lambda must have the same type.
      if (!isAutoFaceReframe(request.reel.reframe)) {
        return std::function<AutoReframeKeys()>([] { return AutoReframeKeys{}; });
      }
      return planWork(ref, request, &cachedCropPaths);
    }};

const ProviderFamily<ReelReframeRequest, FutureProvider<SplitLayouts>> splitScreenLayoutsProvider{
    "splitScreenLayoutsProvider", [](ProviderRef& ref, const ReelReframeRequest& request) {
      // Stricter than the crop path check: only this one mode gets layouts, and the others get an
      // empty map at once.
      if (request.reel.reframe != ReframeMode::autoFaceMulti) {
        return std::function<SplitLayouts()>([] { return SplitLayouts{}; });
      }
      return planWork(ref, request, &cachedSplitLayouts);
    }};

}  // namespace tandrel
