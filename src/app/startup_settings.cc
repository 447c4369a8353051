#include "app/startup_settings.h"

#include "core/app_paths.h"
#include "core/db/app_database.h"
#include "core/settings_repository.h"

namespace tandrel {

std::map<std::string, std::string> openDatabaseAndLoadSettings(
    const AppPaths& paths, std::shared_ptr<AppDatabase>& database) {
  database = AppDatabase::open(paths.databaseFile());
  return SettingsRepository(database).loadAll().get();
}

}  // namespace tandrel
