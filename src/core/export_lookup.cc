/*
 * Asks for at most one row with exactly this path text, bound as a parameter rather than spliced
 * into the SQL.
 */
#include "core/export_lookup.h"

#include "core/db/app_database.h"

namespace tandrel {

bool hasExportAt(AppDatabase& database, const std::string& localPath) {
  return database.run([&localPath](DbSession& s) {
    return !s.select("SELECT 1 FROM exports WHERE local_path = ? LIMIT 1", {localPath}).empty();
  });
}

}  // namespace tandrel
