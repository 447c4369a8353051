/*
 * Wires the external programs into the provider container. The tool locator is the root: the
 * version probes, the FFmpeg probe and the FFmpeg service watch it, so changed program paths reach
 * them all. The FFmpeg probe's state in turn feeds two consumers, the setup status and the encoder
 * list, which each combine it with a setting. Both run before the probe has answered and again
 * when its state changes, so they must cope with loading, failed and refreshing states.
 */
#include "app/setup_providers.h"

#include "app/app_providers.h"
#include "app/download_providers.h"
#include "app/render_providers.h"
#include "app/shell_providers.h"
#include "core/container.h"
#include "core/delete_retry.h"
#include "core/ffmpeg_service.h"
#include "core/logging.h"
#include "core/tool_probes.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

// Some model is installed (the preferred one or a stand-in); a models folder
// that cannot be read counts as none.
bool modelReady(const WhisperModelStore& models, WhisperModel preferred) {
  try {
    // pickInstalled may return another model than the preferred one, so the state is checked for
    // the model it picked.
    return models.stateOf(models.pickInstalled(preferred)) == ModelState::installed;
  } catch (const std::filesystem::filesystem_error& error) {
    logger("SetupStatus").warning(std::string("models folder unreadable: ") + error.what());
    return false;
  }
}

}  // namespace

SetupStatus programsStatus(const ToolLocator& locator, const WhisperModelStore& models,
                           WhisperModel preferred) {
  SetupStatus status;
  // Both are required because a found ffmpeg alone does not make FFmpeg ready.
  status.ffmpegReady = locator.find(Tool::ffmpeg) && locator.find(Tool::ffprobe);
  status.whisperReady = locator.find(Tool::whisper).has_value();
  status.ytDlpReady = locator.find(Tool::ytDlp).has_value();
  status.modelReady = modelReady(models, preferred);
  return status;
}

const Provider<ToolLocator> toolLocatorProvider{
    "toolLocatorProvider", [](ProviderRef& ref) {
      auto binDir = ref.watch(appPathsProvider).dataDir() / "bin";
      // Selecting only the path overrides keeps other settings changes from rebuilding the locator
      // and running the probes behind it again.
      auto overrides = ref.watch(
          settingsProvider, [](const AppSettings& settings) { return settings.binaryOverrides; });
      return ToolLocator::create(binDir.string(), std::move(overrides));
    }};

const ProviderFamily<Tool, FutureProvider<std::optional<std::string>>> toolVersionProvider{
    "toolVersionProvider", [](ProviderRef& ref, Tool tool) {
      return std::function<std::optional<std::string>()>(
          [locator = ref.watch(toolLocatorProvider), tool] {
            return probeToolVersion(locator, tool);
          });
    }};

const FutureProvider<FfmpegInfo> ffmpegInfoProvider{
    "ffmpegInfoProvider", [](ProviderRef& ref) {
      return std::function<FfmpegInfo()>(
          [locator = ref.watch(toolLocatorProvider)] { return probeFfmpeg(locator); });
    }};

const Provider<SetupStatus> setupStatusProvider{
    "setupStatusProvider", [](ProviderRef& ref) {
      auto locator = ref.watch(toolLocatorProvider);
      auto models = ref.watch(whisperModelStoreProvider);
      auto model = ref.watch(settingsProvider,
                             [](const AppSettings& settings) { return settings.whisperModel; });
      auto info = ref.watch(ffmpegInfoProvider);
      SetupStatus status = programsStatus(locator, *models, model);
      if (info.hasValue()) {
        // The answer already at hand is passed as the function to call, so FFmpeg is not probed a
        // second time. While the first probe runs neither branch applies and the encoders stay
        // loading.
        status.encoders = AsyncValue<std::vector<VideoEncoder>>::data(
            loadVideoEncoders([&info] { return info.value(); }, std::nullopt));
      } else if (info.hasError()) {
        status.encoders = AsyncValue<std::vector<VideoEncoder>>::failure(info.error());
      }
      // A probe run again (after a retry or a new program) is not an answer yet.
      if (info.isRefreshing()) status.encoders = status.encoders.refreshing();
      return status;
    }};

const Provider<std::shared_ptr<const FfmpegService>> ffmpegServiceProvider{
    "ffmpegServiceProvider", [](ProviderRef& ref) {
      return std::make_shared<const FfmpegService>(ref.watch(toolLocatorProvider));
    }};

const Provider<std::vector<VideoEncoder>> videoEncodersProvider{
    "videoEncodersProvider", [](ProviderRef& ref) {
      const auto chosen = ref.watch(
          settingsProvider, [](const AppSettings& settings) { return settings.videoEncoder; });
      const auto info = ref.watch(ffmpegInfoProvider);
      std::vector<VideoEncoder> working;
      // Left empty while loading or after a failure, so the result then rests on the chosen
      // encoder alone.
      if (info.hasValue()) working = info.value().hardwareEncoders;
      auto encoders = preferEncoderFirst(chosen, working);
      // Renders started while the probe ran wait for this answer.
      if ((info.hasValue() || info.hasError()) && !info.isRefreshing()) {
        const auto* facts = info.valueOrNull();
        // Read rather than watched: the hub is only a receiver here, and its changes should not
        // rebuild this list.
        ref.read(renderToolsHubProvider)
            ->publish({encoders, facts ? facts->majorVersion : std::nullopt});
      }
      return encoders;
    }};

const Provider<std::shared_ptr<DeleteRetries>> deleteRetriesProvider{
    "deleteRetriesProvider", [](ProviderRef&) { return DeleteRetries::create(); }};

}  // namespace tandrel
