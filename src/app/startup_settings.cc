/*
 * Holds the two start-up steps that need the database: loading the settings, then starting the
 * working file journal with the same connection.
 */
#include "app/startup_settings.h"

#include <filesystem>

#include "core/app_paths.h"
#include "core/db/app_database.h"
#include "core/export_lookup.h"
#include "core/main_loop.h"
#include "core/settings_repository.h"
#include "core/working_file_journal.h"

namespace tandrel {

std::map<std::string, std::string> openDatabaseAndLoadSettings(
    const AppPaths& paths, std::shared_ptr<AppDatabase>& database) {
  database = AppDatabase::open(paths.databaseFile());
  // Blocks until the settings are read. `database` is already set by then, even if the read
  // throws.
  return SettingsRepository(database).loadAll().get();
}

void startWorkingFileJournal(const AppPaths& paths, const std::shared_ptr<AppDatabase>& database) {
  const auto journal = paths.dataDir() / "working";
  WorkingFileJournal::open(journal);
  // The job holds its own reference, keeping the database open until the clean-up ends.
  runOnWorker([journal, database] {
    (void)WorkingFileJournal::cleanUpEarlierRuns(journal, [&](const std::filesystem::path& owner) {
      return hasExportAt(*database, owner.string());
    });
  });
}

}  // namespace tandrel
