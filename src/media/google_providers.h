#pragma once

#include <memory>
#include <optional>

#include "core/async_value.h"
#include "core/provider.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "render/export_providers.h"

// The Google connection and Google Drive in the container.

namespace tandrel {

class DriveExportUploader;

// The application's OAuth client and Google's addresses (the build's);
// tests point them at 127.0.0.1.
extern const Provider<GoogleOAuthSettings> googleOAuthSettingsProvider;
// The one Google connection, for the application's run.
extern const Provider<std::shared_ptr<GoogleAuth>> googleAuthProvider;
// Who is signed in, as Drive's "about" tells; none when nothing is stored
// (without a request). Fails when Drive's answer does. Screens refresh it
// after signing in or out.
extern const FutureProvider<std::optional<GoogleDriveAccount>> googleDriveAccountProvider;
// The Drive client of the signed-in account, none while signed out;
// re-created whenever the account provider is.
extern const FutureProvider<std::shared_ptr<GoogleDriveClient>> googleDriveClientProvider;

// What exports use of the above (render/export_providers.h): the uploader
// over the Drive client, and whether an account is signed in.
extern const Provider<AsyncValue<std::shared_ptr<DriveExportUploader>>> driveExportUploaderProvider;
extern const Provider<AsyncValue<bool>> driveSignedInProvider;
// Points the export at them; the program sets driveExportSourcesProvider to
// this.
DriveExportSources googleDriveExportSources();

}  // namespace tandrel
