/*
 * Gathers the export service's collaborators from other providers and hands back a function that
 * creates the service from them. Watched entries cause a new service when they change.
 */
#include "render/export_providers.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/desktop_notifications.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "render/export_service.h"
#include "render/render_providers.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

const Provider<DriveExportSources> driveExportSourcesProvider{
    "driveExportSourcesProvider", [](ProviderRef&) { return DriveExportSources{}; }};

const FutureProvider<std::shared_ptr<ExportService>> exportServiceProvider{
    "exportServiceProvider", [](ProviderRef& ref) {
      ExportServiceSetup setup;
      setup.projects = ref.watch(projectRepositoryProvider);
      setup.reels = ref.watch(reelRepositoryProvider);
      setup.transcripts = ref.watch(transcriptRepositoryProvider);
      setup.exports = ref.watch(exportRepositoryProvider);
      setup.render = ref.watch(renderServiceProvider);
      setup.ffmpeg = ref.watch(ffmpegServiceProvider);
      // Read rather than watched, so a change of the queue's provider does not by itself re-create
      // the service.
      setup.jobQueue = ref.read(jobQueueProvider);
      setup.notifications = ref.watch(desktopNotificationsProvider);
      // Re-created once the uploader has answered; until then the service
      // has none, which counts as signed out.
      if (const auto* uploader = ref.watch(driveExportSourcesProvider).uploader) {
        const auto drive = ref.watch(*uploader);
        // During a refresh the value may still be the previous one, so it is left out until the
        // new answer arrives.
        if (drive.hasValue() && !drive.isRefreshing()) setup.drive = drive.value();
      }
      // The setup is moved into the closure, so every dependency has to be collected before this
      // point.
      return std::function<std::shared_ptr<ExportService>()>(
          [setup = std::move(setup)] { return std::make_shared<ExportService>(setup); });
    }};

}  // namespace tandrel
