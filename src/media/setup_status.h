#pragma once

#include <vector>

#include "core/async_value.h"
#include "core/provider.h"
#include "core/setting_enums.h"
#include "core/video_encoder.h"

// Whether everything transcription, downloads and the editor need is there.

namespace tandrel {

class ToolLocator;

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

// The programs' and the model's readiness with the FFmpeg probe's encoders.
extern const Provider<SetupStatus> setupStatusProvider;

}  // namespace tandrel
