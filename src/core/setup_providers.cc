/*
 * Builds the chain from the user's program paths to the probes and the FFmpeg service. The locator
 * is the root: the version, FFmpeg and service providers watch it, so changed overrides reach them
 * through a new locator. The delete retries stand apart and depend on nothing.
 */
#include "core/setup_providers.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/delete_retry.h"
#include "core/ffmpeg_service.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"

namespace tandrel {
const Provider<ToolLocator> toolLocatorProvider{
    "toolLocatorProvider", [](ProviderRef& ref) {
      auto binDir = ref.watch(appPathsProvider).dataDir() / "bin";
      // Watches only the overrides, so a change to another setting does not replace the locator
      // and start the probes again.
      auto overrides = ref.watch(
          settingsProvider, [](const AppSettings& settings) { return settings.binaryOverrides; });
      return ToolLocator::create(binDir.string(), std::move(overrides));
    }};

const ProviderFamily<Tool, FutureProvider<std::optional<std::string>>> toolVersionProvider{
    "toolVersionProvider", [](ProviderRef& ref, Tool tool) {
      // The watch runs in the capture, while the provider is being built; the returned function
      // carries its own locator and never touches ref on the worker.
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

const Provider<std::shared_ptr<const FfmpegService>> ffmpegServiceProvider{
    "ffmpegServiceProvider", [](ProviderRef& ref) {
      return std::make_shared<const FfmpegService>(ref.watch(toolLocatorProvider));
    }};

const Provider<std::shared_ptr<DeleteRetries>> deleteRetriesProvider{
    "deleteRetriesProvider", [](ProviderRef&) { return DeleteRetries::create(); }};

}  // namespace tandrel
