#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/db/row_records.h"
#include "core/pause_signal.h"
#include "fx/face_track.h"
#include "fx/face_tracker_tool.h"
#include "fx/reframe_plan_maps.h"
#include "fx/reframe_planner.h"
#include "timeline/reel.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

class JobQueue;
class ProjectRepository;
struct EnqueuedJob;
struct Job;

// True for the modes that follow faces (autoFace, autoFaceMulti).
bool isAutoFaceReframe(ReframeMode mode);

// One segment of a reel's face analysis: none when the segment needs no
// track (its source is not wider than the reel).
struct ReelFaceTrack {
  ReelSegment segment;
  std::optional<FaceTrackData> track;
};
// In main-sequence order, one entry per segment id; a segment that needs a
// track and has none is missing.
using ReelFaceTracks = std::vector<ReelFaceTrack>;

// Fraction 0..1 and status text of a reel's face analysis.
using FaceAnalysisProgress = std::function<void(double fraction, const std::string& status)>;

// The job title of a reel's face analysis: "<face analysis>: <title>".
std::string faceAnalysisJobTitle(const std::string& reelTitle);

// The status of candidate i (from 0) of n in a reel's face analysis:
// "<face analysis> <i + 1>/<n>…".
std::string faceAnalysisStatus(size_t i, size_t n);

// The ids of the face-analysis jobs queued for each reel, so that a view
// finds its reel's analysis by id rather than by its translated title
// (which a change of language alters). Thread-safe; mutex_ guards ids_.
class FaceAnalysisJobs {
 public:
  void add(const std::string& reelId, const std::string& jobId);
  std::vector<std::string> idsOf(const std::string& reelId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> ids_;
};

// The face analysis of a reel to show among its jobs: the first queued or
// running one whose id is known, else the first queued or running analyze
// job titled `title` (one queued before the ids were kept).
std::optional<Job> shownFaceAnalysisJob(const std::vector<Job>& reelJobs,
                                        const std::vector<std::string>& knownIds,
                                        const std::string& title);

// A project's media assets by id and its cache folder.
struct ProjectFaceMedia {
  std::filesystem::path cacheDir;
  std::map<std::string, MediaAsset> assets;
};
// None when the project is gone. Blocks on the database.
std::optional<ProjectFaceMedia> projectFaceMedia(const ProjectRepository& projects,
                                                 const std::string& projectId);

// The face-track cache of each project (files in its "cache" folder; nothing
// kept in memory) and the face-following plans of reels and segments.
// Every operation but analyzeReel blocks its worker thread (database calls,
// files, tracker runs), like ProcessRunner; the UI reaches them through
// jobs, runInBackground and providers. Holds no mutable state: any number of
// calls may run at once from any threads.
class FaceReframeService {
 public:
  // analysisJobs, when given, learns the ids of the jobs analyzeReel queues.
  FaceReframeService(std::shared_ptr<const ProjectRepository> projects, FaceTrackerTool tracker,
                     std::shared_ptr<JobQueue> jobs, AutoReframeParams params = {},
                     std::shared_ptr<FaceAnalysisJobs> analysisJobs = nullptr);

  // The track of exactly [start, end] from the cache: the exact file when it
  // exists (an unreadable one is deleted and gives none), else the first
  // file whose span covers the request, sliced. Unreadable files are logged
  // and deleted; a file whose content does not cover the span is kept.
  std::optional<FaceTrackData> readCachedTrack(const std::filesystem::path& cacheDir,
                                               const std::string& assetId, int64_t start,
                                               int64_t end) const;

  // The cached track, or a run of the tracker (on the proxy when its file
  // exists) stored atomically in the cache. Throws what the tracker throws
  // and the file errors of storing; nothing is stored then.
  FaceTrackData faceTrackFor(const MediaAsset& asset, const std::filesystem::path& cacheDir,
                             int64_t start, int64_t end,
                             const std::function<void(double)>& onProgress = {},
                             const std::optional<CancelToken>& cancel = std::nullopt,
                             const std::optional<PauseSignal>& pause = std::nullopt) const;

  // The tracks of the reel's main-sequence segments that take part in face
  // tracking; with run, missing ones are tracked one after another (the
  // first failure ends the call), else only the cache is read. Empty without
  // the project.
  ReelFaceTracks faceTracksForReel(const Reel& reel, const FaceAnalysisProgress& onProgress = {},
                                   bool run = false,
                                   const std::optional<CancelToken>& cancel = std::nullopt,
                                   const std::optional<PauseSignal>& pause = std::nullopt) const;

  // The track of segment i (from 0) of the n of a reel's analysis: with
  // run, faceTrackFor reporting (i + f) / n and faceAnalysisStatus(i, n)
  // for each tracker fraction f; else the cache alone.
  std::optional<FaceTrackData> reelSegmentTrack(const MediaAsset& asset,
                                                const std::filesystem::path& cacheDir,
                                                const ReelSegment& segment, size_t i, size_t n,
                                                const FaceAnalysisProgress& onProgress, bool run,
                                                const std::optional<CancelToken>& cancel,
                                                const std::optional<PauseSignal>& pause) const;

  // How many of the reel's segments need a track and have none cached (or
  // lack their source).
  int countSegmentsWithoutTracks(const Reel& reel) const;

  // The crop path of each tracked segment, relative to its in-point;
  // [(0, 0.5)] for a segment that needs no track.
  AutoReframeKeys autoReframeKeyframes(
      const Reel& reel, bool run = false, const FaceAnalysisProgress& onProgress = {},
      const std::optional<CancelToken>& cancel = std::nullopt,
      const std::optional<PauseSignal>& pause = std::nullopt) const;

  // The split layouts of an autoFaceMulti reel from the cache, relative to
  // each in-point; empty for other modes.
  SplitLayouts splitScreenLayouts(const Reel& reel) const;

  // The reframe of one source span [startMs, endMs] in source time, for an
  // output of outputWidth x outputHeight; tracks faces when needed. Throws
  // ValidationFailure when the asset's project is gone, and what
  // faceTrackFor throws.
  ReframeSettings planSegmentReframe(int outputWidth, int outputHeight, const MediaAsset& asset,
                                     const std::optional<CancelToken>& cancel, int64_t startMs,
                                     int64_t endMs, ReframeMode mode,
                                     const std::function<void(double)>& onProgress,
                                     bool panBetweenFaces) const;

  // Queues the reel's face analysis (an analyze job owned by the reel) that
  // fills the cache. Throws ValidationFailure for a reel that does not
  // follow faces. Main thread.
  EnqueuedJob analyzeReel(const Reel& reel) const;

  const AutoReframeParams& params() const { return params_; }

 private:
  AutoReframeParams paramsFor(bool panBetweenFaces) const;

  std::shared_ptr<const ProjectRepository> projects_;
  FaceTrackerTool tracker_;
  std::shared_ptr<JobQueue> jobs_;
  AutoReframeParams params_;
  std::shared_ptr<FaceAnalysisJobs> analysisJobs_;
};

// The split panels' aspect for an output of the size: W / P, P the height
// of the top panel (H / 2 rounded down to even).
double splitPanelAspect(int outputWidth, int outputHeight);

// The cache file name of an asset span: "<asset>_face_v1_<start>_<end>.json".
std::string faceCacheFileName(const std::string& assetId, int64_t start, int64_t end);

}  // namespace tandrel
