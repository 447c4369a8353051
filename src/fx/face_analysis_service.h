#pragma once

#include <memory>
#include <optional>

#include "core/cancel_token.h"
#include "core/pause_signal.h"
#include "fx/face_reframe_service.h"
#include "fx/face_track.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {

class JobProgress;
class JobQueue;
class ProjectRepository;
struct EnqueuedJob;

// The face ellipses of a reel's beautified segments (by segment id) and
// the reel's face analysis for skin beautify. Like FaceReframeService it
// keeps nothing in memory: ellipses are made again from the face-track
// cache on every call. trackFacesForReel and runAnalysisJob block their
// worker thread; enqueueAnalysis runs on the main thread. Copyable: a job
// body holds its own copy.
class FaceAnalysisService {
 public:
  // jobs may be null: then nothing is queued. analysisJobs, when given,
  // learns the ids of the queued jobs.
  FaceAnalysisService(std::shared_ptr<const ProjectRepository> projects,
                      std::shared_ptr<const FaceReframeService> faceReframe,
                      std::shared_ptr<JobQueue> jobs,
                      std::shared_ptr<FaceAnalysisJobs> analysisJobs = nullptr);

  // The ellipses of every segment of segmentsWithBeauty, whatever its
  // aspect. With run, missing tracks are tracked one after another (the
  // first failure ends the call; tracks stored before it stay), reporting
  // (i + f) / n and "<face analysis> i/n…"; else only the cache is read. A
  // segment whose project, source or cached track is missing has no entry.
  FaceTracks trackFacesForReel(const Reel& reel, const ReelComposition& composition,
                               const FaceAnalysisProgress& onProgress = {}, bool run = false,
                               const std::optional<CancelToken>& cancel = std::nullopt,
                               const std::optional<PauseSignal>& pause = std::nullopt) const;

  // Queues the reel's analysis: an analyze job owned by the reel, titled
  // faceAnalysisJobTitle, running runAnalysisJob. None without a job queue.
  // Main thread.
  std::optional<EnqueuedJob> enqueueAnalysis(const Reel& reel,
                                             const ReelComposition& composition) const;

  // The body of the analysis job: tracks with run, the job's cancel token,
  // pause signal and progress. The tracks land in the cache.
  void runAnalysisJob(const Reel& reel, const ReelComposition& composition,
                      JobProgress& progress) const;

  const std::shared_ptr<FaceAnalysisJobs>& analysisJobs() const { return analysisJobs_; }

 private:
  std::shared_ptr<const ProjectRepository> projects_;
  std::shared_ptr<const FaceReframeService> faceReframe_;
  std::shared_ptr<JobQueue> jobs_;
  std::shared_ptr<FaceAnalysisJobs> analysisJobs_;
};

}  // namespace tandrel
