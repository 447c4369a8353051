/*
 * Turns a reel's segments, or one source span, into crop paths and split layouts that follow
 * faces. Both routes go through faceTrackFor, which asks readCachedTrack first, runs the tracker
 * on a miss and stores the result as a JSON file in the project's cache folder. Planning then
 * works on the record alone, so a job queued by analyzeReel need only fill the cache for later
 * calls without run to find their tracks there. The span is written both in the file name and in
 * the record, and a lookup checks both. The service's methods are const and change no member.
 */
#include "fx/face_reframe_service.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/reel_summary.h"
#include "core/rising_value.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const Logger& reframeLog() { return logger("FaceReframeService"); }

// The marker and suffix serve both faceCacheFileName, which writes names, and cacheNameSpan, which
// parses them. Changing either string means files stored under the old names are no longer found.
constexpr std::string_view kCacheMarker = "_face_v1_";
constexpr std::string_view kCacheSuffix = ".json";

// The span of a cache file name ending in "_face_v1_<digits>_<digits>.json";
// none when it does not, or a number does not fit 64 bits.
std::optional<std::pair<int64_t, int64_t>> cacheNameSpan(std::string_view name) {
  if (!name.ends_with(kCacheSuffix)) return std::nullopt;
  name.remove_suffix(kCacheSuffix.size());
  // Digits only: from_chars would take a sign.
  const auto number = [](std::string_view digits) -> std::optional<int64_t> {
    // The empty test is needed because all_of is true for an empty range, so "_face_v1__500.json"
    // would otherwise reach from_chars with no digits.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number beyond 64 bits, such as 9223372036854775808, comes back as an error here and gives
    // no span instead of a wrapped value.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  // The name is taken apart from its end, because an asset id may itself hold underscores.
  // "a_b_face_v1_1000_5000" yields 5000, then 1000, and leaves "a_b_face_v1_" for the marker test.
  const size_t lastBar = name.rfind('_');
  if (lastBar == std::string_view::npos) return std::nullopt;
  const auto e = number(name.substr(lastBar + 1));
  name = name.substr(0, lastBar);
  const size_t startBar = name.rfind('_');
  if (startBar == std::string_view::npos) return std::nullopt;
  const auto s = number(name.substr(startBar + 1));
  if (!s || !e) return std::nullopt;
  // The + 1 keeps the underscore before the start number, which is also the last character of the
  // marker.
  if (!name.substr(0, startBar + 1).ends_with(kCacheMarker)) return std::nullopt;
  return std::pair{*s, *e};
}

// The record of a cache file; none (logged, the file deleted) when it cannot
// be read as a face-track document.
std::optional<FaceTrackData> readCacheFile(const fs::path& path) {
  try {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open");
    // The stream was opened at its end, so tellg gives the file size. A failed tellg returns -1,
    // which becomes an empty text that the parser then refuses.
    std::string text(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad() || in.gcount() != std::streamsize(text.size())) {
      throw std::runtime_error("cannot read");
    }
    const Json json = Json::parse(text);
    if (!json.is_object()) throw FaceTrackFormatError("not a JSON object");
    return FaceTrackData::fromJson(json);
  } catch (...) {
    reframeLog().warning("dropping unreadable face cache " + path.string(),
                         std::current_exception());
    // The error_code form keeps a failed deletion from throwing out of this handler. The caller
    // gets none either way and treats the file as a cache miss.
    std::error_code ignored;
    fs::remove(path, ignored);
    return std::nullopt;
  }
}

// Both ends may coincide: a record of 0 to 10000 covers 2000 to 10000, but not 2000 to 10001.
bool covers(const FaceTrackData& record, int64_t start, int64_t end) {
  return record.startMs <= start && record.endMs >= end;
}

// Microseconds since the epoch, strictly rising within the process, so two
// threads never share a temporary name.
int64_t uniqueMicros() {
  static std::atomic<int64_t> last{0};
  return nextRisingValue(last, std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

void writeCacheFile(const fs::path& target, const FaceTrackData& record) {
  // The temporary file lies beside the target, so the rename stays within one folder and readers
  // see either no new file or a whole one. The process id separates processes and uniqueMicros
  // separates threads. A leftover ends in ".tmp", which cacheNameSpan rejects, so it is not taken
  // for a track.
  const fs::path temporary = target.string() + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(uniqueMicros()) + ".tmp";
  try {
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << record.toJson().dump();
      // Closing before the test brings out errors of the last flush; the destructor would swallow
      // them and a truncated file could be renamed into place.
      out.close();
      if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}

// The casts come before the division so that the fraction survives: 9 by 16 gives 0.5625, not 0.
double outputAspectOf(ReelAspect aspect) {
  return double(reelAspectWidth(aspect)) / double(reelAspectHeight(aspect));
}

// Whether a source of the asset's size is not wider than the output (an
// unknown size counts as wide).
bool sourceFitsOutput(const MediaAsset& asset, double outputAspect) {
  if (!asset.width || !asset.height || *asset.width <= 0 || *asset.height <= 0) return false;
  const double sourceAspect = double(*asset.width) / double(*asset.height);
  // The ratio is the share of the source's width that a full-height crop takes, capped at 1. For a
  // 0.5625 output, a 1920x1080 source gives about 0.32 and needs a track, while a 1080x1920 source
  // gives 1 and leaves no room to move sideways.
  return std::min(outputAspect / sourceAspect, 1.0) >= 1;
}

}  // namespace

bool isAutoFaceReframe(ReframeMode mode) {
  return mode == ReframeMode::autoFace || mode == ReframeMode::autoFaceMulti;
}

std::string faceAnalysisJobTitle(const std::string& reelTitle) {
  return currentTexts().faceAnalysis() + ": " + reelTitle;
}

std::string faceAnalysisStatus(size_t i, size_t n) {
  return currentTexts().faceAnalysis() + " " + std::to_string(i + 1) + "/" + std::to_string(n) +
         "…";
}

void FaceAnalysisJobs::add(const std::string& reelId, const std::string& jobId) {
  const std::lock_guard lock(mutex_);
  ids_[reelId].push_back(jobId);
}

std::vector<std::string> FaceAnalysisJobs::idsOf(const std::string& reelId) const {
  const std::lock_guard lock(mutex_);
  const auto found = ids_.find(reelId);
  // The list is copied while the lock is held, so the caller can go through it while other threads
  // add ids.
  return found == ids_.end() ? std::vector<std::string>{} : found->second;
}

std::optional<Job> shownFaceAnalysisJob(const std::vector<Job>& reelJobs,
                                        const std::vector<std::string>& knownIds,
                                        const std::string& title) {
  const auto active = [](const Job& job) {
    return job.kind == JobKind::analyze &&
           (job.status == JobStatus::queued || job.status == JobStatus::running);
  };
  // Ids are tried over the whole list before any title. In a single loop, an earlier job that
  // merely shares the title would win over the one known by id.
  for (const Job& job : reelJobs) {
    if (active(job) && std::find(knownIds.begin(), knownIds.end(), job.id) != knownIds.end()) {
      return job;
    }
  }
  for (const Job& job : reelJobs) {
    if (active(job) && job.title == title) return job;
  }
  return std::nullopt;
}

std::optional<ProjectFaceMedia> projectFaceMedia(const ProjectRepository& projects,
                                                 const std::string& projectId) {
  const auto project = projects.findProject(projectId).get();
  if (!project) return std::nullopt;
  ProjectFaceMedia media;
  media.cacheDir = ProjectFolders(project->rootPath).cache();
  for (MediaAsset& asset : projects.listAssets(project->id).get()) {
    // The id is copied out first because the asset that holds it is moved into the map by the same
    // call.
    std::string id = asset.id;
    media.assets.emplace(std::move(id), std::move(asset));
  }
  return media;
}

double splitPanelAspect(int outputWidth, int outputHeight) {
  // Halving and rounding down to even are both integer steps: 1920 gives 960, and 1350 gives 675,
  // then 674. A height below 4 ends at 0 or less, and the next line then returns 1 instead of
  // dividing by it.
  const int panel = (outputHeight / 2) / 2 * 2;
  if (panel <= 0) return 1;
  return double(outputWidth) / double(panel);
}

// The counterpart of cacheNameSpan. A negative time puts a minus sign in the name, which the
// parser refuses, so such a file is found by its exact name but not as a wider span.
std::string faceCacheFileName(const std::string& assetId, int64_t start, int64_t end) {
  return assetId + std::string(kCacheMarker) + std::to_string(start) + "_" + std::to_string(end) +
         std::string(kCacheSuffix);
}

FaceReframeService::FaceReframeService(std::shared_ptr<const ProjectRepository> projects,
                                       FaceTrackerTool tracker, std::shared_ptr<JobQueue> jobs,
                                       AutoReframeParams params,
                                       std::shared_ptr<FaceAnalysisJobs> analysisJobs)
    : projects_(std::move(projects)),
      tracker_(std::move(tracker)),
      jobs_(std::move(jobs)),
      params_(params),
      analysisJobs_(std::move(analysisJobs)) {}

// Works on a copy, since params_ is shared by calls that may run at the same time.
AutoReframeParams FaceReframeService::paramsFor(bool panBetweenFaces) const {
  AutoReframeParams params = params_;
  params.panBetweenFaces = panBetweenFaces;
  return params;
}

std::optional<FaceTrackData> FaceReframeService::readCachedTrack(const fs::path& cacheDir,
                                                                 const std::string& assetId,
                                                                 int64_t start, int64_t end) const {
  std::error_code error;
  const fs::path exact = cacheDir / faceCacheFileName(assetId, start, end);
  // An exact file settles the lookup by itself. If it proves unusable, wider files are not tried
  // and faceTrackFor runs the tracker, whose result takes the same name.
  if (fs::exists(exact, error)) {
    auto record = readCacheFile(exact);
    if (record && covers(*record, start, end)) return record;
    return std::nullopt;
  }
  if (!fs::is_directory(cacheDir, error)) return std::nullopt;
  const std::string prefix = assetId + std::string(kCacheMarker);
  // Paths are gathered before any is read, because readCacheFile may delete a file and the folder
  // should not change under the iterator. Their order is that of the directory listing, which is
  // unspecified, so either of two covering files may be used.
  std::vector<fs::path> candidates;
  // The error_code forms end the loop on a folder error instead of throwing, and the candidates
  // found so far are still tried.
  for (fs::directory_iterator it(cacheDir, error), last; !error && it != last;
       it.increment(error)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const auto span = cacheNameSpan(name);
    // Testing the span in the name saves parsing files that cannot match. For a request of 2000 to
    // 5000, a file named 0 to 10000 is kept and one named 3000 to 9000 is not.
    if (span && span->first <= start && span->second >= end) candidates.push_back(it->path());
  }
  for (const fs::path& path : candidates) {
    const auto record = readCacheFile(path);
    // The record's own span is tested again, since the name alone does not prove what the content
    // holds.
    if (record && covers(*record, start, end)) return record->slice(start, end);
  }
  return std::nullopt;
}

FaceTrackData FaceReframeService::faceTrackFor(const MediaAsset& asset, const fs::path& cacheDir,
                                               int64_t start, int64_t end,
                                               const std::function<void(double)>& onProgress,
                                               const std::optional<CancelToken>& cancel,
                                               const std::optional<PauseSignal>& pause) const {
  // A cache hit returns without calling onProgress, so callers that show progress must report a
  // starting value themselves, as reelSegmentTrack does.
  if (auto cached = readCachedTrack(cacheDir, asset.id, start, end)) return std::move(*cached);
  std::string video = asset.localPath;
  std::error_code error;
  // If the proxy's existence cannot be determined, the test is false and the original file is
  // tracked.
  if (asset.proxyPath && !asset.proxyPath->empty() && fs::exists(*asset.proxyPath, error)) {
    video = *asset.proxyPath;
  }
  // The cache is touched only after the tracker has returned, so a failed or cancelled run leaves
  // no file behind.
  FaceTrackData record = tracker_.track(video, start, end, onProgress, cancel, pause);
  fs::create_directories(cacheDir);
  writeCacheFile(cacheDir / faceCacheFileName(asset.id, start, end), record);
  return record;
}

ReelFaceTracks FaceReframeService::faceTracksForReel(
    const Reel& reel, const FaceAnalysisProgress& onProgress, bool run,
    const std::optional<CancelToken>& cancel, const std::optional<PauseSignal>& pause) const {
  const auto media = projectFaceMedia(*projects_, reel.projectId);
  if (!media) return {};
  const std::map<std::string, MediaAsset>& assets = media->assets;
  const fs::path& cacheDir = media->cacheDir;

  std::vector<ReelSegment> candidates;
  for (ReelSegment& s : orderedSegments(reel.segments.items())) {
    // Manual crops and empty spans are dropped before n is taken, so they do not count in the
    // "i/n" status or in the fraction.
    if (!s.manualCrop && s.endMs > s.startMs) candidates.push_back(std::move(s));
  }
  const size_t n = candidates.size();
  const double outputAspect = outputAspectOf(reel.aspectRatio);
  ReelFaceTracks tracks;
  for (size_t i = 0; i < n; ++i) {
    const ReelSegment& s = candidates[i];
    const auto found = assets.find(s.assetId);
    // A skipped candidate still counts in n, so progress jumps over it: with n = 4 and the second
    // one skipped, it goes from 0.25 straight to 0.5.
    if (found == assets.end()) continue;
    const MediaAsset& asset = found->second;
    if (sourceFitsOutput(asset, outputAspect)) {
      // The entry without a track means that none is needed. A track that is needed but not cached
      // leaves no entry at all, and countSegmentsWithoutTracks relies on that difference.
      tracks.push_back({s, std::nullopt});
      continue;
    }
    auto record = reelSegmentTrack(asset, cacheDir, s, i, n, onProgress, run, cancel, pause);
    if (record) tracks.push_back({s, std::move(record)});
  }
  return tracks;
}

std::optional<FaceTrackData> FaceReframeService::reelSegmentTrack(
    const MediaAsset& asset, const fs::path& cacheDir, const ReelSegment& segment, size_t i,
    size_t n, const FaceAnalysisProgress& onProgress, bool run,
    const std::optional<CancelToken>& cancel, const std::optional<PauseSignal>& pause) const {
  if (!run) return readCachedTrack(cacheDir, asset.id, segment.startMs, segment.endMs);
  const std::string status = faceAnalysisStatus(i, n);
  // Maps the tracker's own fraction into this segment's share: i = 1, n = 4 and f = 0.5 give
  // 0.375. It captures by reference, so it must not outlive this call.
  const auto report = [&](double f) {
    if (onProgress) onProgress((double(i) + f) / double(n), status);
  };
  report(0);
  return faceTrackFor(asset, cacheDir, segment.startMs, segment.endMs, report, cancel, pause);
}

int FaceReframeService::countSegmentsWithoutTracks(const Reel& reel) const {
  // The plan's keys are exactly the keys of the reel's tracks.
  const ReelFaceTracks tracks = faceTracksForReel(reel);
  int missing = 0;
  for (const ReelSegment& s : reel.segments) {
    // These tests mirror the candidate filter in faceTracksForReel and must change with it;
    // otherwise segments that are skipped on purpose would count as missing.
    if (s.manualCrop || s.endMs - s.startMs < 1) continue;
    const bool tracked = std::any_of(tracks.begin(), tracks.end(),
                                     [&](const ReelFaceTrack& t) { return t.segment.id == s.id; });
    if (!tracked) ++missing;
  }
  return missing;
}

AutoReframeKeys FaceReframeService::autoReframeKeyframes(
    const Reel& reel, bool run, const FaceAnalysisProgress& onProgress,
    const std::optional<CancelToken>& cancel, const std::optional<PauseSignal>& pause) const {
  const AutoReframeParams params = paramsFor(reel.facePan);
  const double outputAspect = outputAspectOf(reel.aspectRatio);
  AutoReframeKeys keys;
  for (const ReelFaceTrack& entry : faceTracksForReel(reel, onProgress, run, cancel, pause)) {
    const ReelSegment& s = entry.segment;
    // A segment without a track holds one key, at its in-point, with the same 0.5 that
    // planSegmentReframe uses for its centred result.
    keys[s.id] = entry.track
                     ? planAutoReframe(params, s.startMs, s.endMs, *entry.track, outputAspect)
                     : std::vector<CropKeyframe>{{0, 0.5}};
  }
  return keys;
}

SplitLayouts FaceReframeService::splitScreenLayouts(const Reel& reel) const {
  // Leaves before the database or the cache folder is read.
  if (reel.reframe != ReframeMode::autoFaceMulti) return {};
  const AutoReframeParams params = paramsFor(reel.facePan);
  const double panelAspect =
      splitPanelAspect(reelAspectWidth(reel.aspectRatio), reelAspectHeight(reel.aspectRatio));
  SplitLayouts layouts;
  for (const ReelFaceTrack& entry : faceTracksForReel(reel)) {
    if (!entry.track) continue;
    const ReelSegment& s = entry.segment;
    // The planner may return no layout, and the segment is then absent from the map.
    if (auto layout = planSplitScreen(params, s.startMs, s.endMs, panelAspect, *entry.track)) {
      layouts[s.id] = std::move(*layout);
    }
  }
  return layouts;
}

ReframeSettings FaceReframeService::planSegmentReframe(
    int outputWidth, int outputHeight, const MediaAsset& asset,
    const std::optional<CancelToken>& cancel, int64_t startMs, int64_t endMs, ReframeMode mode,
    const std::function<void(double)>& onProgress, bool panBetweenFaces) const {
  // The result for modes that follow no faces and for sources that already fit. Its key lies at
  // startMs because this method answers in source time.
  ReframeSettings centred;
  centred.mode = mode;
  centred.keyframes = {{startMs, 0.5}};
  centred.y = 0.5;
  const double outputAspect =
      outputHeight > 0 ? double(outputWidth) / double(outputHeight) : 9.0 / 16.0;
  // This return comes before the project lookup, so a missing project is an error only when a
  // track is needed.
  if (!isAutoFaceReframe(mode) || sourceFitsOutput(asset, outputAspect)) return centred;

  const auto project = projects_->findProject(asset.projectId).get();
  if (!project) throw ValidationFailure(currentTexts().projectNotFound());
  const FaceTrackData track = faceTrackFor(asset, ProjectFolders(project->rootPath).cache(),
                                           startMs, endMs, onProgress, cancel);
  const AutoReframeParams params = paramsFor(panBetweenFaces);
  ReframeSettings settings;
  settings.mode = mode;
  // The planner counts from the in-point, so its keys are moved into source time: with startMs =
  // 2000, a key at 500 lands at 2500. The split layout below is shifted likewise.
  settings.keyframes =
      shiftCropKeyframes(planAutoReframe(params, startMs, endMs, track, outputAspect), startMs);
  settings.y = 0.5;
  if (mode == ReframeMode::autoFaceMulti) {
    if (auto layout = planSplitScreen(params, startMs, endMs,
                                      splitPanelAspect(outputWidth, outputHeight), track)) {
      settings.split = shiftedBy(*layout, startMs);
    }
  }
  return settings;
}

EnqueuedJob FaceReframeService::analyzeReel(const Reel& reel) const {
  if (!isAutoFaceReframe(reel.reframe)) {
    throw ValidationFailure(currentTexts().reelNotUsingAutoCrop());
  }
  // The job may run after the caller's objects are gone, so it holds copies of the service and the
  // reel; edits made to the reel later do not reach it. The returned keys are dropped, as the
  // stored tracks are what the job is for.
  auto body = [service = *this, reel](JobProgress& progress) {
    service.autoReframeKeyframes(
        reel, true,
        [&progress](double fraction, const std::string& status) {
          progress.report(status, fraction);
        },
        progress.cancelToken(), progress.pauseSignal());
  };
  EnqueuedJob job =
      jobs_->enqueue(std::move(body), reel.id, JobKind::analyze, faceAnalysisJobTitle(reel.title));
  // The id exists only once the job is queued. Until it is added, shownFaceAnalysisJob can still
  // find the job by its title.
  if (analysisJobs_) analysisJobs_->add(reel.id, job.id);
  return job;
}

}  // namespace tandrel
