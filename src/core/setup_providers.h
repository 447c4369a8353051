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

// The providers of the external programs: where they are and what FFmpeg
// can do. Whether everything the editor needs is there: media/setup_status.h;
// the encoders a render tries: render/render_providers.h.

namespace tandrel {

struct FfmpegInfo;
class FfmpegService;
class DeleteRetries;

// The locator over the data folder's "bin" and the user's program paths.
extern const Provider<ToolLocator> toolLocatorProvider;
// The version text of each program (the tool version probe, on a worker);
// none when it is missing or does not answer.
extern const ProviderFamily<Tool, FutureProvider<std::optional<std::string>>> toolVersionProvider;
// FFmpeg's probe, run on a worker.
extern const FutureProvider<FfmpegInfo> ffmpegInfoProvider;
// The FFmpeg service over the current locator (re-created when it changes).
extern const Provider<std::shared_ptr<const FfmpegService>> ffmpegServiceProvider;
// The program's one set of pending delete retries.
extern const Provider<std::shared_ptr<DeleteRetries>> deleteRetriesProvider;

}  // namespace tandrel
