#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/cancel_token.h"
#include "core/provider.h"
#include "core/video_encoder.h"
#include "render/render_service.h"

// The render engine's entries of the container: the render service and the
// hold of render jobs while the machine runs on battery.

namespace tandrel {

class TimerClock;

// Hands the FFmpeg probe's answer to renders that wait for it on job
// threads. publish and close run on the main thread, wait on any thread.
class RenderToolsHub {
 public:
  void publish(RenderTools tools);
  // Wakes every waiter; those without an answer get an empty one.
  void close();
  // The latest answer, once there is one; an empty one when cancelled or
  // closed first.
  RenderTools wait(const std::optional<CancelToken>& cancel);

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<RenderTools> tools_;
  bool closed_ = false;
};

// Lives as long as its container; the FFmpeg probe's provider publishes to it.
extern const Provider<std::shared_ptr<RenderToolsHub>> renderToolsHubProvider;
// Re-created when the repositories, the FFmpeg service, the encoder list, the
// paths or the settings "render_priority", "render_eco" and
// "render_quality" change.
extern const Provider<std::shared_ptr<RenderService>> renderServiceProvider;

// Reads whether the machine runs on battery; none when it cannot tell.
using PowerSourceReader = std::function<std::optional<bool>()>;
// checkPowerSource by default.
extern const Provider<PowerSourceReader> powerSourceReaderProvider;
// The main loop's timers by default.
extern const Provider<std::shared_ptr<TimerClock>> powerWatchClockProvider;
// Kept by the application root. While "render_pause_on_battery" is on, holds
// render jobs on battery power and releases them on mains; disposing it
// releases them. Its value tells whether it watches.
extern const Provider<bool> batteryRenderHoldProvider;

// The encoders a render or proxy encode tries before its own fallback: the
// probe's working encoders (none while it runs or after it failed) with the
// encoder chosen in the settings first, even when the probe did not find it.
extern const Provider<std::vector<VideoEncoder>> videoEncodersProvider;

}  // namespace tandrel
