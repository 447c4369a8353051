/*
 * Runs the schema code against real SQLite files in temporary folders. The tests compare generated
 * DDL text, then check what the first AppDatabase::run does to a new file, an older file, a file
 * whose upgrade fails and a file with a higher version. Old files are prepared with a bare
 * SqliteConnection and the script from olderSchema, which stamps user_version. AppDatabase then
 * opens the same path, and its first run creates or upgrades the tables before the callback sees a
 * session.
 */
#include "core/db/app_database.h"

#include <gtest/gtest.h>

#include "core/db/schema.h"
#include "core/db/sqlite_connection.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

using testing::TestDatabase;

// std::get does no conversion: a column that holds NULL, text or a real throws
// std::bad_variant_access, so a wrong storage type fails the test instead of reading as 0.
int64_t intOf(const RowData& row, const char* column) { return std::get<int64_t>(row[column]); }

// Ordering by rowid gives the order in which the tables were created, so comparing the whole list
// also pins creation order, not just the set of names.
std::vector<std::string> tableNames(DbSession& s) {
  std::vector<std::string> names;
  for (const auto& row :
       s.select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;")) {
    names.push_back(std::get<std::string>(row["name"]));
  }
  return names;
}

std::vector<std::string> columnNames(DbSession& s, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row : s.select("SELECT name FROM pragma_table_info(?);", {table})) {
    names.push_back(std::get<std::string>(row["name"]));
  }
  return names;
}

TEST(AppDatabaseSchema, DdlOfTablesWithDefaultsConstraintsAndCascades) {
  EXPECT_EQ(projectsTable().createTableSql(),
            "CREATE TABLE IF NOT EXISTS \"projects\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT "
            "NULL, \"root_path\" TEXT NOT NULL, \"storage_target\" TEXT NOT NULL DEFAULT 'local', "
            "\"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY "
            "(\"id\"));");
  EXPECT_EQ(reelSegmentsTable().createTableSql(),
            "CREATE TABLE IF NOT EXISTS \"reel_segments\" (\"id\" TEXT NOT NULL, \"reel_id\" TEXT "
            "NOT NULL REFERENCES reels (id) ON DELETE CASCADE, \"asset_id\" TEXT NOT NULL "
            "REFERENCES media_assets (id) ON DELETE CASCADE, \"type\" TEXT NOT NULL, \"position\" "
            "INTEGER NOT NULL, \"start_ms\" INTEGER NOT NULL, \"end_ms\" INTEGER NOT NULL, "
            "\"label\" TEXT NOT NULL DEFAULT '', \"crop_x\" REAL NOT NULL DEFAULT 0.5, \"crop_y\" "
            "REAL NOT NULL DEFAULT 0.5, \"manual_crop\" INTEGER NOT NULL DEFAULT 0 CHECK "
            "(\"manual_crop\" IN (0, 1)), PRIMARY KEY (\"id\"));");
  // SQLite accepts a NOT NULL column in ADD COLUMN only with a non-null default. Existing rows
  // then read that default, here 0, which also satisfies the CHECK.
  EXPECT_EQ(reelsTable().addColumnSql(*reelsTable().column("face_pan")),
            "ALTER TABLE \"reels\" ADD COLUMN \"face_pan\" INTEGER NOT NULL DEFAULT 0 CHECK "
            "(\"face_pan\" IN (0, 1));");
  // A generation may have no project. A NULL reference satisfies the foreign key, and such a row
  // is not reached by the cascade when a project is deleted.
  EXPECT_EQ(generationsTable().column("project_id")->definition(),
            "\"project_id\" TEXT NULL REFERENCES projects (id) ON DELETE CASCADE");
  EXPECT_EQ(generationsTable().column("cost_usd")->definition(),
            "\"cost_usd\" REAL NOT NULL DEFAULT 0.0");
}

TEST(AppDatabaseSchema, OpeningDoesNotTouchTheFileUntilTheFirstStatement) {
  TestDatabase t;
  EXPECT_FALSE(std::filesystem::exists(t.db->databasePath()));
  // The callback runs no SQL, so the file must come from run itself opening the database.
  t.db->run([](DbSession&) {});
  EXPECT_TRUE(std::filesystem::exists(t.db->databasePath()));
}

TEST(AppDatabaseSchema, NewFileHasElevenTablesForeignKeysAndVersion5) {
  TestDatabase t;
  t.db->run([](DbSession& s) {
    // Creation order matters for reading this list: projects comes before the tables that
    // reference it, and reels and media_assets before reel_segments.
    EXPECT_EQ(tableNames(s),
              (std::vector<std::string>{"settings", "projects", "media_assets", "transcripts",
                                        "reels", "reel_segments", "templates", "audio_library",
                                        "generations", "exports", "schedules"}));
    EXPECT_EQ(intOf(s.select("PRAGMA user_version;").front(), "user_version"), 5);
    // foreign_keys and busy_timeout belong to a connection and are not stored in the file, so they
    // have to be read through the database's own session. A second connection would report its own
    // values.
    EXPECT_EQ(intOf(s.select("PRAGMA foreign_keys;").front(), "foreign_keys"), 1);
    EXPECT_EQ(intOf(s.select("PRAGMA busy_timeout;").front(), "timeout"), 5000);
    EXPECT_EQ(std::get<std::string>(s.select("PRAGMA journal_mode;").front()["journal_mode"]),
              "wal");
  });
}

// SQL of the older schema versions, as those releases wrote them.
const char* kVersion1 = R"sql(
CREATE TABLE "settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key"));
CREATE TABLE "projects" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "root_path" TEXT NOT NULL,
  "storage_target" TEXT NOT NULL DEFAULT 'local', "created_at" INTEGER NOT NULL,
  "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "media_assets" ("id" TEXT NOT NULL, "project_id" TEXT NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  "source_type" TEXT NOT NULL, "source_ref" TEXT NOT NULL, "title" TEXT NOT NULL, "local_path" TEXT NOT NULL,
  "linked" INTEGER NOT NULL DEFAULT 0 CHECK ("linked" IN (0, 1)), "duration_ms" INTEGER NOT NULL DEFAULT 0,
  "width" INTEGER NULL, "height" INTEGER NULL, "fps" REAL NULL, "video_codec" TEXT NULL, "audio_codec" TEXT NULL,
  "has_audio" INTEGER NOT NULL DEFAULT 1 CHECK ("has_audio" IN (0, 1)), "size_bytes" INTEGER NOT NULL DEFAULT 0,
  "thumbnail_path" TEXT NULL, "waveform_path" TEXT NULL, "strip_path" TEXT NULL, "proxy_path" TEXT NULL,
  "subtitle_path" TEXT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "transcripts" ("asset_id" TEXT NOT NULL REFERENCES media_assets (id) ON DELETE CASCADE,
  "source" TEXT NOT NULL, "language" TEXT NULL, "data" TEXT NOT NULL, "updated_at" INTEGER NOT NULL,
  PRIMARY KEY ("asset_id"));
CREATE TABLE "reels" ("id" TEXT NOT NULL, "project_id" TEXT NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  "title" TEXT NOT NULL, "aspect_ratio" TEXT NOT NULL, "reframe" TEXT NOT NULL,
  "status" TEXT NOT NULL DEFAULT 'draft', "last_render_path" TEXT NULL, "created_at" INTEGER NOT NULL,
  "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "reel_segments" ("id" TEXT NOT NULL, "reel_id" TEXT NOT NULL REFERENCES reels (id) ON DELETE CASCADE,
  "asset_id" TEXT NOT NULL REFERENCES media_assets (id) ON DELETE CASCADE, "type" TEXT NOT NULL,
  "position" INTEGER NOT NULL, "start_ms" INTEGER NOT NULL, "end_ms" INTEGER NOT NULL,
  "label" TEXT NOT NULL DEFAULT '', "crop_x" REAL NOT NULL DEFAULT 0.5, "crop_y" REAL NOT NULL DEFAULT 0.5,
  PRIMARY KEY ("id"));
INSERT INTO projects VALUES ('p1', 'Old', '/old', 'local', 1600000000, 1600000000);
INSERT INTO media_assets (id, project_id, source_type, source_ref, title, local_path, created_at)
  VALUES ('a1', 'p1', 'local', '/a.mp4', 'A', '/a.mp4', 1600000000);
INSERT INTO reels (id, project_id, title, aspect_ratio, reframe, created_at, updated_at)
  VALUES ('r1', 'p1', 'Old reel', 'portrait9x16', 'center', 1600000000, 1600000000);
INSERT INTO reel_segments (id, reel_id, asset_id, type, position, start_ms, end_ms)
  VALUES ('s1', 'r1', 'a1', 'hook', 0, 0, 4000);
PRAGMA user_version = 1;
)sql";

// Builds a script cumulatively: every file starts as version 1 and each later block is added on
// top. For version 3 that means the base tables, the version-2 columns and tables, then face_pan,
// but no kind column. The blocks also change the one reel row, so a test can tell kept data from
// freshly added defaults.
std::string olderSchema(int version) {
  std::string sql = kVersion1;
  if (version >= 2) {
    sql +=
        "ALTER TABLE reels ADD COLUMN composition TEXT NULL; ALTER TABLE reels ADD COLUMN "
        "post_title TEXT NULL; ALTER TABLE reels ADD COLUMN post_caption TEXT NULL; ALTER TABLE "
        "reels ADD COLUMN hashtags TEXT NULL;";
    // These five tables take their DDL from the current schema, unlike the fixed text of version
    // 1. A change to one of their definitions therefore changes the files built here for versions
    // 2 to 4 as well.
    for (const auto* t : {&templatesTable(), &audioLibraryTable(), &generationsTable(),
                          &exportsTable(), &schedulesTable()}) {
      sql += t->createTableSql();
    }
    // A non-null marker: if an upgrade lost this column's data, the value would read as NULL
    // again.
    sql += "UPDATE reels SET composition = '{\"v\":3}';";
  }
  if (version >= 3) {
    sql +=
        "ALTER TABLE reels ADD COLUMN face_pan INTEGER NOT NULL DEFAULT 0 CHECK (face_pan IN "
        "(0, 1)); UPDATE reels SET face_pan = 1;";
  }
  if (version >= 4) sql += "ALTER TABLE reels ADD COLUMN kind TEXT NOT NULL DEFAULT 'reel';";
  // The base script already set user_version to 1. This later statement overrides it, so it has to
  // come last.
  return sql + "PRAGMA user_version = " + std::to_string(version) + ";";
}

TEST(AppDatabaseSchema, OlderVersionsUpgradeWithRowsIntact) {
  const std::vector<std::string> added1 = {"composition", "post_title", "post_caption",
                                           "hashtags",    "face_pan",   "kind"};
  for (int version : {1, 2, 3, 4}) {
    SCOPED_TRACE(version);
    testing::TempDir dir;
    // The connection is a temporary that ends with this statement, before AppDatabase opens the
    // same file.
    SqliteConnection(dir / "tandrel.sqlite").executeScript(olderSchema(version));
    auto db = AppDatabase::open(dir / "tandrel.sqlite");
    db->run([&](DbSession& s) {
      EXPECT_EQ(intOf(s.select("PRAGMA user_version;").front(), "user_version"), 5);
      EXPECT_EQ(tableNames(s).size(), 11u);
      auto columns = columnNames(s, "reels");
      // The version-1 reels table has nine columns, and ADD COLUMN appends. The last six must
      // therefore be the added ones in the same order, whether the upgrade added all six (from 1),
      // two (from 2), one (from 3) or none (from 4).
      const std::vector<std::string> tail(columns.end() - 6, columns.end());
      EXPECT_EQ(tail, (std::vector<std::string>(added1.begin(), added1.end())));
      const auto reels = s.selectRows<ReelRow>();
      ASSERT_EQ(reels.size(), 1u);
      EXPECT_EQ(reels[0].kind, "reel");
      // The script sets face_pan to 1 from version 3 on. Files of versions 1 and 2 get the column
      // during the upgrade and so read the default 0.
      EXPECT_EQ(reels[0].facePan, version >= 3);
      EXPECT_EQ(reels[0].composition.has_value(), version >= 2);
      // None of the older scripts has manual_crop, so for each starting version the upgrade must
      // have added it.
      EXPECT_EQ(columnNames(s, "reel_segments").back(), "manual_crop");
      const auto segments = s.selectRows<ReelSegmentRow>();
      ASSERT_EQ(segments.size(), 1u);
      EXPECT_FALSE(segments[0].manualCrop);
      EXPECT_EQ(s.selectRows<MediaAsset>().size(), 1u);
      // Foreign keys are on after an upgrade as well.
      s.deleteWhere(projectsTable(), "\"id\" = ?", {std::string("p1")});
      // The segment is two levels below the project: deleting p1 removes its reel and its asset,
      // and those deletions remove the segment. With foreign keys off the row would remain.
      EXPECT_TRUE(s.selectRows<ReelSegmentRow>().empty());
    });
  }
}

TEST(AppDatabaseSchema, FailedUpgradeLeavesTheFileUnchangedAndFailsTheStatement) {
  testing::TempDir dir;
  // A version-1 file that already has face_pan: adding it again fails after
  // the version-2 steps ran.
  SqliteConnection(dir / "tandrel.sqlite")
      .executeScript(std::string(kVersion1) +
                     "ALTER TABLE reels ADD COLUMN face_pan INTEGER NOT NULL DEFAULT 0;");
  {
    // The inner scope destroys the database before the check connection opens, so the checks see
    // what was left in the file.
    auto db = AppDatabase::open(dir / "tandrel.sqlite");
    EXPECT_THROW(db->run([](DbSession&) {}), SqliteError);
  }
  SqliteConnection check(dir / "tandrel.sqlite");
  EXPECT_EQ(intOf(check.query("PRAGMA user_version;").front(), "user_version"), 1);
  // WAL mode is recorded in the file itself. Still reading "delete" shows that the failed upgrade
  // did not switch the journal mode either.
  EXPECT_EQ(std::get<std::string>(check.query("PRAGMA journal_mode;").front()["journal_mode"]),
            "delete");
  // The templates table and the composition column belong to the steps that ran before the
  // failure. Their absence shows that those steps were rolled back, not just that the version
  // number stayed.
  EXPECT_EQ(check.query("SELECT name FROM sqlite_master WHERE name = 'templates';").size(), 0u);
  EXPECT_EQ(
      check.query("SELECT name FROM pragma_table_info('reels') WHERE name = 'composition';").size(),
      0u);
}

TEST(AppDatabaseSchema, NewerVersionOpensUnchanged) {
  testing::TempDir dir;
  // The file holds a version number and no tables. An empty table list afterwards shows that
  // neither creation nor upgrade statements ran for a version above 5.
  SqliteConnection(dir / "tandrel.sqlite").executeScript("PRAGMA user_version = 6;");
  auto db = AppDatabase::open(dir / "tandrel.sqlite");
  db->run([](DbSession& s) {
    EXPECT_EQ(intOf(s.select("PRAGMA user_version;").front(), "user_version"), 6);
    EXPECT_TRUE(tableNames(s).empty());
  });
}

}  // namespace
}  // namespace tandrel
