#include "app/project_restore.h"

#include "core/project_document.h"

namespace tandrel {

// Seam: the Drive project backups plug in here; until they exist there is
// no Google connection to list them from.
ProjectBackupGateway projectBackupGatewayOf(Container& /*container*/) { return {}; }

std::string backupTimeText(const std::optional<DateTime>& modified) {
  if (!modified) return {};
  DateTime local = *modified;
  local.isUtc = false;
  return local.toText().substr(0, 16);
}

bool isNewerThanBackup(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const ProjectNewerThanBackupFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tandrel
