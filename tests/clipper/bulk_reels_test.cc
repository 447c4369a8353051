/*
 * Checks bulk reel creation from typed rows to stored reels. Validation turns the rows into a plan
 * of entries plus errors by row, the dialog model holds the rows between edits and validates them
 * on demand, and createBulkReels writes a plan to the database. The storing tests each build a
 * Store with its own test database and read the reels back from it.
 */
#include "clipper/bulk_reels.h"

#include <gtest/gtest.h>

#include "../core/db_test_support.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel_records.h"

namespace tandrel {
namespace {

std::string reelName(int n) { return "Reel " + std::to_string(n); }

// Validates against sources of 60 s each, the first being the default. Titles count on from 4: an
// untitled row at index i is proposed as number 4 + i + 1.
BulkReelPlan validate(const std::vector<BulkReelInput>& rows,
                      const std::vector<std::string>& sources = {"A"}) {
  std::map<std::string, int64_t> durations;
  for (const auto& id : sources) durations[id] = 60'000;
  return validateBulkReelEntries(rows, reelName, sources.front(), durations, 4, sources);
}

TEST(BulkReels, ValidatesRowsTogether) {
  struct Case {
    std::string name;
    std::vector<BulkReelInput> rows;
    // Titles of the entries and errors by row.
    std::vector<std::string> titles;
    // Keyed by row index from 0, while line numbers inside the messages start at 1.
    std::map<int, std::vector<std::string>> errors;
    bool valid;
  };
  // The faulty range is on the second line but is clip 1, as the hook is not counted among the
  // clips. It ends at 61 s in a 60 s source.
  const std::string past =
      currentTexts().reelSegmentPastVideoEnd(currentTexts().reelClipLabel(1), "01:00");
  const std::vector<Case> cases{
      {"title without text", {{"Mine", ""}}, {}, {{0, {currentTexts().reelHasNoClips()}}}, false},
      {"text without title", {{"", "Hook 1 - 2\n3 - 5"}}, {"Reel 5"}, {}, true},
      {"skipped rows count in the number",
       {{"", ""}, {"  ", "\n"}, {"", "1 - 2"}},
       {"Reel 7"},
       {},
       true},
      {"all empty", {{"", ""}, {"", ""}}, {}, {}, false},
      {"past the source's end", {{"A", "Hook 1 - 2\n59 - 61"}}, {}, {{0, {past}}}, false},
      {"shorter than 300 ms",
       {{"A", "1 - 1.2"}},
       {},
       {{0, {currentTexts().reelSegmentTooShort(currentTexts().reelClipLabel(1))}}},
       false},
      {"no hook is accepted", {{"A", "1 - 2"}}, {"A"}, {}, true},
      {"line errors with their numbers",
       {{"A", "x\n\n1 - 1"}},
       {},
       {{0,
         {currentTexts().lineError(1, currentTexts().bulkLineFormatNotRecognized()),
          currentTexts().lineError(3, currentTexts().endMustBeAfterStart())}}},
       false},
      {"an unknown source fails its row only",
       {{"A", "@2 1 - 2"}, {"B", "1 - 2"}},
       {"B"},
       {{0, {currentTexts().bulkLineUnknownSource(1, 2, 1)}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BulkReelPlan plan = validate(c.rows);
    std::vector<std::string> titles;
    for (const auto& entry : plan.entries) titles.push_back(entry.title);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(plan.errors, c.errors);
    EXPECT_EQ(plan.isValid(), c.valid);
  }
}

TEST(BulkReels, EntriesUseTheDefaultAndNamedSources) {
  // "@2" counts sources from 1 and picks B; the unmarked line falls back to the default A.
  const BulkReelPlan plan = validate({{"", "Hook 1 - 2\n@2 5 - 9 b"}}, {"A", "B"});
  ASSERT_TRUE(plan.isValid());
  const auto& segments = plan.entries.at(0).segments;
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].assetId, "A");
  EXPECT_EQ(segments[1].assetId, "B");
  EXPECT_EQ(segments[1].label, "b");
}

MediaAsset source(const std::string& id, int64_t durationMs) {
  MediaAsset a = testing::sampleAsset(id, "p1");
  a.durationMs = durationMs;
  return a;
}

TEST(BulkReels, DialogModelKeepsRowsErrorsAndDefaultSource) {
  BulkReelDialogModel model({source("a1", 30'000), source("a2", 30'000)}, 2, reelName);
  EXPECT_EQ(model.rows().size(), 2u);
  EXPECT_EQ(model.defaultSource(), "a1");
  EXPECT_EQ(model.rowName(0), "Reel 1");
  // The row name counts from 1, while the proposed title adds the 2 passed in: 2 + 1 + 1 = 4.
  EXPECT_EQ(model.proposedTitle(1), "Reel 4");
  EXPECT_EQ(model.collectPlan().entries.size(), 0u);

  model.setRowText(0, "1 - 2");
  model.setRowTitle(1, "Broken");
  EXPECT_EQ(model.collectPlan().entries.size(), 1u);
  EXPECT_TRUE(model.errors().empty()) << "typing changes no shown error";
  // submit stores the errors for display, whereas collectPlan ran on the same rows above and left
  // them alone.
  EXPECT_EQ(model.submit(), std::nullopt);
  EXPECT_EQ(model.rowErrors(1), std::vector<std::string>{currentTexts().reelHasNoClips()});
  EXPECT_TRUE(model.rowErrors(0).empty());

  model.addRow();
  model.removeRow(2);
  // Faulty row 1 is still there, but changing the set of rows has dropped the shown errors, which
  // are kept by row index.
  EXPECT_TRUE(model.errors().empty());
  model.setRowText(1, "@2 1 - 2");
  model.setDefaultSource("a2");
  // An id that is not among the sources is ignored, so a2 stays the default for row 0.
  model.setDefaultSource("elsewhere");
  EXPECT_EQ(model.defaultSource(), "a2");
  const auto plan = model.submit();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->entries.at(0).segments.at(0).assetId, "a2");
  EXPECT_EQ(plan->entries.at(1).title, "Broken");

  model.removeRow(0);
  EXPECT_FALSE(model.canRemoveRows());
  // Removing the last row does nothing, so one row remains.
  model.removeRow(0);
  EXPECT_EQ(model.rows().size(), 1u);
}

struct Store {
  testing::TestDatabase t;
  // Must stay below t: members are built in declaration order, and this one starts from t.db.
  ReelRepository repo{t.db};
  Store() {
    t.db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(source("A", 60'000));
    });
  }
  std::vector<Reel> reels() {
    // rowid settles the order of reels with the same created_at.
    const auto rows =
        t.db->run([](DbSession& s) { return s.selectRows<ReelRow>({}, {}, "created_at, rowid"); });
    std::vector<Reel> out;
    for (const auto& row : rows) out.push_back(*loadReel(repo, row.id).get());
    return out;
  }
};

TEST(BulkReels, CreatesReelsWithTheirSegmentsInPlanOrder) {
  Store store;
  const BulkReelPlan plan = validate({{"First", "Hook 1 - 2\n3 - 4\n5 - 6"}, {"", "7 - 9"}});
  ASSERT_TRUE(plan.isValid());
  EXPECT_EQ(createBulkReels(store.repo, plan, "p1"), 2);
  const auto reels = store.reels();
  ASSERT_EQ(reels.size(), 2u);
  EXPECT_EQ(reels[0].title, "First");
  EXPECT_EQ(reels[1].title, "Reel 6");
  for (const Reel& reel : reels) {
    EXPECT_EQ(reel.kind, ReelKind::reel);
    EXPECT_EQ(reel.aspectRatio, ReelAspect::portrait9x16);
    EXPECT_EQ(reel.reframe, ReframeMode::autoFace);
  }
  EXPECT_EQ(std::vector<ReelSegment>(reels[0].segments.begin(), reels[0].segments.end()),
            plan.entries[0].segments);
  EXPECT_EQ(std::vector<ReelSegment>(reels[1].segments.begin(), reels[1].segments.end()),
            plan.entries[1].segments);
}

TEST(BulkReels, AFailedSaveStopsAndKeepsEarlierReels) {
  Store store;
  // The trigger lets the reel "Second" in but rejects its segments, so the failure falls between
  // creating a reel and saving it.
  store.t.db->run([](DbSession& s) {
    s.customStatement(
        "CREATE TRIGGER refuse BEFORE INSERT ON reel_segments WHEN "
        "(SELECT title FROM reels WHERE id = NEW.reel_id) = 'Second' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  });
  const BulkReelPlan plan = validate({{"First", "1 - 2"}, {"Second", "3 - 4"}, {"Third", "5 - 6"}});
  EXPECT_ANY_THROW(createBulkReels(store.repo, plan, "p1"));
  const auto reels = store.reels();
  // The exception ends the run before "Third" is created, and "First" is not rolled back.
  ASSERT_EQ(reels.size(), 2u);
  EXPECT_EQ(reels[0].title, "First");
  EXPECT_EQ(reels[0].segments.size(), 1u);
  // Created but not saved: it stays without segments.
  EXPECT_EQ(reels[1].title, "Second");
  EXPECT_TRUE(reels[1].segments.empty());
}

}  // namespace
}  // namespace tandrel
