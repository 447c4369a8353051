/*
 * Runs the audio library repository against a real database file created anew for each test. The
 * fixture seeds four rows with rising creation times, and query() opens a live list, takes its
 * first result and reduces it to ids, so one comparison covers both order and membership. The
 * live-list test instead keeps a single stream open and pairs each write with the delivery it
 * causes. The last test adds items through addAudioLibraryItem and reads one back by its cache
 * key.
 */
#include "core/audio_library_repository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "db_test_support.h"

namespace tandrel {
namespace {

using testing::Collector;
using testing::TestDatabase;

AudioLibraryRow row(const std::string& id, const std::string& title, const std::string& kind,
                    int64_t createdSeconds, const std::string& tags = "") {
  AudioLibraryRow r;
  r.id = id;
  r.title = title;
  r.path = "/library/" + id + ".wav";
  r.kind = kind;
  r.tags = tags;
  r.durationMs = 1000;
  r.createdAt = DateTime::fromSeconds(createdSeconds);
  return r;
}

std::vector<std::string> ids(const std::vector<AudioLibraryRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

class AudioLibraryRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The word hello sits in the title of one row and in the tags of another, so a text search
    // must look at both columns to find the two.
    repo_.insert(row("old", "Hello World", "music", 100));
    repo_.insert(row("mid", "x12a", "music", 200, "calm"));
    repo_.insert(row("new", "Boom", "sfx", 300, "hello"));
    repo_.insert(row("lit", "100% real", "voiceOver", 400));
  }
  std::vector<std::string> query(std::optional<std::string> kind, const std::string& text) {
    // A fresh stream per call means next() returns the initial result, not a re-run.
    Collector<std::vector<AudioLibraryRow>> rows(repo_.watch(std::move(kind), text));
    return ids(rows.next());
  }
  // Must stay above repo_: members are initialised in declaration order, and repo_ is built from
  // test_.db.
  TestDatabase test_;
  AudioLibraryRepository repo_{test_.db};
};

TEST_F(AudioLibraryRepositoryTest, QueryFiltersByKindAndTextNewestFirst) {
  struct Case {
    std::optional<std::string> kind;
    std::string text;
    std::vector<std::string> expected;
  };
  // Surrounding blanks don't count: three spaces list the whole table, and " HELLO " searches for
  // hello. An underscore stands for one character, so x_2 finds x12a.
  const std::vector<Case> cases = {
      {std::nullopt, "", {"lit", "new", "mid", "old"}},
      {std::nullopt, "   ", {"lit", "new", "mid", "old"}},
      // ASCII letters in either case, in the title or the tags.
      {std::nullopt, " HELLO ", {"new", "old"}},
      {"music", "hello", {"old"}},
      {"sfx", "", {"new"}},
      // Typed wildcards stay wildcards: "12%" is digits then anything.
      {std::nullopt, "12%", {"mid"}},
      {std::nullopt, "x_2", {"mid"}},
      // Quotes and SQL reach only the bound value.
      {std::nullopt, "' OR 1=1 --", {}},
      {"music'", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.value_or("(all)") + " / " + c.text);
    EXPECT_EQ(query(c.kind, c.text), c.expected);
  }
}

TEST_F(AudioLibraryRepositoryTest, TagsAndDeleteReachTheLiveList) {
  Collector<std::vector<AudioLibraryRow>> rows(repo_.watch("music", ""));
  EXPECT_EQ(ids(rows.next()), (std::vector<std::string>{"mid", "old"}));

  EXPECT_EQ(repo_.setTags("old", "drums, loop").get(), 1);
  auto tagged = rows.next();
  // Index 1 is the row "old", because the newer "mid" comes first.
  EXPECT_EQ(tagged.at(1).tags, "drums, loop");
  EXPECT_EQ(tagged.at(1).title, "Hello World");
  EXPECT_EQ(repo_.setTags("old", "").get(), 1);
  EXPECT_EQ(rows.next().at(1).tags, "");

  // Only the row goes; a second delete finds nothing.
  EXPECT_EQ(repo_.deleteRow("mid").get(), 1);
  EXPECT_EQ(ids(rows.next()), (std::vector<std::string>{"old"}));
  EXPECT_EQ(repo_.deleteRow("mid").get(), 0);
}

TEST_F(AudioLibraryRepositoryTest, AddedItemHasANewIdEmptyTagsAndTheGivenFields) {
  const auto a =
      addAudioLibraryItem(repo_, 75000, "voiceOver", "/library/take.wav", "Take",
                          {.license = "AI (speech)", .cacheKey = "k1", .aiGenerated = true});
  const auto b = addAudioLibraryItem(repo_, 500, "sfx", "/library/b.wav", "B");
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id.size(), 36u);
  // In the 36-character UUID form, index 14 comes after eight digits, a dash, four digits and a
  // dash, and holds the version.
  EXPECT_EQ(a.id[14], '4');
  EXPECT_EQ(a.tags, "");
  EXPECT_FALSE(a.createdAt.isUtc);
  EXPECT_EQ(b.license, "");
  EXPECT_EQ(b.cacheKey, std::nullopt);
  EXPECT_FALSE(b.aiGenerated);
  const auto stored = repo_.findByCacheKey("k1");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->title, "Take");
  EXPECT_EQ(stored->durationMs, 75000);
  EXPECT_EQ(stored->license, "AI (speech)");
  EXPECT_TRUE(stored->aiGenerated);
  // Rows of one second keep their insertion order, newest first.
  EXPECT_EQ(query("sfx", "").front(), b.id);
}

}  // namespace
}  // namespace tandrel
