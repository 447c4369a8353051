#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/provider.h"

// The export's entries of the container: the export service and what it
// needs of Google Drive and of the desktop.

namespace tandrel {

class DriveExportUploader;
class ExportService;

// The Drive client of the signed-in Google account; none while no account is
// signed in. Google sign-in is not part of the program yet: always none.
extern const FutureProvider<std::shared_ptr<DriveExportUploader>> googleDriveClientProvider;
// The signed-in Google account's address; none while signed out (always, for
// now).
extern const Provider<std::optional<std::string>> googleDriveAccountProvider;
// Re-created when the repositories, the render or FFmpeg service, the
// notifications or the Drive client change.
extern const FutureProvider<std::shared_ptr<ExportService>> exportServiceProvider;

}  // namespace tandrel
