#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/date_time.h"
#include "core/main_loop.h"

namespace tandrel {

class Container;

// One project backup found on Google Drive.
struct ProjectBackupEntry {
  // Empty when Drive gave none.
  std::string id;
  std::string name;
  std::optional<DateTime> modified;
  bool operator==(const ProjectBackupEntry&) const = default;
};

// What the project list needs of the Drive backups. Both functions answer
// once, on the main loop. Empty functions: not signed in to Google.
struct ProjectBackupGateway {
  // The backups, in Drive's order.
  std::function<void(std::function<void(Result<std::vector<ProjectBackupEntry>>)>)> list;
  // Restores the backup with the id (force: also over a newer local
  // project) and answers the restored project's name.
  std::function<void(const std::string& id, bool force, std::function<void(Result<std::string>)>)>
      restore;
  bool connected() const { return list && restore; }
};

// The Drive backups of the container's Google connection; not connected
// while there is none.
ProjectBackupGateway projectBackupGatewayOf(Container& container);

// The subtitle of a backup in the restore choice: its time in local time as
// "YYYY-MM-DD HH:MM", empty without a time.
std::string backupTimeText(const std::optional<DateTime>& modified);

// Whether the restore refused because the local project is newer than the
// backup (the user may confirm a forced restore).
bool isNewerThanBackup(const std::exception_ptr& error);

}  // namespace tandrel
