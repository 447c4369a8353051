#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captions/font_face.h"
#include "core/cancel_token.h"
#include "core/pause_signal.h"
#include "core/process_priority.h"
#include "core/video_encoder.h"
#include "render/command_passes.h"
#include "render/render_options.h"
#include "render/reverse_cache.h"
#include "timeline/reel_composition.h"

namespace tandrel {

class FaceAnalysisService;
class FaceReframeService;
class FfmpegService;
class JobQueue;
struct MediaProbe;
class ProjectRepository;
class ReelRepository;
class TranscriptRepository;
struct Reel;
struct EnqueuedJob;

// The working files of one render, each named relative to the project's
// cache folder (FFmpeg's working folder, so the graph names them this way).
struct RenderAssets {
  std::optional<std::string> assFile{};
  std::optional<std::string> fontsDir{};
  std::map<std::string, std::string> lutFiles{};  // grade transform key -> file name
  std::optional<std::string> denoiseModel{};

  bool operator==(const RenderAssets&) const = default;
};

// What the FFmpeg probe tells a render: the encoders to try in order (the
// chosen one first) and FFmpeg's major version.
struct RenderTools {
  std::vector<VideoEncoder> encoders{};
  std::optional<int> ffmpegMajorVersion{};
};

// Blocks until the FFmpeg probe has answered (or the token is cancelled, or
// the application ends: then an empty list).
using RenderToolsFetch = std::function<RenderTools(const std::optional<CancelToken>&)>;
// The font library's files by family; an empty map when it holds none.
using FontFamilyFiles = std::function<std::map<std::string, std::vector<std::filesystem::path>>()>;
// Fraction 0..1 and status text of a render.
using RenderProgress = std::function<void(double fraction, const std::string& status)>;

// What a RenderService is built from.
struct RenderServiceSetup {
  ProcessPriority priority = ProcessPriority::low;
  // Tries each encoder first with GPU decoding, its light preset and half
  // the processors.
  bool eco = false;
  std::string platform = "linux";
  int processors = 2;
  // The installed speech denoise model; it may not exist.
  std::filesystem::path denoiseModelPath{};
  std::shared_ptr<const ProjectRepository> projects{};
  std::shared_ptr<const ReelRepository> reels{};
  std::shared_ptr<const TranscriptRepository> transcripts{};
  std::shared_ptr<const FfmpegService> ffmpeg{};
  // Plans the crops of reels that follow faces; without it they are refused.
  std::shared_ptr<const FaceReframeService> faceReframe{};
  // The face ellipses of beautified segments; without it beautify draws
  // nothing.
  std::shared_ptr<const FaceAnalysisService> faceAnalysis{};
  // For enqueueReelRender; may be null for services that only render.
  std::shared_ptr<JobQueue> jobQueue{};
  // The probe's answer when the service was made; empty encoders while the
  // probe runs, and then fetchTools is asked at the first render.
  RenderTools tools{};
  RenderToolsFetch fetchTools{};
  // Unset without a font library.
  FontFamilyFiles fontFamilies{};
  // The faces the subtitles name; unset without a font library.
  FontFaceResolver fontFaces{};
  // Free bytes where the output goes; none when unknown.
  std::function<std::optional<int64_t>(const std::string& folder)> freeSpace{};
  std::function<std::chrono::system_clock::time_point()> now{};
  // A reversed segment whose frames at the output size exceed this many
  // bytes plays from a reversed copy made before the render.
  int64_t maxReverseBytes = kMaxReverseBytes;
};

// Renders reels into MP4 files with FFmpeg, walking down the encoders (and,
// in eco mode, a tuned then a plain attempt of each) until one works.
// renderReel blocks its (job) thread; one service may render several reels
// at once.
class RenderService {
 public:
  static constexpr int64_t kMinFreeBytes = 1073741824;  // 1 GiB
  static constexpr size_t kMaxInlineGraph = 16000;

  explicit RenderService(RenderServiceSetup setup);

  // Renders the reel (or `composition` instead of its stored one) into the
  // output folder of the options and answers the file's path; none when the
  // reel's project no longer exists. The file is written under a temporary
  // name and renamed when complete; an existing file is never replaced (the
  // name gets " (2)", ...). Throws ValidationFailure (no encoder, a check
  // error, low space, face tracking needed), CancelledFailure, ProcessFailure
  // (every attempt failed), and the command builder's refusals.
  std::optional<std::string> renderReel(const Reel& reel, const std::optional<CancelToken>& cancel,
                                        const RenderProgress& onProgress,
                                        const RenderOptions& options,
                                        const std::optional<ReelComposition>& composition = {},
                                        const std::optional<PauseSignal>& pause = {});

  // Whether ffprobe reports an HLG or PQ transfer; false when it cannot tell.
  bool isHdrSource(const std::string& path) const;
  // Writes the working files the graph refers to into cacheDir. Throws the
  // LUT files' read errors, and CancelledFailure when the token fires while
  // the grade LUTs bake.
  RenderAssets prepareRenderAssets(const Reel& reel, const ReelComposition& composition,
                                   const std::filesystem::path& cacheDir,
                                   const std::optional<CancelToken>& cancel = {}) const;

  // Whether the graph after "-filter_complex" is too long for the command
  // line (above kMaxInlineGraph characters).
  static bool graphNeedsScript(const std::vector<std::string>& arguments);

  // Set once a tuned attempt failed; later renders of this service go plain.
  bool tunedRenderFailed() const { return tunedRenderFailed_.load(); }
  const RenderServiceSetup& setup() const { return setup_; }

 private:
  std::optional<std::string> hdrTransferOf(const std::string& path) const;
  // The probe of a source; none (logged) when it cannot be read.
  std::optional<MediaProbe> probeSource(const std::string& path) const;
  std::vector<RenderDecodeOptions> attemptsFor(VideoEncoder encoder) const;

  RenderServiceSetup setup_;
  std::atomic<bool> tunedRenderFailed_{false};
};

// Bakes every grade transform of the render (the timeline grade and each
// graded clip, with the LUT files they name) and writes it as
// "<reel id>_<key>.cube" into cacheDir; the file names by transform key.
// The bakes are shared between the calling thread and the worker pool. A
// LUT file that cannot be read throws; so does a cancel (CancelledFailure),
// checked before each bake.
std::map<std::string, std::string> writeGradeLutFiles(const Reel& reel,
                                                      const ReelComposition& composition,
                                                      const std::filesystem::path& cacheDir,
                                                      const std::optional<CancelToken>& cancel);

// The asset ids of the reel's segments, each once, in segment order.
std::vector<std::string> distinctSegmentAssets(const Reel& reel);

// Copies every file of every family into the folder (made when missing). A
// copy whose source has another length or modification time is replaced;
// files of one name from different folders both arrive, the later ones as
// "<stem>-2<ext>", "<stem>-3<ext>", ... A source that is gone is logged and
// left out.
void copyFontFiles(const std::map<std::string, std::vector<std::filesystem::path>>& families,
                   const std::filesystem::path& folder);

// The title without "#", made safe for a file name, "_" and the local time as
// YYYYMMDD-HHMM, ".mp4".
std::string outputFileName(const std::string& title, const std::tm& localTime);

// Puts the reel's render on the service's job queue (kind render, owned by
// the reel's id); the job's result path is the rendered file. Main thread.
EnqueuedJob enqueueReelRender(const std::shared_ptr<RenderService>& service, const Reel& reel,
                              const RenderOptions& options);

}  // namespace tandrel
