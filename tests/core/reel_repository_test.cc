/*
 * Checks ReelRepository on a small database: the stream of reel summaries, saving a reel with its
 * segments, the stored composition and the posting texts. The tests mostly change r1, which starts
 * out rendered with two segments, and then read the rows back to see which columns a call writes
 * and which it leaves alone. Stream results arrive through the main loop, so those tests have to
 * run it until the callback has been reached.
 */
#include "core/reel_repository.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/db/schema.h"
#include "core/logging.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;
using testing::sampleSegment;

// Later than the times of the fixture's reels, so a saved reel can be told by its updatedAt and
// moves to the top of the summaries.
constexpr int64_t kReelNow = 1'800'000'000;

struct ReelFixture {
  testing::TestDatabase t;
  ReelRepository repo{t.db, [] { return DateTime::fromSeconds(kReelNow); }};
  ReelFixture() {
    t.db->run([](DbSession& s) {
      s.insert(sampleProject("p1"));
      s.insert(sampleProject("p2"));
      s.insert(sampleAsset("a1", "p1"));
      ReelRow rendered = sampleReel("r1", "p1", 1'700'000'100);
      // Starts as rendered so that a save putting the status back to "draft" can be seen.
      rendered.status = "rendered";
      rendered.lastRenderPath = "/renders/r1.mp4";
      s.insert(rendered);
      s.insert(sampleReel("r2", "p1", 1'700'000'200));
      // Belongs to the other project and must not appear in the summaries of p1.
      s.insert(sampleReel("r3", "p2", 1'700'000'300));
      s.insert(sampleSegment("s1", "r1", "a1", 0, 0, 4'000));
      s.insert(sampleSegment("s2", "r1", "a1", 1, 10'000, 25'000));
    });
  }
  std::vector<ReelSegmentRow> segmentsOf(const std::string& reelId) {
    return t.db->run([&](DbSession& s) {
      return s.selectRows<ReelSegmentRow>("\"reel_id\" = ?", {reelId}, "\"position\"");
    });
  }
};

ReelToSave reelToSave(const std::string& id, size_t segments) {
  ReelToSave reel{.id = id,
                  .title = "Saved",
                  .aspectRatio = ReelAspect::square1x1,
                  .reframe = "fitBlur",
                  .facePan = true,
                  .segments = {}};
  for (size_t i = 0; i < segments; ++i) {
    // The ids depend only on the reel and the index, so saving the same reel twice reuses them.
    // Segment 2 of "r1", for example, is "r1-seg2" and runs from 2000 to 2500 ms.
    reel.segments.push_back({.id = id + "-seg" + std::to_string(i),
                             .assetId = "a1",
                             .type = i == 0 ? "hook" : "clip",
                             .startMs = int64_t(i) * 1000,
                             .endMs = int64_t(i) * 1000 + 500,
                             .label = "L",
                             .cropX = 0.25,
                             .cropY = 0.75});
  }
  return reel;
}

std::vector<std::string> idsOf(const std::vector<ReelSummary>& list) {
  std::vector<std::string> ids;
  for (const auto& s : list) ids.push_back(s.id);
  return ids;
}

TEST(ReelRepository, SummariesCountSegmentsAndFollowSaves) {
  ReelFixture f;
  std::vector<std::vector<ReelSummary>> emitted;
  auto stream = f.repo.watchReelSummaries("p1");
  auto sub = stream->listen(
      [&](const Result<std::vector<ReelSummary>>& r) { emitted.push_back(r.value()); });
  ASSERT_TRUE(runMainLoopUntil([&] { return emitted.size() == 1; }, 5000));
  // The newest comes first: r2 has the time 1'700'000'200 and r1 has 1'700'000'100.
  ASSERT_EQ(idsOf(emitted[0]), (std::vector<std::string>{"r2", "r1"}));
  EXPECT_EQ(emitted[0][1], (ReelSummary{.kind = ReelKind::reel,
                                        .id = "r1",
                                        .title = "Reel r1",
                                        .status = "rendered",
                                        .aspect = ReelAspect::portrait9x16,
                                        .segmentCount = 2,
                                        .totalMs = 19'000,
                                        .lastRenderPath = "/renders/r1.mp4"}));
  // A reel without segments is still listed, with zeros; a plain inner join with the segments
  // would drop it.
  EXPECT_EQ(emitted[0][0].segmentCount, 0);
  EXPECT_EQ(emitted[0][0].totalMs, 0);

  // One save changes the reel and its segments, and listeners get the finished state: one segment,
  // not two or three.
  f.repo.saveReel(reelToSave("r1", 1)).get();
  ASSERT_TRUE(runMainLoopUntil([&] { return emitted.size() == 2; }, 5000));
  ASSERT_EQ(idsOf(emitted[1]), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(emitted[1][0].status, "draft");
  EXPECT_EQ(emitted[1][0].aspect, ReelAspect::square1x1);
  EXPECT_EQ(emitted[1][0].segmentCount, 1);
}

TEST(ReelRepository, SaveReelWritesItsColumnsAndReplacesSegments) {
  ReelFixture f;
  // ReelToSave has no posting texts, so the title is set directly; the saves below must not wipe
  // it.
  f.t.db->run([](DbSession& s) {
    ReelsCompanion posting;
    posting.set(&ReelRow::postTitle, std::optional<std::string>("Post"));
    s.update(posting, "\"id\" = ?", {std::string("r1")});
  });
  f.repo.saveReel(reelToSave("r1", 3)).get();
  // The second save reuses the id "r1-seg0" and has two segments fewer, so the old ones must be
  // removed before the new ones are inserted.
  f.repo.saveReel(reelToSave("r1", 1)).get();
  const auto segments = f.segmentsOf("r1");
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0],
            (ReelSegmentRow{"r1-seg0", "r1", "a1", "hook", 0, 0, 500, "L", 0.25, 0.75}));

  const ReelRow row = *f.repo.loadReelRow("r1").get();
  EXPECT_EQ(row.title, "Saved");
  EXPECT_EQ(row.aspectRatio, "square1x1");
  EXPECT_EQ(row.reframe, "fitBlur");
  EXPECT_TRUE(row.facePan);
  EXPECT_EQ(row.status, "draft");
  EXPECT_EQ(row.updatedAt, DateTime::fromSeconds(kReelNow));
  // The save leaves these columns alone. The last render path stays even though the status is
  // "draft" again.
  EXPECT_EQ(row.postTitle, "Post");
  EXPECT_EQ(row.lastRenderPath, "/renders/r1.mp4");
  EXPECT_EQ(row.createdAt, DateTime::fromSeconds(1'700'000'100));
}

TEST(ReelRepository, FailedSaveLeavesReelAndSegmentsAsTheyWere) {
  ReelFixture f;
  ReelToSave duplicate = reelToSave("r1", 2);
  // Two segments with one id cannot both be stored, so the save fails and everything it wrote has
  // to be rolled back, the composition included.
  duplicate.segments[1].id = duplicate.segments[0].id;
  EXPECT_ANY_THROW(f.repo.saveReel(duplicate, "{\"v\":3}").get());
  EXPECT_EQ(f.segmentsOf("r1").size(), 2u);
  const ReelRow row = *f.repo.loadReelRow("r1").get();
  EXPECT_EQ(row.title, "Reel r1");
  EXPECT_FALSE(row.composition.has_value());

  // Unknown reel: a save with segments fails on the foreign key, without succeeds.
  EXPECT_ANY_THROW(f.repo.saveReel(reelToSave("ghost", 1)).get());
  // A save updates the reel and does not insert it, so for an unknown id it changes no row and
  // raises no error.
  EXPECT_NO_THROW(f.repo.saveReel(reelToSave("ghost", 0)).get());
}

TEST(ReelRepository, CompositionLoadAndSave) {
  ReelFixture f;
  // A reel without a composition and an unknown reel both read as empty text, so the caller cannot
  // tell them apart by this call.
  EXPECT_EQ(f.repo.loadComposition("r1").get(), "");
  EXPECT_EQ(f.repo.loadComposition("ghost").get(), "");
  // The result is the number of rows changed, so 0 means that there is no such reel.
  EXPECT_EQ(f.repo.saveComposition("r1", "{\"v\":3}").get(), 1);
  EXPECT_EQ(f.repo.saveComposition("ghost", "{}").get(), 0);
  EXPECT_EQ(f.repo.loadComposition("r1").get(), "{\"v\":3}");
  const ReelRow row = *f.repo.loadReelRow("r1").get();
  // Saving a composition resets the status of the rendered reel, as saving the reel does.
  EXPECT_EQ(row.status, "draft");
  EXPECT_EQ(row.lastRenderPath, "/renders/r1.mp4");

  // Saved together with the reel, in the same transaction.
  f.repo.saveReel(reelToSave("r2", 1), "{\"v\":3,\"n\":2}").get();
  EXPECT_EQ(f.repo.loadComposition("r2").get(), "{\"v\":3,\"n\":2}");

  // Without a WHERE clause this breaks the text of every reel. Loading has to check that the text
  // is valid JSON and fail instead of handing it on.
  f.t.db->run([](DbSession& s) { s.customStatement("UPDATE reels SET composition = '{oops';"); });
  EXPECT_ANY_THROW(f.repo.loadComposition("r1").get());
}

TEST(ReelRepository, PostTextsKeepStatusTimeAndAnAbsentTitle) {
  ReelFixture f;
  f.t.db->run([](DbSession& s) {
    s.customStatement("UPDATE reels SET post_title = 'Old title' WHERE id = 'r1';");
  });
  const ReelRow before = *f.repo.loadReelRow("r1").get();
  // Without the fourth argument the stored title is kept. Unlike saveReel, this call changes
  // neither the status nor updatedAt, because the render is still valid for the new texts.
  EXPECT_EQ(f.repo.savePostText("r1", "A caption", "#a #b").get(), 1);
  ReelRow after = *f.repo.loadReelRow("r1").get();
  EXPECT_EQ(after.postCaption, "A caption");
  EXPECT_EQ(after.hashtags, "#a #b");
  EXPECT_EQ(after.postTitle, "Old title");
  EXPECT_EQ(after.status, "rendered");
  EXPECT_EQ(after.updatedAt, before.updatedAt);

  EXPECT_EQ(f.repo.savePostText("r1", "c", "", std::string("New title")).get(), 1);
  after = *f.repo.loadReelRow("r1").get();
  EXPECT_EQ(after.postTitle, "New title");
  // An empty text is stored as such and not turned into null.
  EXPECT_EQ(after.hashtags, "");
  EXPECT_EQ(f.repo.savePostText("ghost", "c", "#x").get(), 0);
  // Other reels are untouched.
  EXPECT_EQ(f.repo.loadReelRow("r2").get()->postCaption, std::nullopt);
}

TEST(ReelRepository, UnknownAspectOrKindReadsAsDefaults) {
  ReelFixture f;
  f.t.db->run([](DbSession& s) {
    // Set through SQL, since the ReelAspect and ReelKind types have no such values.
    s.customStatement("UPDATE reels SET aspect_ratio = 'cinema', kind = 'story' WHERE id = 'r2';");
  });
  // Atomic, so that the count holds even if a record is logged from another thread.
  std::atomic<int> warnings = 0;
  const int listener = addLogListener([&](const LogRecord& r) {
    if (r.loggerName == "ReelRepository" && r.level == log_level::kWarning) ++warnings;
  });
  std::optional<Result<std::vector<ReelSummary>>> result;
  auto stream = f.repo.watchReelSummaries("p1");
  auto sub = stream->listen([&](const auto& r) { result = r; });
  ASSERT_TRUE(testing::waitFor(result));
  ASSERT_TRUE(result->ok());
  // r2 is the newest reel of p1 and so comes first. The unknown values fall back to defaults, and
  // the reel stays in the list.
  EXPECT_EQ(result->value()[0].aspect, ReelAspect::portrait9x16);
  EXPECT_EQ(result->value()[0].kind, ReelKind::reel);
  EXPECT_EQ(result->value().size(), 2u);
  removeLogListener(listener);
  // Both values of the row are unknown, yet only one warning is logged.
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace tandrel
