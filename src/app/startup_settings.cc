#include "app/startup_settings.h"

#include "core/app_paths.h"
#include "core/app_settings.h"
#include "core/db/app_database.h"
#include "core/logging.h"
#include "core/settings_repository.h"

namespace tandrel {

std::map<std::string, std::string> openDatabaseAndLoadSettings(
    const AppPaths& paths, std::shared_ptr<AppDatabase>& database) {
  database = AppDatabase::open(paths.databaseFile());
  return SettingsRepository(database).loadAll().get();
}

bool closeToTrayNow(const std::shared_ptr<AppDatabase>& database,
                    const std::string& defaultWorkDir) {
  std::map<std::string, std::string> values;
  try {
    if (auto stored = SettingsRepository(database).getValue("close_to_tray").get()) {
      values.emplace("close_to_tray", *stored);
    }
  } catch (...) {
    logger("Desktop").warning("cannot read close_to_tray", std::current_exception());
  }
  return AppSettings::fromMap(values, defaultWorkDir).closeToTray;
}

}  // namespace tandrel
