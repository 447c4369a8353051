/*
 * Checks what writes do to stored rows: which values are refused, what defaults and partial
 * updates leave behind, and how deletes and failed transactions end. Records carry a whole row,
 * while companions carry just the columns that were set, and much of the file turns on that
 * difference. The first test calls the integrity check directly; the others work inside run() on a
 * database of their own and read the rows back through the same session.
 */
#include <gtest/gtest.h>

#include "core/db/app_database.h"
#include "core/db/schema.h"
#include "core/db/sqlite_connection.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;
using testing::sampleSegment;
using testing::TestDatabase;

const std::vector<SqlValue> kP1 = {std::string("p1")};

TEST(DbWrites, IntegrityCheckTable) {
  struct Case {
    const char* name;
    ColumnMap values;
    bool inserting;
    std::vector<std::string> failures;
  };
  const std::string nullLine =
      "This column is not nullable and doesn't have a default value. Null fields thus can't be "
      "inserted.";
  // A missing column is fine in an update, which leaves it alone, but not in an insert when the
  // column is required. A null for a required column fails in the update too. The messages use
  // field names such as projectId, and their order is part of the check.
  const std::vector<Case> cases = {
      {"update of one column", {{"title", std::string("x")}}, false, {}},
      {"update to null", {{"title", SqlValue{}}}, false, {"title: " + nullLine}},
      {"nullable column to null", {{"composition", SqlValue{}}}, false, {}},
      {"insert lacking required columns",
       {{"id", std::string("r")}, {"title", std::string("t")}},
       true,
       {"projectId: This value was required, but isn't present",
        "aspectRatio: This value was required, but isn't present",
        "reframe: This value was required, but isn't present",
        "createdAt: This value was required, but isn't present",
        "updatedAt: This value was required, but isn't present"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reelsTable().checkIntegrity(c.values, c.inserting), c.failures);
  }
}

TEST(DbWrites, RefusedInsertNamesTheValuesAndWritesNothing) {
  TestDatabase t;
  ProjectsCompanion values;
  values.set(&Project::id, std::string("p1"))
      .set(&Project::rootPath, std::string("/x"))
      .set(&Project::createdAt, DateTime::fromSeconds(1))
      .set(&Project::updatedAt, DateTime::fromSeconds(1));
  // Written out with try and catch, not EXPECT_THROW, because the message itself is compared. FAIL
  // covers the case where nothing is thrown.
  try {
    t.db->run([&](DbSession& s) { s.insert(values); });
    FAIL() << "insert without name passed";
  } catch (const IntegrityFailure& e) {
    EXPECT_EQ(std::string(e.what()),
              "Sorry, " + values.toText() +
                  " cannot be used for that because: \n• name: This value was required, but "
                  "isn't present\n");
  }
  // The same companion is completed and used again, so the missing name was the only obstacle.
  values.set(&Project::name, std::string("N"));
  t.db->run([&](DbSession& s) {
    EXPECT_TRUE(s.selectRows<Project>().empty());
    s.insert(values);
    // The storage target was never set, so "local" comes from the column's default.
    EXPECT_EQ(s.selectRows<Project>().front().storageTarget, "local");
  });
}

TEST(DbWrites, StoredValuesDefaultsAndPartialUpdates) {
  TestDatabase t;
  t.db->run([](DbSession& s) {
    Project p = sampleProject("p1");
    // Times are stored in whole seconds: 1,700,000,000,750 ms comes back as 1,700,000,000 s. The
    // 750 ms are lost, so the row read back differs from the one inserted.
    p.createdAt = DateTime::fromMillis(1'700'000'000'750);
    s.insert(p);
    const Project back = s.selectRows<Project>().front();
    EXPECT_EQ(back.createdAt, DateTime::fromSeconds(1'700'000'000));
    EXPECT_NE(back, p);

    ReelRow reel = sampleReel("r1", "p1");
    reel.composition = "{\"v\":3}";
    reel.lastRenderPath = "/out.mp4";
    s.insert(reel);
    // An upsert of a record without composition keeps the stored one.
    ReelRow changed = sampleReel("r1", "p1");
    changed.title = "New";
    s.upsert(changed);
    auto stored = s.selectRows<ReelRow>().front();
    EXPECT_EQ(stored.title, "New");
    EXPECT_EQ(stored.composition, "{\"v\":3}");

    ReelsCompanion onlyStatus;
    onlyStatus.set(&ReelRow::status, std::string("rendered"));
    EXPECT_EQ(s.update(onlyStatus, "\"id\" = ?", {std::string("r1")}), 1);
    // The row exists, but a companion with no columns set has nothing to write, so the count is 0.
    EXPECT_EQ(s.update(ReelsCompanion(), "\"id\" = ?", {std::string("r1")}), 0);
    stored = s.selectRows<ReelRow>().front();
    EXPECT_EQ(stored.status, "rendered");
    EXPECT_EQ(stored.title, "New");

    s.insert(ExportRow{"e1", "r1", "tiktok", "/e.mp4", std::nullopt, std::nullopt, "rendered",
                       DateTime::fromSeconds(1)});
    ExportsCompanion uploaded;
    uploaded.set(&ExportRow::status, std::string("uploaded"));
    s.update(uploaded, "\"id\" = ?", {std::string("e1")});
    EXPECT_EQ(s.selectRows<ExportRow>().front().localPath, "/e.mp4");
    // Setting an empty optional is not the same as leaving the field unset: it writes null and
    // clears the path that the previous update kept.
    uploaded.set(&ExportRow::localPath, std::optional<std::string>());
    s.update(uploaded, "\"id\" = ?", {std::string("e1")});
    EXPECT_FALSE(s.selectRows<ExportRow>().front().localPath.has_value());

    s.upsert(settingsInsert("locale", "en"));
    // The second upsert meets the same key and replaces the value, which leaves one row and not
    // two.
    s.upsert(settingsInsert("locale", "fr"));
    EXPECT_EQ(s.selectRows<SettingRow>(), (std::vector<SettingRow>{{"locale", "fr"}}));
  });
}

TEST(DbWrites, BooleanColumnsAdmitOnlyZeroAndOne) {
  TestDatabase t;
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(sampleReel("r1", "p1"));
    // A raw statement reaches the database without the column checks made for records, so the
    // refusal comes from the table itself. A row has to exist first, since an update that matches
    // none would have nothing to refuse.
    EXPECT_THROW(s.customStatement("UPDATE reels SET face_pan = 2;"), SqliteError);
    s.customStatement("UPDATE reels SET face_pan = 1;");
  });
}

TEST(DbWrites, DeletesCascadeAlongForeignKeys) {
  TestDatabase t;
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(sampleProject("p2"));
    s.insert(sampleAsset("a1", "p1"));
    s.insert(sampleAsset("a2", "p1"));
    s.insert(TranscriptRow{"a1", "whisper", "en", "{}", DateTime::fromSeconds(1)});
    s.insert(sampleReel("r1", "p1"));
    s.insert(sampleReel("r2", "p1"));
    s.insert(sampleSegment("s1", "r1", "a1", 0, 0, 10));
    s.insert(sampleSegment("s2", "r1", "a2", 1, 0, 10));
    // The asset "a1" is used in both reels, through s1 and s3, while s2 rests on "a2".
    s.insert(sampleSegment("s3", "r2", "a1", 0, 0, 10));
    s.insert(testing::sampleGeneration("g1", std::nullopt, 1));
    s.insert(testing::sampleGeneration("g2", "p1", 1));

    // An asset used by two reels: its segments and transcript go, the reels stay.
    s.deleteWhere(mediaAssetsTable(), "\"id\" = ?", {std::string("a1")});
    EXPECT_EQ(s.selectRows<ReelRow>().size(), 2u);
    const auto segments = s.selectRows<ReelSegmentRow>();
    // Stops here if the count is wrong, since indexing an empty vector would be undefined.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].id, "s2");
    EXPECT_TRUE(s.selectRows<TranscriptRow>().empty());

    // This takes the remaining asset, both reels, segment s2 and generation "g2", which names the
    // project.
    s.deleteWhere(projectsTable(), "\"id\" = ?", kP1);
    EXPECT_TRUE(s.selectRows<MediaAsset>().empty());
    EXPECT_TRUE(s.selectRows<ReelRow>().empty());
    EXPECT_TRUE(s.selectRows<ReelSegmentRow>().empty());
    const auto generations = s.selectRows<GenerationRow>();
    ASSERT_EQ(generations.size(), 1u);
    EXPECT_EQ(generations[0].id, "g1");  // no project, never cascaded
  });
}

TEST(DbWrites, FailedTransactionLeavesTablesAsTheyWere) {
  TestDatabase t;
  t.db->run([](DbSession& s) { s.insert(sampleProject("p1")); });
  EXPECT_ANY_THROW(t.db->run([](DbSession& s) {
    s.transaction([&] {
      // This insert succeeds on its own. It is undone only because the next one repeats an
      // existing key and the exception leaves the transaction.
      s.insert(sampleProject("p2"));
      s.insert(sampleProject("p1"));  // duplicate key
    });
  }));
  // One row means that just the "p1" inserted beforehand is left; without the rollback there would
  // be two.
  EXPECT_EQ(t.db->run([](DbSession& s) { return s.selectRows<Project>().size(); }), 1u);
}

}  // namespace
}  // namespace tandrel
