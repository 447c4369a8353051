/*
 * Tests the callback interface of RepositoryReelStore against a test database that holds one reel,
 * r1. StoreFixture turns the callbacks into plain return values by waiting for them; the ordering
 * test instead issues two saves without waiting in between. Results are checked both through the
 * store and directly in the rows, so a save and a load that are wrong in the same way do not
 * cancel out.
 */
#include "timeline/repository_reel_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

struct StoreFixture {
  testing::TestDatabase t;
  std::shared_ptr<ReelRepository> repo = std::make_shared<ReelRepository>(t.db);
  RepositoryReelStore store{repo};
  StoreFixture() {
    t.db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(testing::sampleAsset("a1", "p1"));
      s.insert(testing::sampleReel("r1", "p1"));
    });
  }
  Result<ReelComposition> load() {
    std::optional<Result<ReelComposition>> answer;
    // answer is a local filled by reference, so load() waits before its frame ends. The empty
    // optional means a pending call; a failed one arrives as a Result without a value.
    store.loadComposition("r1", [&](Result<ReelComposition> r) { answer.emplace(std::move(r)); });
    EXPECT_TRUE(testing::waitFor(answer));
    return std::move(*answer);
  }
  // The caller passes a lambda that starts the operation with the given done callback, so one
  // helper serves different calls.
  Result<void> wait(const std::function<void(ReelStore::Done)>& call) {
    std::optional<Result<void>> answer;
    call([&](Result<void> r) { answer.emplace(r); });
    EXPECT_TRUE(testing::waitFor(answer));
    return *answer;
  }
};

TEST(RepositoryReelStore, SavesAndLoadsTheReelAndItsComposition) {
  StoreFixture f;
  // Before its first save through the store, the reel loads as the decoding of no text.
  EXPECT_EQ(f.load().value(), decodeReelComposition(std::nullopt));

  Reel reel;
  reel.id = "r1";
  reel.projectId = "p1";
  reel.title = "Edited";
  reel.aspectRatio = ReelAspect::square1x1;
  reel.reframe = ReframeMode::fitBlur;
  reel = reel.withSegments(
      {ReelSegment{.id = "s1",
                   .assetId = "a1",
                   .type = SegmentType::hook,
                   .startMs = 1000,
                   .endMs = 4000,
                   .label = "Hook"},
       ReelSegment{.id = "s2", .assetId = "a1", .startMs = 9000, .endMs = 12000}});
  ReelComposition edited = decodeReelComposition(std::nullopt).withDefaultTracks();
  ASSERT_TRUE(f.wait([&](auto done) { f.store.saveReel(reel, edited, done); }).ok());
  // Reads the segment rows past the store, sorted by position, so the indexes follow the order of
  // the saved list.
  const auto rows = f.t.db->run([](DbSession& s) {
    return s.selectRows<ReelSegmentRow>("\"reel_id\" = ?", {std::string("r1")}, "\"position\"");
  });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].type, "hook");
  EXPECT_EQ(rows[1].startMs, 9000);
  const auto row = f.repo->loadReelRow("r1").get();
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->reframe, "fitBlur");
  EXPECT_EQ(row->status, "draft");
  EXPECT_EQ(f.load().value(), edited);
}

TEST(RepositoryReelStore, SavesAskedOneAfterTheOtherLandInThatOrder) {
  StoreFixture f;
  // A large composition first: encoded apart from the writes, it would end
  // after the small one and land last.
  ReelComposition large = decodeReelComposition(std::nullopt).withDefaultTracks();
  std::map<std::string, int64_t> gaps;
  for (int i = 0; i < 20'000; ++i) gaps["segment-" + std::to_string(i)] = i;
  large.gaps = SharedMap<std::string, int64_t>(gaps);
  const ReelComposition small = decodeReelComposition(std::nullopt).withDefaultTracks();
  Reel first;
  first.id = "r1";
  first.projectId = "p1";
  first.title = "First";
  Reel second = first;
  second.title = "Second";

  std::vector<std::string> answered;
  // Neither call waits for the other. A failed save also adds an entry, so the wait below still
  // ends and the comparison shows which one failed.
  f.store.saveSharedReel(std::make_shared<const Reel>(first),
                         std::make_shared<const ReelComposition>(large),
                         [&](Result<void> r) { answered.push_back(r.ok() ? "first" : "failed"); });
  f.store.saveSharedReel(std::make_shared<const Reel>(second),
                         std::make_shared<const ReelComposition>(small),
                         [&](Result<void> r) { answered.push_back(r.ok() ? "second" : "failed"); });
  ASSERT_TRUE(runMainLoopUntil([&] { return answered.size() == 2; }, 5000));
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "second"}));
  // Title and composition are checked separately, since a mix of both saves would be as wrong as
  // the first one landing last.
  EXPECT_EQ(f.repo->loadReelRow("r1").get()->title, "Second");
  EXPECT_EQ(f.load().value(), small);
}

TEST(RepositoryReelStore, AStoredTextThatDoesNotReadFailsTheLoad) {
  StoreFixture f;
  // The text is valid JSON, written past the encoder, but tracks is a string where a list is
  // needed. The failure must come back in the Result, not as a default composition.
  f.repo->saveComposition("r1", R"({"v":3,"tracks":"not a list"})").get();
  const auto loaded = f.load();
  EXPECT_FALSE(loaded.ok());
}

}  // namespace
}  // namespace tandrel
