/*
 * Builds a new ExportService on each call, so one made before a sign-in or sign-out keeps the
 * Drive it started with.
 */
#include "media/drive_backups.h"

#include "core/project_repository.h"
#include "media/drive_export_uploader.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "render/export_service.h"

namespace tandrel {

std::shared_ptr<ExportService> driveBackupService(
    GoogleAuth& auth, const std::string& apiRoot,
    std::shared_ptr<const ProjectRepository> projects) {
  ExportServiceSetup setup;
  setup.projects = std::move(projects);
  // The Drive is set only when a client was loaded; the projects are set either way.
  if (auto client = auth.loadClient()) {
    setup.drive = std::make_shared<GoogleDriveExportUploader>(
        std::make_shared<GoogleDriveClient>(std::move(client), apiRoot));
  }
  return std::make_shared<ExportService>(std::move(setup));
}

}  // namespace tandrel
