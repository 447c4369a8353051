/*
 * Renders a reel to a video file: renderReel settles tools and composition, refuses early, claims
 * an output name, prepares faces and working files, fills one ReelRenderRequest and then runs
 * FFmpeg attempt by attempt until one succeeds. Working files go to the project's cache folder,
 * which is also FFmpeg's working folder, so the request carries bare names for them. Attempts
 * share the request and differ in encoder arguments and decode options. Beyond the setup, two
 * things outlive a render: the process-wide set of claimed output names and the service's flag for
 * a failed tuned attempt.
 */
#include "render/render_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "captions/caption_track.h"
#include "color/lut_bake.h"
#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "core/disk_space.h"
#include "core/encoder_args.h"
#include "core/ffmpeg_service.h"
#include "core/file_names.h"
#include "core/formatting.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/part_file.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "fx/face_analysis_service.h"
#include "fx/face_reframe_service.h"
#include "l10n/current_texts.h"
#include "render/grade_filters.h"
#include "render/reel_render_command.h"
#include "render/render_check.h"
#include "render/reverse_cache_step.h"
#include "render/source_colour.h"
#include "timeline/ass_subtitle_writer.h"
#include "timeline/caption_cues.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_grade.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript_store.h"

namespace tandrel {

namespace {

const Logger& renderLog() { return logger("RenderService"); }

// Output paths of renders in flight in this process: two renders of one reel
// within the same minute must not pick the same free name.
class ClaimedOutputs {
 public:
  // Picking a free name and recording it happen under one lock; otherwise two threads could both
  // find the same name free. The file itself appears only when its render ends, so a disk check
  // alone would not see it.
  std::string claim(const std::filesystem::path& desired) {
    const std::lock_guard lock(mutex_);
    std::string path = uniqueFilePath(desired.string(), claimed_);
    claimed_.insert(path);
    return path;
  }
  void release(const std::string& path) {
    const std::lock_guard lock(mutex_);
    claimed_.erase(path);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> claimed_;
};

ClaimedOutputs& claimedOutputs() {
  static ClaimedOutputs outputs;
  return outputs;
}

// Holds a claimed path for its own lifetime, so it is given back when the render returns or
// throws. Copying is deleted because a second destructor would release a name still in use.
struct OutputClaim {
  explicit OutputClaim(const std::filesystem::path& desired)
      : path(claimedOutputs().claim(desired)) {}
  ~OutputClaim() { claimedOutputs().release(path); }
  OutputClaim(const OutputClaim&) = delete;
  OutputClaim& operator=(const OutputClaim&) = delete;
  std::string path;
};

// The graph's text when the list has one.
const std::string* filterGraphOf(const std::vector<std::string>& arguments) {
  auto it = std::find(arguments.begin(), arguments.end(), "-filter_complex");
  if (it == arguments.end() || it + 1 == arguments.end()) return nullptr;
  return &*(it + 1);
}

// Writes a working file of the render (replaced on every render).
void writeWorkingFile(const std::filesystem::path& target, const std::string& text) {
  writeThroughPartFile(target, downloadPartPath(target),
                       [&text](const std::filesystem::path& part) {
                         std::ofstream out(part, std::ios::binary | std::ios::trunc);
                         out << text;
                         // Closed before the check, because buffered text may fail to reach the
                         // disk only at this point; checking after the write alone could miss a
                         // full disk.
                         out.close();
                         if (!out) throw std::runtime_error("cannot write " + part.string());
                       });
}

// The command of one attempt. A grade pass without its baked LUT is a fault
// of the render: it is logged and the user sees the render failure.
ReelRenderCommand commandFor(const ReelRenderRequest& request) {
  try {
    return buildReelRenderCommand(request);
  } catch (const MissingLutFile& error) {
    renderLog().severe("render " + request.reel.id + ": " + error.what());
    throw ProcessFailure(currentTexts().renderFailed(), error.what());
  }
}

}  // namespace

std::vector<std::string> distinctSegmentAssets(const Reel& reel) {
  std::vector<std::string> ids;
  for (const ReelSegment& segment : reel.segments) {
    if (std::find(ids.begin(), ids.end(), segment.assetId) == ids.end()) {
      ids.push_back(segment.assetId);
    }
  }
  return ids;
}

RenderService::RenderService(RenderServiceSetup setup) : setup_(std::move(setup)) {
  if (!setup_.freeSpace) setup_.freeSpace = freeDiskSpace;
  if (!setup_.now) setup_.now = [] { return std::chrono::system_clock::now(); };
}

std::optional<MediaProbe> RenderService::probeSource(const std::string& path) const {
  try {
    return setup_.ffmpeg->probe(path);
  } catch (...) {
    renderLog().log(log_level::kFine, "cannot probe " + path + " for HDR",
                    std::current_exception());
    return std::nullopt;
  }
}

// None means not HDR or not probed; an empty string means HDR without a transfer tag, so callers
// must test for a value and not for emptiness.
std::optional<std::string> RenderService::hdrTransferOf(const std::string& path) const {
  const auto probe = probeSource(path);
  if (!probe || !probe->isHdr()) return std::nullopt;
  return probe->colorTransfer.value_or("");
}

bool RenderService::graphNeedsScript(const std::vector<std::string>& arguments) {
  const std::string* graph = filterGraphOf(arguments);
  return graph && graph->size() > kMaxInlineGraph;
}

bool RenderService::isHdrSource(const std::string& path) const {
  return hdrTransferOf(path).has_value();
}

// The attempts for one encoder, in the order they are tried. Without eco there is one with default
// options; with eco a tuned one comes first and the plain one, which keeps only the thread option,
// is its fallback. After a tuned failure the service offers the plain one alone.
std::vector<RenderDecodeOptions> RenderService::attemptsFor(VideoEncoder encoder) const {
  if (!setup_.eco) return {RenderDecodeOptions{}};
  RenderDecodeOptions plain;
  plain.threads = true;
  if (tunedRenderFailed_.load()) return {plain};
  const RenderDecodeOptions tuned{
      .threads = true,
      .hardwareDecoder = encoder == VideoEncoder::nvenc ? HwDecode::cuda : HwDecode::vaapi,
      .lightPreset = true};
  return {tuned, plain};
}

// Bakes each grade transform to a .cube file in the cache folder and returns the file names by
// transform key. This thread and pool helpers draw indices from a shared counter; the function
// returns or throws only after the helpers that entered have left. The first failure stops the
// drawing and is rethrown here; without transforms nothing is written.
std::map<std::string, std::string> writeGradeLutFiles(const Reel& reel,
                                                      const ReelComposition& composition,
                                                      const std::filesystem::path& cacheDir,
                                                      const std::optional<CancelToken>& cancel) {
  const TransformMap transforms =
      buildGradeTransforms(reel, composition, loadLutsForComposition(composition));
  if (transforms.empty()) return {};
  const auto cancelled = [&cancel] { return cancel && cancel->isCancelled(); };
  // The bakes are taken in turn by this thread and by helpers on the worker
  // pool. Helpers that start after the work is closed do nothing, so this
  // thread never waits for one that the pool has not started.
  struct Shared {
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable idle;
    bool closed = false;
    int running = 0;
    std::exception_ptr failure;
  };
  // Shared ownership, because a helper the pool starts after this function has returned still
  // locks the mutex and reads closed.
  auto shared = std::make_shared<Shared>();
  // The counter hands each index to one thread, so this needs no lock: a slot has one writer and
  // is read after the helpers have finished.
  std::vector<std::string> names(transforms.size());
  // Captures this function's locals by reference, so a helper may call it only while it is counted
  // in running.
  const auto work = [&] {
    for (size_t i = shared->next++; i < transforms.size(); i = shared->next++) {
      if (shared->stop) return;
      // Checked before each bake, so a cancel takes effect after at most the bake in hand on each
      // thread.
      if (cancelled()) throw CancelledFailure("render cancelled");
      const auto& [key, transform] = transforms[i];
      names[i] = reel.id + "_" + key + ".cube";
      writeWorkingFile(cacheDir / names[i], bakeLutCubeText(transform));
    }
  };
  // Keeps the first error alone; later ones from other threads are dropped. stop makes the others
  // leave before their next bake.
  const auto failWith = [shared](std::exception_ptr error) {
    const std::lock_guard lock(shared->mutex);
    if (!shared->failure) shared->failure = std::move(error);
    shared->stop = true;
  };
  // This thread bakes too, so one helper fewer than transforms or hardware threads is enough: 5
  // transforms on 4 threads give min(4, 3) = 3 helpers, and a single transform gives none.
  const size_t helpers = std::min<size_t>(transforms.size() - 1,
                                          std::max(1u, std::thread::hardware_concurrency()) - 1);
  for (size_t h = 0; h < helpers; ++h) {
    runOnWorker([shared, work, failWith] {
      {
        // closed and running are tested and changed under one lock, so a helper is either counted
        // before the wait below or turned away.
        const std::lock_guard lock(shared->mutex);
        if (shared->closed) return;
        ++shared->running;
      }
      try {
        work();
      } catch (...) {
        failWith(std::current_exception());
      }
      const std::lock_guard lock(shared->mutex);
      if (--shared->running == 0) shared->idle.notify_all();
    });
  }
  try {
    work();
  } catch (...) {
    failWith(std::current_exception());
  }
  // The function is not left before running is 0, even after an error: the helpers still use
  // transforms, names and cancel by reference.
  std::unique_lock lock(shared->mutex);
  shared->closed = true;
  shared->idle.wait(lock, [&] { return shared->running == 0; });
  if (shared->failure) std::rethrow_exception(shared->failure);
  std::map<std::string, std::string> files;
  for (size_t i = 0; i < transforms.size(); ++i) files.emplace(transforms[i].first, names[i]);
  return files;
}

// Writes the working files the graph refers to and returns names relative to cacheDir. Subtitles,
// fonts folder and denoise model stay unset when the reel does not need them or they are not
// available.
RenderAssets RenderService::prepareRenderAssets(const Reel& reel,
                                                const ReelComposition& composition,
                                                const std::filesystem::path& cacheDir,
                                                const std::optional<CancelToken>& cancel) const {
  const ReelComposition shown = composition.withoutDisabledItems();
  RenderAssets assets;
  // Text overlays share the subtitle script with the captions, so texts alone still produce it,
  // with empty cue lists.
  if (shown.captions.enabled || !shown.texts.empty()) {
    std::vector<CaptionCue> cues;
    std::vector<CaptionCue> secondCues;
    if (shown.captions.enabled) {
      TranscriptsByAsset transcripts;
      if (setup_.transcripts) {
        for (auto& [id, transcript] :
             loadTranscripts(*setup_.transcripts, distinctSegmentAssets(reel)).get()) {
          transcripts.emplace(id, std::make_shared<const Transcript>(std::move(transcript)));
        }
      }
      std::tie(cues, secondCues) =
          buildCaptionCues(TimelineLayout::compute(reel, shown), shown.captions, transcripts);
    }
    AssSubtitleWriter writer(reelAspectWidth(reel.aspectRatio), reelAspectHeight(reel.aspectRatio),
                             setup_.fontFaces);
    writer.setColoursForBt601Drawing(true);
    const std::vector<TextOverlay> texts(shown.texts.begin(), shown.texts.end());
    const std::string script =
        writer.build(shown.captions, cues, secondaryTrack(shown.captions), secondCues, texts);
    const std::string name = reel.id + ".ass";
    writeWorkingFile(cacheDir / name, script);
    assets.assFile = name;
    if (setup_.fontFamilies) {
      const auto families = setup_.fontFamilies();
      if (!families.empty()) {
        copyFontFiles(families, cacheDir / "fonts");
        assets.fontsDir = "fonts";
      }
    }
  }
  std::error_code error;
  // The error code overload keeps an unreadable model path from throwing; the render then goes on
  // without the model.
  if (shown.audioMix.speechEnhance > 0 && !setup_.denoiseModelPath.empty() &&
      std::filesystem::is_regular_file(setup_.denoiseModelPath, error)) {
    const std::filesystem::path target = cacheDir / "speech.rnnn";
    writeThroughPartFile(target, downloadPartPath(target),
                         [this](const std::filesystem::path& part) {
                           std::filesystem::copy_file(setup_.denoiseModelPath, part);
                         });
    assets.denoiseModel = "speech.rnnn";
  }
  assets.lutFiles = writeGradeLutFiles(reel, shown, cacheDir, cancel);
  return assets;
}

namespace {

// The reversed-cache step of a render (reverse_cache_step.h) with the
// service's encoders, limit and priority.
ReelComposition reversedCopiesFor(const RenderServiceSetup& setup, const Reel& reel,
                                  const ReelComposition& composition,
                                  const std::map<std::string, MediaAsset>& assets,
                                  const RenderOptions& options, const RenderTools& tools,
                                  const std::filesystem::path& cacheDir,
                                  const std::optional<CancelToken>& cancel,
                                  const std::optional<PauseSignal>& pause,
                                  const std::function<void(double, const std::string&)>& report) {
  // encoders.front() below needs a non-empty list, which renderReel ensures before calling.
  ReverseCacheSetup reverse;
  reverse.ffmpeg = setup.ffmpeg.get();
  reverse.cacheDir = cacheDir;
  std::tie(reverse.outputWidth, reverse.outputHeight) =
      outputSize(options.resolution, reel.aspectRatio);
  reverse.maxBytes = setup.maxReverseBytes;
  // The copies are an intermediate: encoded well with the first working
  // encoder, whatever the render's own quality.
  reverse.encoderArgs = encoderArgs(tools.encoders.front(), RenderQuality::high, options.fps);
  reverse.cancel = cancel;
  reverse.pause = pause;
  reverse.priority = setup.priority;
  reverse.logTag = "render " + reel.id;
  return withReversedCopies(reel, composition, assets, reverse, report);
}

}  // namespace

// Returns the finished file's path, or none when the reel's project cannot be found. Reasons to
// refuse throw ValidationFailure before any encoding; running out of attempts throws
// ProcessFailure. The cheap checks come before face tracking, reversed copies and encoding, so a
// reel that fails the platform check costs little.
std::optional<std::string> RenderService::renderReel(
    const Reel& reel, const std::optional<CancelToken>& cancel, const RenderProgress& onProgress,
    const RenderOptions& options, const std::optional<ReelComposition>& composition,
    const std::optional<PauseSignal>& pause) {
  const auto report = [&onProgress](double fraction, const std::string& status) {
    if (onProgress) onProgress(fraction, status);
  };
  const auto& texts = currentTexts();
  RenderTools tools = setup_.tools;
  // May block this thread until the encoder probe has answered, when the service was built before
  // that.
  if (tools.encoders.empty() && setup_.fetchTools) tools = setup_.fetchTools(cancel);
  if (tools.encoders.empty()) throw ValidationFailure(texts.renderNoWorkingH264Encoder());

  const auto project = setup_.projects->findProject(reel.projectId).get();
  if (!project) return std::nullopt;

  std::map<std::string, MediaAsset> assetsById;
  for (auto& asset : setup_.projects->listAssets(project->id).get()) {
    // The id is copied first because the asset is moved from in the next call.
    std::string id = asset.id;
    assetsById.emplace(std::move(id), std::move(asset));
  }
  const ReelComposition used =
      composition ? *composition
                  : decodeReelComposition(setup_.reels->loadComposition(reel.id).get());

  std::map<std::string, int64_t> durations;
  for (const auto& [id, asset] : assetsById) durations.emplace(id, asset.durationMs);
  if (auto refusal = renderRefusal(reel, durations, used)) throw ValidationFailure(*refusal);

  const ProjectFolders folders(project->rootPath);
  const std::filesystem::path cacheDir = folders.cache();
  const std::filesystem::path outputDir =
      options.outputDir ? std::filesystem::path(*options.outputDir) : folders.renders();
  std::filesystem::create_directories(cacheDir);
  std::filesystem::create_directories(outputDir);

  if (const auto free = setup_.freeSpace(outputDir.string()); free && *free < kMinFreeBytes) {
    throw ValidationFailure(texts.diskSpaceLow(formatBytes(*free)));
  }

  std::string fileName;
  if (options.fileName) {
    fileName = *options.fileName;
  } else {
    const std::time_t now = std::chrono::system_clock::to_time_t(setup_.now());
    // localtime_r fills the caller's own struct; localtime may share one buffer between threads.
    std::tm local{};
    localtime_r(&now, &local);
    fileName = outputFileName(reel.title, local);
  }
  // Held until the function ends, so another render started meanwhile picks a different name.
  const OutputClaim output(outputDir / fileName);
  const std::filesystem::path outputPath = output.path;

  // The face-following crops: tracks missing from the cache are made first,
  // as part of the render (its progress, cancel and pause).
  AutoReframeKeys cropPaths;
  SplitLayouts splitPlans;
  if (isAutoFaceReframe(reel.reframe)) {
    if (!setup_.faceReframe) throw ValidationFailure(texts.autoCropFaceUnavailable());
    cropPaths = setup_.faceReframe->autoReframeKeyframes(reel, true, report, cancel, pause);
    splitPlans = setup_.faceReframe->splitScreenLayouts(reel);
  }

  // The faces of beautified segments, tracked first where the cache lacks
  // them, likewise.
  FaceTracks faceTracks;
  // Without the analysis service beautify is left out, whereas the face-following crop above
  // refuses the render.
  if (setup_.faceAnalysis && !segmentsWithBeauty(reel.segments.items(), used).empty()) {
    faceTracks = setup_.faceAnalysis->trackFacesForReel(reel, used, report, true, cancel, pause);
  }

  const RenderAssets workingFiles = prepareRenderAssets(reel, used, cacheDir, cancel);

  ReelRenderRequest request;
  request.reel = reel;
  // Takes the composition with reversed copies, which may name other files than the saved one; the
  // overlay loop below therefore walks request.composition and not used.
  request.composition = reversedCopiesFor(setup_, reel, used, assetsById, options, tools, cacheDir,
                                          cancel, pause, report);
  std::vector<std::string> sourceIds = distinctSegmentAssets(reel);
  // The multicam master need not be the source of a segment, so it is added here to get its file
  // among the assets.
  if (used.multicam &&
      std::find(sourceIds.begin(), sourceIds.end(), used.multicam->masterId) == sourceIds.end()) {
    sourceIds.push_back(used.multicam->masterId);
  }
  for (const std::string& id : sourceIds) {
    auto it = assetsById.find(id);
    if (it == assetsById.end()) continue;
    const MediaAsset& asset = it->second;
    RenderAsset source{.path = asset.localPath, .hasAudio = asset.hasAudio};
    // Only assets with a known picture width are probed. When the probe fails, hdr stays false and
    // colorSpace stays unset, which stands for not probed.
    if (asset.width && *asset.width >= 1) {
      source.height = static_cast<int>(asset.height.value_or(0));
      if (const auto probe = probeSource(asset.localPath)) {
        source.hdr = probe->isHdr();
        if (source.hdr) source.transfer = probe->colorTransfer.value_or("");
        setSourceColour(source, *probe);
      }
    }
    // Rounded to the nearest whole rate: 29.97 gives 30 and 23.976 gives 24. A missing rate keeps
    // the default.
    if (asset.fps && *asset.fps >= 1) source.frameRate = static_cast<int>(std::lround(*asset.fps));
    request.assets.emplace(id, std::move(source));
  }
  std::tie(request.width, request.height) = outputSize(options.resolution, reel.aspectRatio);
  request.fps = options.fps;
  request.captionsFile = workingFiles.assFile;
  request.fontsDir = workingFiles.fontsDir;
  request.denoiseModel = workingFiles.denoiseModel;
  request.lutFiles = workingFiles.lutFiles;
  for (const VideoClip& clip : request.composition.videos) {
    if (request.overlayFiles.count(clip.path) > 0) continue;
    RenderAsset file{.path = clip.path};
    if (const auto probe = probeSource(clip.path)) setSourceColour(file, *probe);
    request.overlayFiles.emplace(clip.path, std::move(file));
  }
  for (const auto& [id, keys] : cropPaths) request.cropPaths.emplace(id, keys.toVector());
  request.splitPlans = std::move(splitPlans);
  request.faceTracks = std::move(faceTracks);

  // A user's file may carry the temporary name too: FFmpeg would truncate it.
  const std::filesystem::path partPath = uniqueFilePath(ffmpegPartPath(outputPath).string(), {});
  request.outputPath = partPath.string();
  std::optional<ProcessFailure> lastFailure;
  // With eco on and two encoders the runs are tuned A, plain A, plain B: the failed tuned run sets
  // the flag before attemptsFor is asked for B. A success returns from inside the loops.
  for (VideoEncoder encoder : tools.encoders) {
    for (const RenderDecodeOptions& tuning : attemptsFor(encoder)) {
      const bool tuned = tuning.hardwareDecoder || tuning.lightPreset;
      request.videoEncoderArgs =
          encoderArgs(encoder, options.quality, options.fps, tuning.lightPreset,
                      static_cast<long long>(request.width) * request.height, options.hevc);
      const ReelRenderCommand command = commandFor(request);
      std::vector<std::string> arguments =
          addDecodeAndThreadOptions(tuning, command.arguments, setup_.processors);
      // Measured on the final arguments of this attempt. The text goes into a file in the working
      // folder and the arguments are rewritten to use that file, with FFmpeg's major version taken
      // into account.
      if (graphNeedsScript(arguments)) {
        const std::string scriptName = reel.id + ".filtergraph";
        writeWorkingFile(cacheDir / scriptName, *filterGraphOf(arguments));
        arguments = useFilterGraphScript(arguments, scriptName, tools.ffmpegMajorVersion);
      }
      std::string label(videoEncoderLabel(encoder));
      if (tuning.hardwareDecoder) label += ", GPU decode";
      const std::string status = "Encoding (" + label + ")…";
      // Each attempt starts its progress at 0 again, so the fraction can fall back after a failed
      // one.
      report(0.0, status);
      try {
        writeThroughPartFile(
            outputPath, partPath,
            [&](const std::filesystem::path&) {
              setup_.ffmpeg->run(arguments, cancel, command.totalMs,
                                 [&](double fraction) { report(fraction, status); },
                                 {.priority = setup_.priority,
                                  .workingDirectory = cacheDir.string(),
                                  .pauseSignal = pause,
                                  .logTag = "render " + reel.id});
            },
            ExistingTarget::keep);
      } catch (const ProcessFailure& failure) {
        // Kept for the final error, which carries the details of the last attempt. Only
        // ProcessFailure leads on to another attempt; other exceptions end the render.
        lastFailure = failure;
        if (tuned) {
          const std::string decoder =
              tuning.hardwareDecoder ? hwDecodeName(*tuning.hardwareDecoder) : "cpu";
          renderLog().warning(
              "tuned render (" + decoder + " decode, light preset) failed, retrying plain",
              std::current_exception());
          tunedRenderFailed_.store(true);
        } else {
          renderLog().warning("encoder " + std::string(videoEncoderCodec(encoder)) + " failed",
                              std::current_exception());
        }
        continue;
      }
      // With a composition passed in by the caller the file need not match the stored reel, so
      // such a render is not recorded on it.
      if (!composition) setup_.reels->markRendered(reel.id, outputPath.string()).get();
      report(1.0, texts.renderDoneWithEncoder(std::string(videoEncoderLabel(encoder))));
      return outputPath.string();
    }
  }
  throw ProcessFailure(texts.renderFailedAllEncoders(),
                       lastFailure ? lastFailure->details() : std::nullopt);
}

// Copies the fonts flat into one folder, skipping those already there with the same size and time.
// Names follow the order of the map and lists, so unchanged input gives the same names on the next
// render and the skip takes hold.
void copyFontFiles(const std::map<std::string, std::vector<std::filesystem::path>>& families,
                   const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  std::set<std::string> names;
  for (const auto& [family, files] : families) {
    for (const auto& file : files) {
      // Files of one name from different folders each get a name of their own.
      std::string name = file.filename().string();
      // Three files named a.ttf become a.ttf, a-2.ttf and a-3.ttf.
      for (int n = 2; names.contains(name); ++n) {
        name = file.stem().string() + "-" + std::to_string(n) + file.extension().string();
      }
      names.insert(name);
      const fs::path target = folder / name;
      std::error_code error;
      const auto size = fs::file_size(file, error);
      const auto modified = fs::last_write_time(file, error);
      if (error) {
        // Removed since the library registered it: the render goes on without it.
        renderLog().warning("font file " + file.string() + " is gone: " + error.message());
        continue;
      }
      if (fs::file_size(target, error) == size && !error &&
          fs::last_write_time(target, error) == modified && !error) {
        continue;
      }
      writeThroughPartFile(target, downloadPartPath(target),
                           [&file, modified](const fs::path& part) {
                             fs::copy_file(file, part, fs::copy_options::overwrite_existing);
                             // The copy takes the source's time, because the skip test above
                             // compares it; with the time of copying, the next render would copy
                             // the font again.
                             fs::last_write_time(part, modified);
                           });
    }
  }
}

// tm_year counts from 1900 and tm_mon from 0, and the other fields are padded to two digits:
// tm_mon 2, day 5, 9:07 gives 0305-0907 after the year. The title loses its # signs before it is
// sanitized.
std::string outputFileName(const std::string& title, const std::tm& localTime) {
  std::string withoutHash;
  for (char c : title) {
    if (c != '#') withoutHash.push_back(c);
  }
  return fmt::format("{}_{}{:02}{:02}-{:02}{:02}.mp4", sanitizeFileName(withoutHash),
                     localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
                     localTime.tm_hour, localTime.tm_min);
}

// The job body shares ownership of the service, so a render goes on with it even after the
// provider has built a new one. No composition is passed, so the stored one is loaded when the job
// runs, and the result is recorded on the reel.
EnqueuedJob enqueueReelRender(const std::shared_ptr<RenderService>& service, const Reel& reel,
                              const RenderOptions& options) {
  auto body = [service, reel, options](JobProgress& progress) {
    const auto path = service->renderReel(
        reel, progress.cancelToken(),
        [&progress](double fraction, const std::string& status) {
          progress.report(status, fraction);
        },
        options, std::nullopt, progress.pauseSignal());
    if (path) progress.setResultPath(*path);
  };
  return service->setup().jobQueue->enqueue(std::move(body), reel.id, JobKind::render,
                                            currentTexts().renderJobTitle(reel.title));
}

}  // namespace tandrel
