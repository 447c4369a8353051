/*
 * Runs the project, transcript, generation, export and audio library repositories against a test
 * database, and checks how cache keys are derived. Each repository test opens its own database,
 * seeds rows through `run`, and then reads them back through the repository under test. For
 * watched queries a Collector hands out emissions in order, one per `next()`, so a test has to
 * take the initial value before it writes and then take one value for each change it expects.
 * Deletes go through the shared `remove` helper and also exercise the cascades between tables.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/audio_library_repository.h"
#include "core/cache_key.h"
#include "core/db/companion.h"
#include "core/db/schema.h"
#include "core/export_repository.h"
#include "core/generation_repository.h"
#include "core/project_repository.h"
#include "core/transcript_repository.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

using testing::Collector;
using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;

// Deletes by primary key in a `run` of its own, so watchers see the delete, with whatever it
// cascades to, as one change. The id is bound to the placeholder, not pasted into the SQL.
void remove(AppDatabase& db, const TableDescriptor& table, const std::string& id) {
  db.run([&](DbSession& s) { s.deleteWhere(table, "\"id\" = ?", {id}); });
}

TEST(ProjectRepository, LookupsAndWatchedViews) {
  testing::TestDatabase t;
  ProjectRepository repo(t.db);
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(sampleProject("p2"));
    // Inserted later-first on purpose: `listAssets` has to return "early" (…100) ahead of "late"
    // (…500), which insertion order would not give.
    s.insert(sampleAsset("late", "p1", 1'700'000'500));
    s.insert(sampleAsset("early", "p1", 1'700'000'100));
  });
  EXPECT_EQ(repo.findProject("p1").get(), sampleProject("p1"));
  EXPECT_EQ(repo.findProject("nope").get(), std::nullopt);
  EXPECT_TRUE(repo.listAssets("p2").get().empty());
  const auto assets = repo.listAssets("p1").get();
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].id, "early");

  Collector project(repo.watchProject("p1"));
  Collector projectAssets(repo.watchProjectAssets("p1"));
  Collector asset(repo.watchAsset("early"));
  // These calls use up the initial values. Left in the queue, they would be returned after the
  // write below in place of the updated state.
  EXPECT_TRUE(project.next().has_value());
  EXPECT_EQ(projectAssets.next().size(), 2u);
  EXPECT_FALSE(asset.next()->thumbnailPath.has_value());

  // Both writes share one `run`, and the asset list is expected to go from two rows straight to
  // three in a single emission.
  t.db->run([](DbSession& s) {
    // Only the field set on the companion reaches the UPDATE; the other columns of "early" keep
    // their values.
    MediaAssetsCompanion analysed;
    analysed.set(&MediaAsset::thumbnailPath, std::optional<std::string>("/thumb.jpg"));
    s.update(analysed, "\"id\" = ?", {std::string("early")});
    s.insert(sampleAsset("newest", "p1", 1'700'000'900));
  });
  EXPECT_EQ(asset.next()->thumbnailPath, "/thumb.jpg");
  const auto& three = projectAssets.next();
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three.back().id, "newest");

  // A watched row that disappears yields an empty optional; the stream does not simply fall
  // silent. The list keeps "late" and "newest".
  remove(*t.db, mediaAssetsTable(), "early");
  EXPECT_EQ(asset.next(), std::nullopt);
  EXPECT_EQ(projectAssets.next().size(), 2u);

  // The project's assets go with it through the cascade. This is only the second value taken from
  // `project`, so the asset writes in between must not have queued one for it.
  remove(*t.db, projectsTable(), "p1");
  EXPECT_EQ(project.next(), std::nullopt);
  EXPECT_TRUE(projectAssets.next().empty());
}

TEST(TranscriptRepository, TranscriptAndTranscribedAssetIds) {
  testing::TestDatabase t;
  TranscriptRepository repo(t.db);
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(sampleProject("p2"));
    s.insert(sampleAsset("a1", "p1"));
    s.insert(sampleAsset("a2", "p1"));
    s.insert(sampleAsset("b1", "p2"));
    // A transcript in another project: the watch on "p1" must still start empty, which proves that
    // ids are filtered by the asset's project.
    s.insert(TranscriptRow{"b1", "whisper", "en", "{}", DateTime::fromSeconds(1)});
  });
  Collector transcript(repo.watchTranscriptRow("a1"));
  Collector ids(repo.watchTranscribedAssetIds("p1"));
  EXPECT_EQ(transcript.next(), std::nullopt);
  EXPECT_TRUE(ids.next().empty());

  t.db->run([](DbSession& s) {
    // "a1" has no transcript yet, so the upsert inserts one. Both watches depend on the
    // transcripts table and emit.
    s.upsert(transcriptsInsert("a1", "whisper", "{\"segments\":[]}", DateTime::fromSeconds(2)));
  });
  EXPECT_EQ(transcript.next()->data, "{\"segments\":[]}");
  EXPECT_EQ(ids.next(), (std::set<std::string>{"a1"}));

  // Only the asset is deleted by name. The transcript row follows by cascade, and both watches
  // have to notice that indirect change.
  remove(*t.db, mediaAssetsTable(), "a1");
  EXPECT_EQ(transcript.next(), std::nullopt);
  EXPECT_TRUE(ids.next().empty());
}

TEST(GenerationRepository, ProjectGenerationsNewestFirst) {
  testing::TestDatabase t;
  GenerationRepository repo(t.db);
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(testing::sampleGeneration("old", "p1", 100));
    s.insert(testing::sampleGeneration("new", "p1", 200));
    // Has the latest time of all but no project, so it would head the list if the project filter
    // let it through.
    s.insert(testing::sampleGeneration("loose", std::nullopt, 300));
    // Rows of one second: the one inserted last comes first.
    s.insert(testing::sampleGeneration("b", "p1", 150));
    s.insert(testing::sampleGeneration("a", "p1", 150));
  });
  Collector generations(repo.watchProjectGenerations("p1"));
  // Expected order by time: 200 ("new"), 150 ("a", inserted after "b"), 150 ("b"), 100 ("old").
  const auto& list = generations.next();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, "new");
  EXPECT_EQ(list[1].id, "a");
  EXPECT_EQ(list[2].id, "b");
  EXPECT_EQ(list[3].id, "old");
  EXPECT_EQ(repo.rowsByCacheKey("none").size(), 0u);
}

TEST(ExportRepository, HistoryIsLimitedNewestFirstAndFollowsReelDeletes) {
  testing::TestDatabase t;
  ExportRepository repo(t.db);
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(sampleReel("r1", "p1"));
    s.insert(sampleReel("r2", "p1"));
    s.transaction([&] {
      // One row more than the default limit of 200. Times run from 1000 to 1200 along with the
      // index, so newest first means e200 down to e1, and e0 falls off the end. Only e200 belongs
      // to "r2".
      for (int i = 0; i < 201; ++i) {
        s.insert(ExportRow{"e" + std::to_string(i), i == 200 ? "r2" : "r1", "tiktok", std::nullopt,
                           std::nullopt, std::nullopt, "rendered",
                           DateTime::fromSeconds(1000 + i)});
      }
    });
  });
  Collector history(repo.watchExportHistory());
  const auto& full = history.next();
  ASSERT_EQ(full.size(), 200u);
  EXPECT_EQ(full.front().exportRow.id, "e200");
  EXPECT_EQ(full.front().reel.id, "r2");
  EXPECT_EQ(full.back().exportRow.id, "e1");

  // Removing "r2" takes e200 along, which leaves exactly 200 rows. The size stays the same, but
  // the window moves: e199 is now first and e0 comes back at the end.
  remove(*t.db, reelsTable(), "r2");
  const auto& after = history.next();
  ASSERT_EQ(after.size(), 200u);
  EXPECT_EQ(after.front().exportRow.id, "e199");
  EXPECT_EQ(after.back().exportRow.id, "e0");

  // An explicit limit replaces the default: 100 entries although 200 are stored.
  Collector recent(repo.watchExportHistory(ExportRepository::kRecentLimit));
  EXPECT_EQ(recent.next().size(), 100u);
}

TEST(GenerationRepository, RecordFindAndFavorite) {
  testing::TestDatabase t;
  GenerationRepository repo(t.db);
  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    s.insert(testing::sampleGeneration("older", "p1", 100));
  });
  // Gives the row from second 100 the same key as the two recorded below, so the lookup has to
  // choose the newest of three matches.
  t.db->run([](DbSession& s) {
    s.update(GenerationsCompanion().set(&GenerationRow::cacheKey, std::optional<std::string>("k")),
             "\"id\" = ?", {std::string("older")});
  });
  auto first =
      repo.record("text", "m", "p1", "prompt", 0.25,
                  {.outputText = "{}", .inputTokens = 3, .outputTokens = 4, .cacheKey = "k"});
  EXPECT_EQ(first.id.size(), 36u);
  EXPECT_FALSE(first.favorite);
  // Recorded within the same second: the later insert wins.
  auto second = repo.record("text", "m", "p1", "prompt", 0.5, {.cacheKey = "k"});
  auto found = repo.findByCacheKey("k");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, second.id);
  EXPECT_EQ(repo.findByCacheKey("other"), std::nullopt);

  // Read back from the table because `first` is a copy from before the change. The output text,
  // token count and cost must survive the update.
  repo.setFavorite(first.id, true);
  auto stored = t.db->run(
      [&](DbSession& s) { return s.firstRowOrNull<GenerationRow>("\"id\" = ?", {first.id}); });
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->favorite);
  EXPECT_EQ(stored->outputText, "{}");
  EXPECT_EQ(stored->inputTokens, 3);
  EXPECT_EQ(stored->costUsd, 0.25);
  // Compared in whole seconds because that is the precision the created_at column keeps.
  EXPECT_EQ(stored->createdAt.seconds(), first.createdAt.seconds());
}

TEST(CacheKey, IsTheHexDigestOfCompactJson) {
  // The same digest as a standard encoder's compact text of the list.
  EXPECT_EQ(cacheKeyOf(Json::array({"copy", "gemini-2.5-flash", "Hi \"there\" \u00e9", 9, 0.5})),
            "549a571b7a2cee4110a8881b1f85fa0d3cd476c75507863bee127b8067fc455b");
  // Joined with "|", both lists would read tts|m|v|calm|Hi|there and share a key. The JSON array
  // keeps the borders between the parts.
  EXPECT_NE(cacheKeyOf(Json::array({"tts", "m", "v", "calm|Hi", "there"})),
            cacheKeyOf(Json::array({"tts", "m", "v", "calm", "Hi|there"})));
  // A lone 0xFF byte is not valid UTF-8, and the JSON library's default dump throws on it. The key
  // function must still return a full digest of 64 hex digits.
  EXPECT_EQ(cacheKeyOf(Json::array({"x", std::string("\xff")})).size(), 64u);
}

TEST(AudioLibraryRepository, FindByCacheKey) {
  testing::TestDatabase t;
  AudioLibraryRepository repo(t.db);
  t.db->run([](DbSession& s) {
    s.insert(AudioLibraryRow{.id = "a1",
                             .title = "Hi",
                             .path = "/a.wav",
                             .kind = "voiceOver",
                             .tags = "",
                             .license = "AI",
                             .durationMs = 1000,
                             .cacheKey = "k1",
                             .aiGenerated = true,
                             .createdAt = DateTime::fromSeconds(5)});
  });
  // A lookup by key gives at most one row, and an unknown key is an empty optional, not an error.
  ASSERT_TRUE(repo.findByCacheKey("k1").has_value());
  EXPECT_EQ(repo.findByCacheKey("k1")->id, "a1");
  EXPECT_EQ(repo.findByCacheKey("k2"), std::nullopt);
}
}  // namespace
}  // namespace tandrel
