#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async_value.h"
#include "core/provider.h"
#include "core/setting_enums.h"
#include "core/tool_locator.h"
#include "core/video_encoder.h"

// The providers of the external programs: where they are, what FFmpeg can
// encode, and whether everything transcription and downloads need is there.

namespace tandrel {

struct FfmpegInfo;
class FfmpegService;
class DeleteRetries;

// The readiness of the external programs.
struct SetupStatus {
  // Both ffmpeg and ffprobe were found.
  bool ffmpegReady = false;
  bool whisperReady = false;
  bool ytDlpReady = false;
  // A whisper model is installed: the chosen one or one that stands in
  // for it (WhisperModelStore::pickInstalled).
  bool modelReady = false;
  // The usable video encoders, as the FFmpeg probe's state gives them
  // (refreshing while the probe runs again).
  AsyncValue<std::vector<VideoEncoder>> encoders = AsyncValue<std::vector<VideoEncoder>>::loading();

  // The encoder list has loaded, is not being probed again, and holds at
  // least one encoder.
  bool hasEncoders() const {
    const auto* list = encoders.valueOrNull();
    return list && !list->empty() && !encoders.isRefreshing();
  }
  // Everything the editor needs is there: the programs, a model and an
  // encoder.
  bool isReady() const {
    return ffmpegReady && whisperReady && ytDlpReady && modelReady && hasEncoders();
  }
};

class WhisperModelStore;

// The readiness of the programs and of a model (the preferred one or a
// stand-in) as the files show it now; the encoders are left loading. What
// setupStatusProvider gives before the FFmpeg probe's answer.
SetupStatus programsStatus(const ToolLocator& locator, const WhisperModelStore& models,
                           WhisperModel preferred);

// The locator over the data folder's "bin" and the user's program paths.
extern const Provider<ToolLocator> toolLocatorProvider;
// The version text of each program (the tool version probe, on a worker);
// none when it is missing or does not answer.
extern const ProviderFamily<Tool, FutureProvider<std::optional<std::string>>> toolVersionProvider;
// FFmpeg's probe, run on a worker.
extern const FutureProvider<FfmpegInfo> ffmpegInfoProvider;
extern const Provider<SetupStatus> setupStatusProvider;
// The FFmpeg service over the current locator (re-created when it changes).
extern const Provider<std::shared_ptr<const FfmpegService>> ffmpegServiceProvider;
// The encoders a render or proxy encode tries before its own fallback: the
// probe's working encoders (none while it runs or after it failed) with the
// encoder chosen in the settings first, even when the probe did not find it.
extern const Provider<std::vector<VideoEncoder>> videoEncodersProvider;
// The program's one set of pending delete retries.
extern const Provider<std::shared_ptr<DeleteRetries>> deleteRetriesProvider;

}  // namespace tandrel
