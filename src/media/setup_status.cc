/*
 * Works out which external programs, model and video encoders are there. programsStatus answers at
 * once from the locator and the model store, and setupStatusProvider calls it and then fills in
 * the encoders from the FFmpeg probe's state. The provider watches its inputs, so a change in one
 * of them gives a new status.
 */
#include "media/setup_status.h"

#include <filesystem>
#include <string>

#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/logging.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_locator.h"
#include "core/tool_probes.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

// Some model is installed (the preferred one or a stand-in); a models folder
// that cannot be read counts as none.
bool modelReady(const WhisperModelStore& models, WhisperModel preferred) {
  try {
    // pickInstalled may answer with a model that is not installed, so its state is still checked.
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
  // Both lookups must succeed: ffmpeg without ffprobe leaves this false.
  status.ffmpegReady = locator.find(Tool::ffmpeg) && locator.find(Tool::ffprobe);
  status.whisperReady = locator.find(Tool::whisper).has_value();
  status.ytDlpReady = locator.find(Tool::ytDlp).has_value();
  status.modelReady = modelReady(models, preferred);
  return status;
}

const Provider<SetupStatus> setupStatusProvider{
    "setupStatusProvider", [](ProviderRef& ref) {
      auto locator = ref.watch(toolLocatorProvider);
      auto models = ref.watch(whisperModelStoreProvider);
      // Only the chosen model is selected from the settings, so other settings do not matter to
      // this status.
      auto model = ref.watch(settingsProvider,
                             [](const AppSettings& settings) { return settings.whisperModel; });
      auto info = ref.watch(ffmpegInfoProvider);
      SetupStatus status = programsStatus(locator, *models, model);
      // With neither a value nor an error yet, the encoders keep the loading state from
      // programsStatus, and isReady stays false.
      if (info.hasValue()) {
        status.encoders = AsyncValue<std::vector<VideoEncoder>>::data(
            loadVideoEncoders([&info] { return info.value(); }, std::nullopt));
      } else if (info.hasError()) {
        status.encoders = AsyncValue<std::vector<VideoEncoder>>::failure(info.error());
      }
      // A probe run again (after a retry or a new program) is not an answer yet.
      if (info.isRefreshing()) status.encoders = status.encoders.refreshing();
      return status;
    }};

}  // namespace tandrel
