#include "core/db/migrations.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <mutex>

#include "core/db/schema.h"
#include "core/db/sqlite_connection.h"
#include "core/logging.h"

namespace tandrel {
namespace {

constexpr int kBusyTimeoutMs = 5000;

int storedVersion(SqliteConnection& c) {
  const auto rows = c.query("PRAGMA user_version;");
  if (rows.empty()) return 0;
  const auto* v = std::get_if<int64_t>(&rows.front().entries().front().second);
  return v ? int(*v) : 0;
}

void addColumn(SqliteConnection& c, const TableDescriptor& table, std::string_view column) {
  c.execute(table.addColumnSql(*table.column(column)));
}

// Each step tests the starting version, so an older file passes through the later steps as well:
// from = 3 adds only kind and manual_crop, from = 2 adds face_pan too.
void upgradeSchema(SqliteConnection& c, int from) {
  if (from < 2) {
    for (const char* column : {"composition", "post_title", "post_caption", "hashtags"}) {
      addColumn(c, reelsTable(), column);
    }
    for (const auto* table : {&templatesTable(), &audioLibraryTable(), &generationsTable(),
                              &exportsTable(), &schedulesTable()}) {
      c.execute(table->createTableSql());
    }
  }
  if (from < 3) addColumn(c, reelsTable(), "face_pan");
  if (from < 4) addColumn(c, reelsTable(), "kind");
  // A segment placed by hand keeps its own frame after a reopen.
  if (from < 5) addColumn(c, reelSegmentsTable(), "manual_crop");
}

}  // namespace

void setSqliteTempDirectoryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env && *env ? env : "/tmp";
    // SQLite expects this pointer to come from its own allocator, as it may free it.
    sqlite3_temp_directory = sqlite3_mprintf("%s", dir.c_str());
  });
}

void prepareSchema(SqliteConnection& c) {
  sqlite3_busy_timeout(c.handle(), kBusyTimeoutMs);
  const int version = storedVersion(c);
  if (version < kSchemaVersion) {
    c.execute("BEGIN IMMEDIATE;");
    try {
      if (version == 0) {
        for (const auto* table : allTables()) c.execute(table->createTableSql());
      } else {
        upgradeSchema(c, version);
      }
      c.execute(fmt::format("PRAGMA user_version = {};", kSchemaVersion));
      c.execute("COMMIT;");
    } catch (...) {
      try {
        c.execute("ROLLBACK;");
      } catch (const SqliteError&) {
        // SQLite already ended the transaction itself.
      }
      throw;
    }
    logger("Database")
        .info(fmt::format("schema {} version {}", version == 0 ? "created at" : "upgraded to",
                          kSchemaVersion));
  }
  // Write-ahead log: a commit appends without waiting for the disk, and a
  // second process reading the file does not block our writes.
  c.query("PRAGMA journal_mode = WAL;");
  c.execute("PRAGMA synchronous = NORMAL;");
  // Applies to this connection only and has no effect inside a transaction, so it is set on each
  // open, after COMMIT.
  c.execute("PRAGMA foreign_keys = ON");
}

}  // namespace tandrel
