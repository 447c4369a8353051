/*
 * Builds the media import service from the container's repositories, tools and settings, and finds
 * the waveform of a media file. Values taken with watch rebuild their dependant when they change;
 * values taken with read are looked up once per build and trigger nothing. A waveform comes from
 * the source's own file, then from the cache, and only then from a run of FFmpeg that fills the
 * cache.
 */
#include "media/media_providers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/project_repository.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "media/analysis_job_index.h"
#include "media/media_import_service.h"
#include "media/transcription_triggers.h"
#include "media/waveform_cache_key.h"
#include "media/waveform_extract.h"
#include "media/ytdlp_downloader_provider.h"
#include "render/render_providers.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

std::optional<WaveformData> readWaveFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first argument keep this from being parsed as the declaration
  // of a function.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return WaveformData::fromBytes(bytes);
}

}  // namespace

std::optional<WaveformData> loadMediaWaveform(const FfmpegService& ffmpeg,
                                              const std::string& wavesCacheDir,
                                              const MediaWaveformKey& key) {
  try {
    const auto& [wavePath, mediaPath] = key;
    // A given file that exists settles the answer, even if it cannot be read; a given path with no
    // file behind it falls through to the cache.
    if (wavePath && fs::is_regular_file(*wavePath)) return readWaveFile(*wavePath);
    // Checked before the cache, so a deleted media file gives none even when its envelope is still
    // cached.
    if (!fs::exists(mediaPath)) return std::nullopt;
    const auto cached = fs::path(wavesCacheDir) / (waveformCacheKey(mediaPath) + ".wave");
    if (fs::is_regular_file(cached)) return readWaveFile(cached);
    fs::create_directories(wavesCacheDir);
    return extractWaveform(ffmpeg, mediaPath, cached.string());
  } catch (...) {
    return std::nullopt;
  }
}

const Provider<std::shared_ptr<MediaImportService>> mediaImportServiceProvider{
    "mediaImportServiceProvider", [](ProviderRef& ref) {
      const auto ffmpeg = ref.watch(ffmpegServiceProvider);
      MediaAnalysisContext context;
      context.projects = ref.watch(projectRepositoryProvider);
      context.transcripts = ref.watch(transcriptRepositoryProvider);
      context.ffmpeg = ffmpeg;
      context.encoders = ref.watch(videoEncodersProvider);
      // Selects one field, so changes to other settings do not rebuild the service through this
      // watch.
      context.autoProxy = ref.watch(settingsProvider,
                                    [](const AppSettings& settings) { return settings.autoProxy; });
      const auto chosen = ref.read(settingsProvider).videoEncoder;
      // Waits for a probe of FFmpeg of its own: the container's cached probe
      // cannot be awaited from a job's thread.
      context.encoderLoader = [ffmpeg, chosen] {
        return loadVideoEncoders([&ffmpeg] { return probeFfmpeg(ffmpeg->locator()); }, chosen);
      };
      // The settings are asked for their state at each call, so a change made after the service
      // was built still counts, unlike the encoder choice captured above.
      context.autoTranscribe =
          [settings = ref.notifier(settingsProvider), models = ref.read(whisperModelStoreProvider),
           transcription = ref.read(transcriptionServiceProvider)](const MediaAsset& asset) {
            autoTranscribeWithInstalledModel(*models, settings->state(), *transcription, asset);
          };
      context.jobIndex = ref.read(analysisJobIndexProvider);
      return std::make_shared<MediaImportService>(
          std::move(context), ref.watch(ytDlpDownloaderProvider), ref.read(jobQueueProvider));
    }};

// Depends on no other provider, so the records are not lost when the import service is rebuilt.
const Provider<std::shared_ptr<AnalysisJobIndex>> analysisJobIndexProvider{
    "analysisJobIndexProvider", [](ProviderRef&) { return std::make_shared<AnalysisJobIndex>(); }};

const ProviderFamily<MediaWaveformKey, FutureProvider<std::optional<WaveformData>>>
    mediaWaveformProvider{"mediaWaveformProvider",
                          [](ProviderRef& ref, const MediaWaveformKey& key) {
                            // The container is consulted here, while the captures are made; the
                            // returned function works only on captured values and can run on a
                            // worker.
                            return std::function<std::optional<WaveformData>()>(
                                [ffmpeg = ref.watch(ffmpegServiceProvider),
                                 cacheDir = ref.read(appPathsProvider).wavesCacheDir().string(),
                                 key] { return loadMediaWaveform(*ffmpeg, cacheDir, key); });
                          }};

}  // namespace tandrel
