/*
 * Exercises creating, loading, rendering and duplicating reels against a test database. Each test
 * builds its own Records, which seeds a project and an asset, and the checks use two views of the
 * same data: the Reel value that the functions return and the row or composition stored behind it.
 * Reading the raw row matters because the conversion to a Reel replaces unknown names and would
 * hide what was written.
 */
#include "timeline/reel_records.h"

#include <gtest/gtest.h>

#include "../core/db_test_support.h"
#include "core/db/companion.h"
#include "core/db/db_session.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// Declaration order matters: repo is initialised from t.db, so t must stand before it. The
// constructor body runs after both and inserts project p1 and asset a1, which the reels and
// segments of the tests refer to.
struct Records {
  testing::TestDatabase t;
  std::shared_ptr<ReelRepository> repo = std::make_shared<ReelRepository>(t.db);
  Records() {
    t.db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(testing::sampleAsset("a1", "p1"));
    });
  }
  // value() throws when the id has no row, which ends the test with a failure instead of comparing
  // an empty row.
  ReelRow row(const std::string& id) { return repo->loadReelRow(id).get().value(); }
};

TEST(ReelRecords, CreateChoosesTheReframeByKind) {
  Records f;
  struct Case {
    NewReelOptions options;
    ReframeMode reframe;
  };
  // Kind outranks face tracking: a video gets fitBlack with tracking on or off, while the default
  // kind gets autoFace with tracking and center without it. The empty options thus also pin that
  // tracking is on by default.
  for (const auto& c :
       {Case{{.kind = ReelKind::video}, ReframeMode::fitBlack},
        Case{{.kind = ReelKind::video, .faceTracking = false}, ReframeMode::fitBlack},
        Case{{}, ReframeMode::autoFace}, Case{{.faceTracking = false}, ReframeMode::center}}) {
    const Reel reel = createReel(*f.repo, "p1", "T",
                                 {.kind = c.options.kind,
                                  .aspect = ReelAspect::square1x1,
                                  .faceTracking = c.options.faceTracking})
                          .get();
    EXPECT_EQ(reel.reframe, c.reframe);
    EXPECT_EQ(reel.kind, c.options.kind);
    EXPECT_TRUE(reel.segments.empty());
    const ReelRow stored = f.row(reel.id);
    EXPECT_EQ(stored.reframe, nameOf(c.reframe));
    EXPECT_EQ(stored.kind, nameOf(c.options.kind));
    EXPECT_EQ(stored.aspectRatio, "square1x1");
    EXPECT_EQ(stored.status, "draft");
    EXPECT_EQ(stored.createdAt, stored.updatedAt);
    EXPECT_EQ(loadReel(*f.repo, reel.id).get(), reel);
  }
}

TEST(ReelRecords, LoadFallsBackForUnknownNamesAndMissingRows) {
  Records f;
  // The odd names go in as plain row text, since the enums of a Reel could not express them.
  ReelRow odd = testing::sampleReel("r1", "p1");
  odd.aspectRatio = "portrait2x3";
  odd.reframe = "wobble";
  odd.kind = "story";
  f.t.db->run([&](DbSession& s) {
    s.insert(odd);
    auto segment = testing::sampleSegment("s1", "r1", "a1", 0, 0, 1000);
    segment.type = "teaser";
    s.insert(segment);
  });
  const auto reel = loadReel(*f.repo, "r1").get();
  ASSERT_TRUE(reel);
  EXPECT_EQ(reel->aspectRatio, ReelAspect::portrait9x16);
  EXPECT_EQ(reel->reframe, ReframeMode::center);
  EXPECT_EQ(reel->kind, ReelKind::reel);
  ASSERT_EQ(reel->segments.size(), 1u);
  // An unknown segment type reads as hook, whereas an unknown reframe reads as center; loading
  // does not fail on either.
  EXPECT_EQ(reel->segments[0].type, SegmentType::hook);

  f.t.db->run([](DbSession& s) { s.insert(testing::sampleReel("empty", "p1")); });
  EXPECT_TRUE(loadReel(*f.repo, "empty").get()->segments.empty());
  EXPECT_EQ(loadReel(*f.repo, "nope").get(), std::nullopt);
}

TEST(ReelRecords, MarkRenderedKeepsTheUpdateTime) {
  Records f;
  // The row gets an old, fixed time: had markRendered() stamped the current time, the last
  // expectation would fail.
  f.t.db->run([](DbSession& s) { s.insert(testing::sampleReel("r1", "p1", 1'600'000'000)); });
  EXPECT_EQ(f.repo->markRendered("r1", "/out/r1.mp4").get(), 1);
  const ReelRow row = f.row("r1");
  EXPECT_EQ(row.status, "rendered");
  EXPECT_EQ(row.lastRenderPath, "/out/r1.mp4");
  EXPECT_EQ(row.updatedAt, DateTime::fromSeconds(1'600'000'000));
}

TEST(ReelRecords, DuplicateMovesEverySegmentReferenceAndDropsStaleOnes) {
  Records f;
  Reel original = createReel(*f.repo, "p1", "Trip", {.aspect = ReelAspect::portrait4x5}).get();
  original.reframe = ReframeMode::fitBlur;
  original.facePan = true;
  original = original.withSegments(
      {ReelSegment{.id = "c1", .assetId = "a1", .startMs = 0, .endMs = 2000},
       ReelSegment{.id = "c2", .assetId = "a1", .startMs = 3000, .endMs = 5000},
       ReelSegment{.id = "h",
                   .assetId = "a1",
                   .type = SegmentType::hook,
                   .startMs = 9000,
                   .endMs = 10'000,
                   .label = "Look"}});
  SegmentSettings slow;
  slow.speed = 0.5;
  ReelComposition composition;
  // Each map pairs an entry for a real segment with one whose key names no segment of the reel
  // (stale, old, gone). The copy must rename the first and drop the second.
  composition.settingsBySegment = SharedMap<std::string, SegmentSettings>(
      std::map<std::string, SegmentSettings>{{"c2", slow}, {"stale", slow}});
  composition.gaps =
      SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{"c1", 400}, {"old", 9}});
  composition.compoundClips = SharedMap<std::string, CompoundClip>(
      std::map<std::string, CompoundClip>{{"h", CompoundClip{}}, {"gone", CompoundClip{}}});
  CaptionLine line;
  line.id = "l1";
  line.segmentId = "c1";
  composition.captions.lines = SharedList<CaptionLine>({line});
  f.repo->saveReel(reelToSave(original), encode(composition)).get();
  // Gives the original its post texts, and the call after it a rendered state, so that the
  // expectations on the copy's row show these being left behind and not merely absent from the
  // start.
  f.t.db->run([&](DbSession& s) {
    ReelsCompanion post;
    post.set(&ReelRow::postTitle, std::optional<std::string>("Post"))
        .set(&ReelRow::hashtags, std::optional<std::string>("#tags"));
    s.update(post, "\"id\" = ?", {original.id});
  });
  f.repo->markRendered(original.id, "/out/trip.mp4").get();

  const Reel copy = duplicateReel(*f.repo, original.id);
  EXPECT_NE(copy.id, original.id);
  EXPECT_EQ(copy.title, "Trip (copy)");
  EXPECT_EQ(copy.aspectRatio, ReelAspect::portrait4x5);
  EXPECT_EQ(copy.reframe, ReframeMode::fitBlur);
  EXPECT_TRUE(copy.facePan);
  EXPECT_EQ(loadReel(*f.repo, copy.id).get(), copy);
  ASSERT_EQ(copy.segments.size(), 3u);
  // Ids are new but the order is kept, so index i names the same segment in both reels; c1, c2 and
  // h below rely on that.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(copy.segments[i].id, original.segments[i].id);
    EXPECT_EQ(copy.segments[i].startMs, original.segments[i].startMs);
    EXPECT_EQ(copy.segments[i].type, original.segments[i].type);
  }
  EXPECT_EQ(copy.segments[2].label, "Look");

  const ReelRow row = f.row(copy.id);
  EXPECT_EQ(row.status, "draft");
  EXPECT_EQ(row.lastRenderPath, std::nullopt);
  EXPECT_EQ(row.postTitle, std::nullopt);
  EXPECT_EQ(row.hashtags, std::nullopt);
  const ReelComposition copied = decodeReelComposition(f.repo->loadComposition(copy.id).get());
  const std::string& c1 = copy.segments[0].id;
  const std::string& c2 = copy.segments[1].id;
  const std::string& h = copy.segments[2].id;
  // Of the gaps {c1: 400, old: 9} one survives, with its value, under the new id of c1.
  EXPECT_EQ((std::map<std::string, int64_t>(copied.gaps.begin(), copied.gaps.end())),
            (std::map<std::string, int64_t>{{c1, 400}}));
  ASSERT_EQ(copied.settingsBySegment.size(), 1u);
  EXPECT_EQ(copied.settingsBySegment.begin()->first, c2);
  EXPECT_EQ(copied.settingsBySegment.begin()->second.speed, 0.5);
  ASSERT_EQ(copied.compoundClips.size(), 1u);
  EXPECT_EQ(copied.compoundClips.begin()->first, h);
  EXPECT_EQ((*copied.captions.lines)[0].segmentId, c1);
}

// A frame placed by hand stays placed after a save and a reopen, and in the
// project document, which writes the flag only when set.
TEST(ReelRecords, TheManualCropFlagSurvivesSavingAndTheDocument) {
  Records f;
  f.t.db->run([](DbSession& s) { s.insert(testing::sampleReel("r1", "p1")); });
  Reel reel = loadReel(*f.repo, "r1").get().value();
  // s1 has a crop position but no flag, which shows that a position alone does not count as placed
  // by hand.
  reel = reel.withSegments(
      {{.id = "s1", .assetId = "a1", .startMs = 0, .endMs = 1000, .cropX = 0.2},
       {.id = "s2", .assetId = "a1", .startMs = 1000, .endMs = 2000, .manualCrop = true}});
  f.repo->saveReel(reelToSave(reel)).get();
  const Reel stored = loadReel(*f.repo, "r1").get().value();
  ASSERT_EQ(stored.segments.size(), 2u);
  EXPECT_FALSE(stored.segments[0].manualCrop);
  EXPECT_TRUE(stored.segments[1].manualCrop);
  EXPECT_EQ(stored.segments[0].cropX, 0.2);

  const Json placed = toJson(stored.segments[1]);
  // value() would return the given false if the key were absent, so true proves it was written.
  EXPECT_EQ(placed.value("mc", false), true);
  EXPECT_TRUE(reelSegmentFromJson(placed).manualCrop);
  const Json free = toJson(stored.segments[0]);
  EXPECT_FALSE(free.contains("mc"));
  EXPECT_FALSE(reelSegmentFromJson(free).manualCrop);
}

TEST(ReelRecords, DuplicateOfAMissingReelFails) {
  Records f;
  try {
    // The failure is thrown from the call itself; FAIL() is reached only if it returns normally.
    duplicateReel(*f.repo, "ghost");
    FAIL() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Reel ghost not found");
  }
}

}  // namespace
}  // namespace tandrel
