/*
 * Analyzes an imported file: stores its basic facts, then makes the derived files such as
 * thumbnail, timeline strip, waveform and proxy in the project's cache. Each derived step stands
 * alone, so its failure is logged and the next one goes on, while a cancel ends the whole run. A
 * path goes into the row once its file is made. Order matters near the end, since a subtitle that
 * was imported makes automatic transcription unnecessary.
 */
#include "media/media_analysis.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/app_failure.h"
#include "core/db/companion.h"
#include "core/db/row_records.h"
#include "core/encoder_args.h"
#include "core/ffmpeg_output.h"
#include "core/ffmpeg_service.h"
#include "core/job_progress.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/media_probe.h"
#include "core/part_file.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/waveform_extract.h"
#include "transcribe/subtitle_import.h"
#include "transcribe/transcript_store.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Used for both the time between frames and the tile count; the two must agree for the strip to
// span the whole length.
constexpr int kStripFrames = 40;
constexpr int kStripHeight = 72;
constexpr int kProxyAudioKbps = 128;
// Both sides must be larger than this: 1920x1080 gets no proxy, 2560x1440 does.
constexpr int64_t kProxyAboveSide = 1080;

const Logger& importLog() { return logger("MediaImport"); }

// Runs one derived step. Answers whether it succeeded; an AppFailure other
// than a cancel, or a file-system error, is logged and answered as false
// (the analysis goes on without that file); anything else passes on.
template <class Step>
bool runGuardedStep(Step&& step) {
  try {
    step();
    return true;
  } catch (const CancelledFailure&) {
    throw;
  } catch (const AppFailure&) {
    importLog().warning("analysis step failed", std::current_exception());
    return false;
  } catch (const fs::filesystem_error&) {
    importLog().warning("analysis step failed", std::current_exception());
    return false;
  }
}

// Width and height as shown: a quarter turn swaps them.
std::pair<std::optional<int64_t>, std::optional<int64_t>> displaySize(const MediaProbe& probe) {
  std::optional<int64_t> width = probe.width;
  std::optional<int64_t> height = probe.height;
  // A rotation of 90, 270 or -90 leaves a remainder and swaps the sides, 0 and 180 do not. So
  // 1920x1080 turned by 90 is stored as 1080x1920.
  if (probe.rotation % 180 != 0) std::swap(width, height);
  return {width, height};
}

// One run over one asset. It keeps references to the context, the asset and the progress, so all
// three must outlive it.
class AssetAnalysis {
 public:
  AssetAnalysis(const MediaAnalysisContext& context, const MediaAsset& asset, bool autoTranscribe,
                JobProgress& progress)
      : context_(context), asset_(asset), autoTranscribe_(autoTranscribe), progress_(progress) {}

  void run() {
    const auto project = context_.projects->findProject(asset_.projectId).get();
    // Without its project the asset has no cache folder to write to, so the run ends quietly.
    if (!project) return;
    cache_ = ProjectFolders(project->rootPath).cache();
    fs::create_directories(cache_);
    if (isImage(asset_)) {
      analyzeImage();
    } else {
      analyzeMedia();
    }
  }

 private:
  void write(const MediaAssetsCompanion& values) const {
    // Waits for the write to finish, so the later reads in this run see it, and a failed write
    // surfaces here.
    context_.projects->updateAsset(asset_.id, values).get();
  }

  // Names derive from the asset id, so a repeated analysis writes to the same paths: id "a1" gives
  // "a1_thumb.jpg".
  std::string cacheFile(const std::string& suffix) const {
    return (cache_ / (asset_.id + suffix)).string();
  }

  ProcessRunOptions lowPriorityRun() const {
    ProcessRunOptions options;
    options.priority = ProcessPriority::low;
    options.cancelToken = progress_.cancelToken();
    options.pauseSignal = progress_.pauseSignal();
    return options;
  }

  // An image serves as its own thumbnail. Size and thumbnail are written before the probe, so they
  // stay even when the dimensions can't be read.
  void analyzeImage() const {
    MediaAssetsCompanion values;
    values.set(&MediaAsset::hasAudio, false)
        .set(&MediaAsset::sizeBytes, static_cast<int64_t>(fs::file_size(asset_.localPath)))
        .set(&MediaAsset::thumbnailPath, std::optional<std::string>(asset_.localPath));
    write(values);
    runGuardedStep([&] {
      const auto [width, height] = displaySize(context_.ffmpeg->probe(asset_.localPath));
      MediaAssetsCompanion size;
      size.set(&MediaAsset::width, width).set(&MediaAsset::height, height);
      write(size);
    });
  }

  void analyzeMedia() {
    const auto& texts = currentTexts();
    progress_.report(texts.stageReadingMetadata(), 0.05);
    // Not guarded, unlike the steps below: everything after it depends on the probe, so its
    // failure fails the whole analysis.
    const auto probe = context_.ffmpeg->probe(asset_.localPath);
    const auto [width, height] = displaySize(probe);
    const bool hasAudio = probe.audioStreams > 0;
    int64_t size = probe.sizeBytes;
    // A probe without a usable size falls back to the size on disk.
    if (size < 1) size = static_cast<int64_t>(fs::file_size(asset_.localPath));
    MediaAssetsCompanion facts;
    facts.set(&MediaAsset::durationMs, probe.durationMs)
        .set(&MediaAsset::width, width)
        .set(&MediaAsset::height, height)
        .set(&MediaAsset::fps, probe.fps)
        .set(&MediaAsset::videoCodec, probe.videoCodec)
        .set(&MediaAsset::audioCodec, probe.audioCodec)
        .set(&MediaAsset::hasAudio, hasAudio)
        .set(&MediaAsset::sizeBytes, size);
    // The facts are stored before the slow steps, so a later cancel does not lose them.
    write(facts);

    if (probe.videoCodec) {
      progress_.report(texts.stageMakingThumbnail(), 0.15);
      const auto thumbnail = cacheFile("_thumb.jpg");
      if (runGuardedStep([&] {
            context_.ffmpeg->extractFrame(asset_.localPath, thumbnail,
                                          thumbnailTimeMs(probe.durationMs));
          })) {
        writePath(&MediaAsset::thumbnailPath, thumbnail);
      }
      progress_.report(texts.stageMakingTimelineStrip(), 0.3);
      const auto strip = cacheFile("_strip.jpg");
      if (runGuardedStep([&] {
            writeFilmstrip(*context_.ffmpeg, asset_.localPath, probe.durationMs, strip,
                           lowPriorityRun());
          })) {
        writePath(&MediaAsset::stripPath, strip);
      }
    }

    if (hasAudio) {
      progress_.report(texts.stageMakingWaveform(), 0.5);
      const auto wave = cacheFile(".wave");
      if (runGuardedStep([&] {
            extractWaveform(*context_.ffmpeg, asset_.localPath, wave, progress_.cancelToken());
          })) {
        writePath(&MediaAsset::waveformPath, wave);
      }
    }

    // The row is read afresh, because asset_ is as old as the start of the run and a subtitle path
    // may have been added since. This newer row also goes to the transcription hook below.
    const auto current = context_.projects->findAsset(asset_.id).get();
    if (current && current->subtitlePath && !hasTranscript()) {
      progress_.report(texts.stageReadingSourceSubtitles(), 0.6);
      runGuardedStep([&] { importSubtitle(*current->subtitlePath); });
    }

    const bool wantsProxy = context_.autoProxy && probe.videoCodec &&
                            height.value_or(0) > kProxyAboveSide &&
                            width.value_or(0) > kProxyAboveSide;
    if (wantsProxy) {
      auto encoders = context_.encoders;
      // The loader is asked only once a proxy is really wanted and no encoder was handed in. If
      // none turns up, the proxy is skipped without an error.
      if (encoders.empty() && context_.encoderLoader) encoders = context_.encoderLoader();
      if (!encoders.empty()) {
        progress_.report(texts.stageMakingProxy(), 0.65);
        const auto proxy = cacheFile("_proxy.mp4");
        if (runGuardedStep([&] { makeProxy(encoders.front(), probe.durationMs, proxy); })) {
          writePath(&MediaAsset::proxyPath, proxy);
        }
      }
    }

    // The transcript is looked up again, since the subtitle step above may just have saved one.
    if (autoTranscribe_ && hasAudio && context_.autoTranscribe && !hasTranscript()) {
      // The hook and the row are captured by value, because this object may be gone by the time
      // the main loop runs the call.
      postToMain([hook = context_.autoTranscribe, row = current.value_or(asset_)] { hook(row); });
    }
    progress_.report(texts.done(), 1.0);
  }

  // The member pointer selects the column, so this write leaves the other columns out of the
  // update.
  void writePath(std::optional<std::string> MediaAsset::*column, const std::string& path) const {
    MediaAssetsCompanion values;
    values.set(column, std::optional<std::string>(path));
    write(values);
  }

  bool hasTranscript() const {
    return context_.transcripts->transcriptRowForAsset(asset_.id).get().has_value();
  }

  void importSubtitle(const std::string& path) const {
    const auto text = readUtf8TextFile(path);
    const auto transcript =
        parseSubtitleFile(text, path, TranscriptSource::sourceSubtitle, subtitleLanguageOf(path));
    saveTranscript(*context_.transcripts, asset_.id, transcript).get();
  }

  // Encodes into a part file and checks it there, so a failed run does not pass for a finished
  // proxy.
  void makeProxy(VideoEncoder encoder, int64_t durationMs, const std::string& proxy) const {
    FfmpegRunOptions options;
    options.priority = ProcessPriority::low;
    options.pauseSignal = progress_.pauseSignal();
    options.logTag = "proxy " + asset_.id;
    writeThroughPartFile(proxy, ffmpegPartPath(proxy), [&](const fs::path& part) {
      context_.ffmpeg->run(
          proxyArguments(asset_.localPath, encoder, part.string()), progress_.cancelToken(),
          durationMs,
          [this](double fraction) { progress_.report(std::nullopt, 0.65 + 0.35 * fraction); },
          options);
      requireFfmpegOutput(part);
    });
  }

  const MediaAnalysisContext& context_;
  const MediaAsset& asset_;
  bool autoTranscribe_;
  JobProgress& progress_;
  fs::path cache_;
};

}  // namespace

void analyzeMediaAsset(const MediaAnalysisContext& context, const MediaAsset& asset,
                       bool autoTranscribe, JobProgress& progress) {
  AssetAnalysis(context, asset, autoTranscribe, progress).run();
}

// Takes the frame a tenth of the way in, at most ten seconds: 30000 ms gives 3000, 300000 ms gives
// 10000. A negative length gives 0.
int64_t thumbnailTimeMs(int64_t durationMs) {
  return std::clamp<int64_t>(std::llround(static_cast<double>(durationMs) * 0.1), 0, 10000);
}

// Spreads the frames evenly over the length: 120000 ms / 40 is 3 seconds, so the filter begins
// with fps=1/3.000. Decoding key frames alone keeps long videos quick; that option applies to the
// input and so must stand before -i. The width of -2 keeps the proportions with an even number,
// and tile joins the frames into a single picture.
std::vector<std::string> filmstripArguments(const std::string& source, int64_t durationMs,
                                            const std::string& output) {
  const double seconds = static_cast<double>(durationMs) / kStripFrames / 1000.0;
  return {"-hide_banner",
          "-nostdin",
          "-loglevel",
          "error",
          "-y",
          "-skip_frame",
          "nokey",
          "-i",
          source,
          "-vf",
          fmt::format("fps=1/{:.3f},scale=-2:{},tile={}x1", seconds, kStripHeight, kStripFrames),
          "-frames:v",
          "1",
          "-q:v",
          "4",
          output};
}

void writeFilmstrip(const FfmpegService& ffmpeg, const std::string& source, int64_t durationMs,
                    const std::string& output, const ProcessRunOptions& options) {
  const auto program = ffmpeg.ffmpegPath();
  writeThroughPartFile(output, ffmpegPartPath(output), [&](const fs::path& part) {
    ffmpeg.runner().run(program, filmstripArguments(source, durationMs, part.string()), options);
    requireFfmpegOutput(part);
  });
}

std::vector<std::string> proxyArguments(const std::string& source, VideoEncoder encoder,
                                        const std::string& output) {
  // Brings the shorter side to 540 and lets the other follow as an even number: 1920x1080 becomes
  // 960x540, 1080x1920 becomes 540x960. The single quotes keep ffmpeg from reading the commas
  // inside if() as filter separators.
  std::vector<std::string> arguments{"-i", source, "-vf",
                                     "scale='if(gt(iw,ih),-2,540)':'if(gt(iw,ih),540,-2)'"};
  const auto video = encoderArgs(encoder, RenderQuality::draft);
  arguments.insert(arguments.end(), video.begin(), video.end());
  // With faststart the index moves to the front of the file, so playback can begin without reading
  // to the end.
  const std::vector<std::string> audio{
      "-c:a", "aac",   "-b:a",      std::to_string(kProxyAudioKbps) + "k",
      "-ar",  "48000", "-movflags", "+faststart"};
  arguments.insert(arguments.end(), audio.begin(), audio.end());
  arguments.push_back(output);
  return arguments;
}

// Takes the piece between the last two dots of the file name: "clip.en.srt" gives "en". "clip.srt"
// has two pieces and gives none. The piece is not checked against a list of languages.
std::optional<std::string> subtitleLanguageOf(const std::string& path) {
  const auto name = fs::path(path).filename().string();
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const auto dot = name.find('.', start);
    // At the last piece dot is npos, and the huge count that results makes substr run to the end
    // of the name.
    parts.push_back(name.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 3) return std::nullopt;
  return parts[parts.size() - 2];
}

}  // namespace tandrel
