#pragma once

#include <memory>
#include <string>

namespace tandrel {

class ExportService;
class GoogleAuth;
class ProjectRepository;

// An export service for the project backups over the Google connection as
// it is at the call: its Drive is the signed-in account's, none when signed
// out (so its backup and restore refuse with the sign-in text). Asks the
// keyring when nothing is loaded: call it from a worker.
std::shared_ptr<ExportService> driveBackupService(
    GoogleAuth& auth, const std::string& apiRoot,
    std::shared_ptr<const ProjectRepository> projects);

}  // namespace tandrel
