/*
 * Runs the transcript storage functions and the repository beneath them against a test database
 * with one project and two assets. The repository takes its time from a variable that tests move
 * forward, which tells the date of one save from that of the next. Documents that cannot be read
 * are written through the repository itself, which takes the text as it is, and then read back
 * through the typed functions to see how each reports them.
 */
#include <gtest/gtest.h>

#include "core/db/schema.h"
#include "core/json_read.h"
#include "core/transcript_repository.h"
#include "db_test_support.h"
#include "log_capture.h"
#include "transcribe/transcript_store.h"

namespace tandrel {
namespace {

using testing::Collector;
using testing::sampleAsset;
using testing::sampleProject;

Transcript transcriptOf(std::string text, std::optional<std::string> language) {
  return {
      TranscriptSource::whisper, std::move(language), {TranscriptSegment::fromText(0, 1000, text)}};
}

struct StoreTest : ::testing::Test {
  void SetUp() override {
    t.db->run([](DbSession& s) {
      s.insert(sampleProject("p1"));
      s.insert(sampleAsset("a1", "p1"));
      s.insert(sampleAsset("a2", "p1"));
    });
  }
  testing::TestDatabase t;
  int64_t now = 100;
  // The clock reads `now` at each call, so a test changes it before a save to date that save. `t`
  // has to be declared before this member, because its database is used in the initialiser.
  TranscriptRepository repo{t.db, [this] { return DateTime::fromSeconds(now); }};
};

TEST_F(StoreTest, SaveReplacesEveryColumnAndDeleteRemovesTheRow) {
  EXPECT_EQ(transcriptForAsset(repo, "a1").get(), std::nullopt);
  saveTranscript(repo, "a1", transcriptOf("satu dua", "id")).get();
  now = 200;
  // The language goes from "id" to none, so a save that skipped empty values would leave the old
  // language in the row.
  auto second = transcriptOf("three", std::nullopt);
  second.source = TranscriptSource::imported;
  saveTranscript(repo, "a1", second).get();

  EXPECT_EQ(transcriptForAsset(repo, "a1").get(), second);
  const auto row = repo.transcriptRowForAsset("a1").get();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->source, "imported");
  EXPECT_EQ(row->language, std::nullopt);
  EXPECT_EQ(row->data, second.toJsonText());
  EXPECT_EQ(row->updatedAt, DateTime::fromSeconds(200));

  repo.deleteTranscript("a1").get();
  // The row is already gone here; get() would rethrow an error, so this shows that deleting a
  // missing row succeeds.
  repo.deleteTranscript("a1").get();
  EXPECT_EQ(transcriptForAsset(repo, "a1").get(), std::nullopt);
}

TEST_F(StoreTest, UnreadableRowFailsAloneButIsSkippedWhenLoadingMany) {
  saveTranscript(repo, "a1", transcriptOf("fine", "en")).get();
  // The row itself is stored without complaint; only parsing its document fails, on the unknown
  // source name.
  repo.saveTranscript("a2", {"whisper", std::nullopt, R"({"source":"nope","segments":[]})"}).get();
  EXPECT_THROW(transcriptForAsset(repo, "a2").get(), JsonReadError);

  testing::LogCapture log("TranscriptRepository");
  // The repeated id gives one entry, and the id without a row is left out without a log record, so
  // the single warning belongs to "a2".
  const auto loaded = loadTranscripts(repo, {"a1", "a2", "missing", "a1"}).get();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded.at("a1"), transcriptOf("fine", "en"));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log_level::kWarning);
  EXPECT_NE(records[0].message.find("a2"), std::string::npos);
  EXPECT_EQ(repo.transcriptRowForAsset("a2").get()->source, "whisper");
}

TEST_F(StoreTest, WatchedTranscriptFollowsSavesAndReportsAnUnreadableDocument) {
  std::vector<Result<std::optional<Transcript>>> seen;
  auto stream = watchTranscript(repo, "a1");
  auto sub = stream->listen([&](const auto& r) { seen.push_back(r); });
  // Counts results from the start of the test, so each step asks for one more than the step
  // before.
  const auto waitFor = [&](std::size_t n) {
    return runMainLoopUntil([&] { return seen.size() >= n; }, 5000);
  };
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(seen[0].value(), std::nullopt);
  saveTranscript(repo, "a1", transcriptOf("satu", "id")).get();
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(seen[1].value(), transcriptOf("satu", "id"));
  // Valid JSON without the required keys: the listener gets a failed result in place of a
  // transcript.
  repo.saveTranscript("a1", {"whisper", std::nullopt, "{}"}).get();
  ASSERT_TRUE(waitFor(3));
  EXPECT_FALSE(seen[2].ok());
}

TEST_F(StoreTest, DatesFollowBothTablesAndAssetDeletesCascade) {
  Collector dates(repo.watchTranscriptDates("p1"));
  EXPECT_TRUE(dates.next().empty());

  saveTranscript(repo, "a1", transcriptOf("x", std::nullopt)).get();
  EXPECT_EQ(dates.next(), (std::map<std::string, DateTime>{{"a1", DateTime::fromSeconds(100)}}));
  now = 300;
  saveTranscript(repo, "a1", transcriptOf("y", std::nullopt)).get();
  EXPECT_EQ(dates.next(), (std::map<std::string, DateTime>{{"a1", DateTime::fromSeconds(300)}}));

  t.db->run([](DbSession& s) {
    s.insert(sampleProject("p2"));
    // Only the asset's row changes here, not its transcript, yet the dates of "p1" must be sent
    // again without "a1".
    s.update(MediaAssetsCompanion().set(&MediaAsset::projectId, std::string("p2")), "\"id\" = ?",
             {std::string("a1")});
  });
  EXPECT_TRUE(dates.next().empty());

  // Deletes the asset alone; its transcript row has to go with it through the cascade.
  t.db->run(
      [](DbSession& s) { s.deleteWhere(mediaAssetsTable(), "\"id\" = ?", {std::string("a1")}); });
  EXPECT_EQ(repo.transcriptRowForAsset("a1").get(), std::nullopt);
}

}  // namespace
}  // namespace tandrel
