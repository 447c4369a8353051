/*
 * Connects the project list to the Drive backups through two asynchronous functions, and
 * interprets what they bring back. projectBackupGatewayOf takes what it needs from the container
 * up front; list and restore then build a service inside a background task, and the outcome goes
 * to done.
 */
#include "app/project_restore.h"

#include "core/container.h"
#include "core/project_document.h"
#include "core/shell_providers.h"
#include "media/drive_backups.h"
#include "media/google_providers.h"
#include "render/export_service.h"

namespace tandrel {

ProjectBackupGateway projectBackupGatewayOf(Container& container) {
  // Known to be signed out: not connected. While that is still asked the
  // gateway is offered; a signed-out call then fails with the sign-in text.
  const auto signedIn = container.read(driveSignedInProvider);
  // Only a settled answer of false counts, as a value still being refreshed may change.
  if (signedIn.hasValue() && !signedIn.isRefreshing() && !signedIn.value()) return {};
  // Captured by value, so the background tasks do not touch the container.
  auto service = [auth = container.read(googleAuthProvider),
                  apiRoot = container.read(googleOAuthSettingsProvider).apiRoot,
                  projects = container.read(projectRepositoryProvider)] {
    return driveBackupService(*auth, apiRoot, projects);
  };
  ProjectBackupGateway gateway;
  gateway.list = [service](std::function<void(Result<std::vector<ProjectBackupEntry>>)> done) {
    runInBackground(
        [service] {
          std::vector<ProjectBackupEntry> entries;
          for (const auto& file : service()->listDriveBackups()) {
            std::optional<DateTime> modified;
            if (file.modifiedTime) {
              modified = DateTime{std::chrono::duration_cast<std::chrono::microseconds>(
                                      file.modifiedTime->time_since_epoch()),
                                  true};
            }
            entries.push_back({.id = file.id, .name = file.name, .modified = modified});
          }
          return entries;
        },
        std::move(done));
  };
  // workDir is read once here, so a gateway keeps the folder it was made with.
  gateway.restore = [service, workFolder = container.read(settingsProvider).workDir](
                        const std::string& id, bool force,
                        std::function<void(Result<std::string>)> done) {
    runInBackground(
        [service, workFolder, id, force] {
          return service()->restoreProjectFromDrive(id, workFolder, force).projectName();
        },
        std::move(done));
  };
  return gateway;
}

std::string backupTimeText(const std::optional<DateTime>& modified) {
  if (!modified) return {};
  DateTime local = *modified;
  // Only the flag changes: the instant stays, and toText then writes it in local time.
  local.isUtc = false;
  return local.toText().substr(0, 16);
}

bool isNewerThanBackup(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    // An exception_ptr reveals its type only by being rethrown and caught.
    std::rethrow_exception(error);
  } catch (const ProjectNewerThanBackupFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tandrel
