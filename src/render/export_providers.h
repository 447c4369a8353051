#pragma once

#include <memory>

#include "core/async_value.h"
#include "core/provider.h"

// The export's entries of the container: the export service and what it
// needs of Google Drive and of the desktop.

namespace tandrel {

class DriveExportUploader;
class ExportService;

// Google Drive as the export sees it. Sign-in and the Drive client live in a
// later folder (media/google_providers.h); the program points these at
// them. Without them an export has no Drive: uploads fail with the sign-in
// text and the dialog's Drive row is disabled.
struct DriveExportSources {
  // The uploader of the signed-in account; none while signed out.
  const Provider<AsyncValue<std::shared_ptr<DriveExportUploader>>>* uploader = nullptr;
  // Whether a Google account is signed in; loading while that is asked.
  const Provider<AsyncValue<bool>>* signedIn = nullptr;
};
extern const Provider<DriveExportSources> driveExportSourcesProvider;

// Re-created when the repositories, the render or FFmpeg service, the
// notifications or the Drive uploader change.
extern const FutureProvider<std::shared_ptr<ExportService>> exportServiceProvider;

}  // namespace tandrel
