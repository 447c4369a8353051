/*
 * Collects face ellipses for a reel's beautified segments, either from the cache alone or by
 * tracking what is missing. Both uses go through trackFacesForReel: a direct caller keeps the
 * returned map, while a queued job calls it with run set and is interested only in the stored
 * tracks. The queue and the list of job ids are optional.
 */
#include "fx/face_analysis_service.h"

#include <string>
#include <utility>

#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/project_repository.h"

namespace tandrel {

FaceAnalysisService::FaceAnalysisService(std::shared_ptr<const ProjectRepository> projects,
                                         std::shared_ptr<const FaceReframeService> faceReframe,
                                         std::shared_ptr<JobQueue> jobs,
                                         std::shared_ptr<FaceAnalysisJobs> analysisJobs)
    : projects_(std::move(projects)),
      faceReframe_(std::move(faceReframe)),
      jobs_(std::move(jobs)),
      analysisJobs_(std::move(analysisJobs)) {}

FaceTracks FaceAnalysisService::trackFacesForReel(const Reel& reel,
                                                  const ReelComposition& composition,
                                                  const FaceAnalysisProgress& onProgress, bool run,
                                                  const std::optional<CancelToken>& cancel,
                                                  const std::optional<PauseSignal>& pause) const {
  const std::vector<ReelSegment> candidates =
      segmentsWithBeauty(reel.segments.items(), composition);
  // Leaves before the repository is asked for media, so a reel without beautified segments costs
  // no lookup.
  if (candidates.empty()) return {};
  const auto media = projectFaceMedia(*projects_, reel.projectId);
  if (!media) return {};
  const size_t n = candidates.size();
  FaceTracks tracks;
  for (size_t i = 0; i < n; ++i) {
    const ReelSegment& s = candidates[i];
    const auto found = media->assets.find(s.assetId);
    // A skipped segment still counts in n and keeps its i: if the second of four has no asset, the
    // index passed on goes from 0 to 2.
    if (found == media->assets.end()) continue;
    const MediaAsset& asset = found->second;
    const auto record = faceReframe_->reelSegmentTrack(asset, media->cacheDir, s, i, n, onProgress,
                                                       run, cancel, pause);
    if (!record) continue;
    // An unknown side is passed as 0, which makes fromTrackData fall back to the size stored in
    // the track.
    tracks[s.id] = FaceTrackSet::fromTrackData(
        *record, s.startMs, s.endMs, int(asset.width.value_or(0)), int(asset.height.value_or(0)));
  }
  return tracks;
}

std::optional<EnqueuedJob> FaceAnalysisService::enqueueAnalysis(
    const Reel& reel, const ReelComposition& composition) const {
  if (!jobs_) return std::nullopt;
  // The job works on the reel and composition as they were when queued; later edits do not reach
  // it.
  auto body = [service = *this, reel, composition](JobProgress& progress) {
    service.runAnalysisJob(reel, composition, progress);
  };
  EnqueuedJob job =
      jobs_->enqueue(std::move(body), reel.id, JobKind::analyze, faceAnalysisJobTitle(reel.title));
  // The id exists only once enqueue has returned, so it is recorded afterwards.
  if (analysisJobs_) analysisJobs_->add(reel.id, job.id);
  return job;
}

void FaceAnalysisService::runAnalysisJob(const Reel& reel, const ReelComposition& composition,
                                         JobProgress& progress) const {
  // The callback may hold progress by reference because this call blocks until tracking ends. It
  // also swaps the arguments, as report takes the status first.
  trackFacesForReel(
      reel, composition,
      [&progress](double fraction, const std::string& status) {
        progress.report(status, fraction);
      },
      true, progress.cancelToken(), progress.pauseSignal());
}

}  // namespace tandrel
