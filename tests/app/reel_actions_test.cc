/*
 * Exercises the functions that create a reel and then navigate to it, with a test database behind
 * the repository and a recorded list of locations in place of real navigation. A test builds an
 * Actions, stores an asset where one is needed, runs the returned action until it reports its
 * result, then reads the stored reel back. The reel's fields and the visited location are checked
 * together, since an action could get one right without the other.
 */
#include "app/reel_actions.h"

#include <gtest/gtest.h>

#include "../core/db_test_support.h"
#include "app/routes.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "timeline/reel_records.h"

namespace tandrel {
namespace {

struct Actions {
  testing::TestDatabase t;
  // Built from t.db, so it has to stay declared after t: members are initialised in declaration
  // order.
  std::shared_ptr<ReelRepository> repo = std::make_shared<ReelRepository>(t.db);
  std::vector<std::string> visited;
  // The lambda holds this, so an Actions must stay where it was built; a copy would still record
  // into the original's list.
  NavigateTo navigate = [this](const std::string& location) { visited.push_back(location); };
  Actions() {
    t.db->run([](DbSession& s) { s.insert(testing::sampleProject("p1")); });
  }
  Result<void> run(const AsyncAction& action) {
    std::optional<Result<void>> outcome;
    action([&](Result<void> r) { outcome.emplace(r); });
    EXPECT_TRUE(testing::waitFor(outcome));
    return *outcome;
  }
  // Gives nullopt for no rows and for several, so a caller's ASSERT_TRUE catches a missing reel as
  // well as a duplicate.
  std::optional<Reel> onlyReel() {
    const auto rows = t.db->run([](DbSession& s) { return s.selectRows<ReelRow>(); });
    if (rows.size() != 1) return std::nullopt;
    return loadReel(*repo, rows[0].id).get();
  }
};

TEST(ReelActions, ASourceAsAVideoIsOneClipOverItsWholeLength) {
  // A duration of 0 still has to give one clip, running from 0 to 0, and not an empty reel; 83'500
  // gives a clip from 0 to 83'500.
  for (const int64_t duration : {int64_t{0}, int64_t{83'500}}) {
    Actions f;
    MediaAsset asset = testing::sampleAsset("a1", "p1");
    asset.title = "Interview";
    asset.durationMs = duration;
    f.t.db->run([&](DbSession& s) { s.insert(asset); });
    ASSERT_TRUE(f.run(openAssetAsVideo(f.repo, asset, f.navigate)).ok());
    const auto reel = f.onlyReel();
    ASSERT_TRUE(reel);
    EXPECT_EQ(reel->kind, ReelKind::video);
    EXPECT_EQ(reel->reframe, ReframeMode::fitBlack);
    EXPECT_EQ(reel->title, "Interview");
    ASSERT_EQ(reel->segments.size(), 1u);
    EXPECT_EQ(reel->segments[0].type, SegmentType::clip);
    EXPECT_EQ(reel->segments[0].startMs, 0);
    EXPECT_EQ(reel->segments[0].endMs, duration);
    EXPECT_EQ(f.visited, std::vector<std::string>{reelEditRoute("p1", reel->id)});
  }
}

TEST(ReelActions, ClippingOpensANumberedReelOnTheSource) {
  Actions f;
  MediaAsset asset = testing::sampleAsset("a1", "p1");
  f.t.db->run([&](DbSession& s) { s.insert(asset); });
  ASSERT_TRUE(f.run(openAssetForClipping(f.repo, asset, 2, f.navigate)).ok());
  const auto reel = f.onlyReel();
  ASSERT_TRUE(reel);
  // The 2 passed in counts the reels already there, so the new one takes number 3.
  EXPECT_EQ(reel->title, defaultReelTitle(3));
  EXPECT_EQ(reel->reframe, ReframeMode::autoFace);
  EXPECT_TRUE(reel->segments.empty());
  ASSERT_EQ(f.visited.size(), 1u);
  const auto match = matchRoute(f.visited[0]);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->page, RoutePage::clipper);
  EXPECT_EQ(match->query.at("asset"), "a1");
}

TEST(ReelActions, TheNewReelDialogDecides) {
  struct Case {
    // An empty choice stands for a cancelled dialog: no reel is stored and nothing is visited.
    std::optional<NewReelChoice> choice;
    bool shown;
    std::optional<RoutePage> page;
  };
  for (const auto& c :
       {Case{std::nullopt, true, std::nullopt},
        Case{NewReelChoice{"Cut", ReelKind::reel, ReelAspect::square1x1}, true, RoutePage::clipper},
        Case{NewReelChoice{"Vid", ReelKind::video}, true, RoutePage::editor},
        Case{NewReelChoice{"Late", ReelKind::reel}, false, std::nullopt}}) {
    Actions f;
    std::string proposed;
    ShowNewReelDialog dialog = [&](const std::string& title, auto answer) {
      proposed = title;
      answer(c.choice);
    };
    ASSERT_TRUE(f.run(createReelAndOpen(
                          f.repo, "p1", 4, dialog, [&] { return c.shown; }, f.navigate))
                    .ok());
    EXPECT_EQ(proposed, defaultReelTitle(5));
    const auto reel = f.onlyReel();
    // In the "Late" case the shown callback returns false: the reel is still stored with its
    // title, but no location is visited.
    EXPECT_EQ(reel.has_value(), c.choice.has_value());
    if (reel) {
      EXPECT_EQ(reel->title, c.choice->title);
      EXPECT_EQ(reel->aspectRatio, c.choice->aspect);
    }
    if (c.page) {
      ASSERT_EQ(f.visited.size(), 1u);
      EXPECT_EQ(matchRoute(f.visited[0])->page, *c.page);
    } else {
      EXPECT_TRUE(f.visited.empty());
    }
  }
}

}  // namespace
}  // namespace tandrel
