/*
 * Builds the render engine's container entries and carries the FFmpeg probe's answer to job
 * threads. videoEncodersProvider puts the chosen encoder in front of the probe's working ones and,
 * once the probe has settled, publishes the list to the hub. renderServiceProvider copies that
 * list into its service only when the probe has settled; otherwise the service's tools stay empty
 * and a render blocks in the hub until the publish, its cancellation or the hub's closing. A
 * separate provider holds queued renders on battery power while its setting is on.
 */
#include "render/render_providers.h"

#include <algorithm>
#include <thread>

#include "audio/mix_filters.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/desktop_info.h"
#include "core/job_queue.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/timer_clock.h"
#include "core/tool_probes.h"
#include "fx/face_analysis_providers.h"
#include "fx/face_reframe_providers.h"
#include "render/power_source_watch.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

// Replaces an earlier answer, so later waiters get the newest list. The lock is dropped before
// notifying, so woken threads need not wait for it.
void RenderToolsHub::publish(RenderTools tools) {
  {
    const std::lock_guard lock(mutex_);
    tools_ = std::move(tools);
  }
  changed_.notify_all();
}

void RenderToolsHub::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

RenderTools RenderToolsHub::wait(const std::optional<CancelToken>& cancel) {
  std::unique_lock lock(mutex_);
  // Also checked before sleeping, so a publish or close that came first is not missed.
  const auto ready = [this] { return tools_.has_value() || closed_; };
  if (cancel) {
    // Cancelling wakes this wait by itself; without a token only publish or close ends it.
    changed_.wait(lock, cancel->whenCancelled(), ready);
  } else {
    changed_.wait(lock, ready);
  }
  // A published answer is returned even when the hub has since closed or the render was cancelled.
  return tools_.value_or(RenderTools{});
}

const Provider<std::shared_ptr<RenderToolsHub>> renderToolsHubProvider{
    "renderToolsHubProvider", [](ProviderRef& ref) {
      auto hub = std::make_shared<RenderToolsHub>();
      ref.onDispose([hub] { hub->close(); });
      return hub;
    }};

const Provider<std::shared_ptr<RenderService>> renderServiceProvider{
    "renderServiceProvider", [](ProviderRef& ref) {
      RenderServiceSetup setup;
      setup.projects = ref.watch(projectRepositoryProvider);
      setup.reels = ref.watch(reelRepositoryProvider);
      setup.transcripts = ref.watch(transcriptRepositoryProvider);
      setup.ffmpeg = ref.watch(ffmpegServiceProvider);
      // Watched even when the list goes unused below: this is what rebuilds the service when the
      // probe's answer changes the encoders.
      const auto encoders = ref.watch(videoEncodersProvider);
      // Each render carries its own quality; a change still gives a new service.
      ref.watch(settingsProvider, [](const AppSettings& s) { return s.renderQuality; });
      setup.priority =
          ref.watch(settingsProvider, [](const AppSettings& s) { return s.renderPriority; });
      setup.eco = ref.watch(settingsProvider, [](const AppSettings& s) { return s.renderEco; });
      setup.denoiseModelPath = denoiseModelFile(ref.watch(appPathsProvider));
      setup.jobQueue = ref.read(jobQueueProvider);
      setup.faceReframe = ref.watch(faceReframeServiceProvider);
      setup.faceAnalysis = ref.watch(faceAnalysisServiceProvider);
      // hardware_concurrency may return 0 when the count is unknown.
      setup.processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
      // Until the probe has answered, the list holds at most the chosen
      // encoder: the first render then waits for the probe instead.
      const auto info = ref.read(ffmpegInfoProvider);
      if ((info.hasValue() || info.hasError()) && !info.isRefreshing()) {
        setup.tools.encoders = encoders;
        if (const auto* facts = info.valueOrNull()) {
          setup.tools.ffmpegMajorVersion = facts->majorVersion;
        }
      }
      const std::shared_ptr<FontLibrary> fonts = ref.read(fontLibraryProvider);
      // The lambdas share ownership of the font library, so it stays alive for as long as the
      // service that holds them.
      setup.fontFamilies = [fonts] {
        std::map<std::string, std::vector<std::filesystem::path>> families;
        for (auto& [family, files] : fonts->familyFiles()) families.emplace(family, files);
        return families;
      };
      setup.fontFaces = [fonts](const std::string& family, int weight, bool italic) {
        return fonts->resolveFace(family, weight, italic);
      };
      setup.fetchTools =
          [hub = ref.read(renderToolsHubProvider)](const std::optional<CancelToken>& cancel) {
            return hub->wait(cancel);
          };
      return std::make_shared<RenderService>(std::move(setup));
    }};

const Provider<PowerSourceReader> powerSourceReaderProvider{
    "powerSourceReaderProvider",
    [](ProviderRef&) { return PowerSourceReader([] { return checkPowerSource(); }); }};

const Provider<std::shared_ptr<TimerClock>> powerWatchClockProvider{
    "powerWatchClockProvider", [](ProviderRef&) { return mainLoopTimerClock(); }};

const Provider<bool> batteryRenderHoldProvider{
    "batteryRenderHoldProvider", [](ProviderRef& ref) {
      const bool enabled =
          ref.watch(settingsProvider, [](const AppSettings& s) { return s.renderPauseOnBattery; });
      if (!enabled) return false;
      std::shared_ptr<JobQueue> queue = ref.read(jobQueueProvider);
      auto watch = std::make_shared<PowerSourceWatch>(
          ref.read(powerWatchClockProvider), ref.read(powerSourceReaderProvider),
          [queue](bool onBattery) { queue->setRendersHeld(onBattery); });
      // The watch is dropped before the hold is lifted, so the release is the last word and the
      // hold does not outlive the watch.
      ref.onDispose([watch, queue]() mutable {
        watch.reset();
        queue->setRendersHeld(false);
      });
      return true;
    }};

const Provider<std::vector<VideoEncoder>> videoEncodersProvider{
    "videoEncodersProvider", [](ProviderRef& ref) {
      const auto chosen = ref.watch(
          settingsProvider, [](const AppSettings& settings) { return settings.videoEncoder; });
      const auto info = ref.watch(ffmpegInfoProvider);
      std::vector<VideoEncoder> working;
      if (info.hasValue()) working = info.value().hardwareEncoders;
      auto encoders = preferEncoderFirst(chosen, working);
      // Renders started while the probe ran wait for this answer.
      if ((info.hasValue() || info.hasError()) && !info.isRefreshing()) {
        // A failed probe is published as well, with no version, since waiting renders would
        // otherwise sleep until cancelled or closed.
        const auto* facts = info.valueOrNull();
        ref.read(renderToolsHubProvider)
            ->publish({encoders, facts ? facts->majorVersion : std::nullopt});
      }
      return encoders;
    }};

}  // namespace tandrel
