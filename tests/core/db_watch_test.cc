/*
 * Checks which writes make watched queries run again, and on which thread and in what order
 * results arrive. TableWatchers puts a counting listener on each table, and settle() waits until
 * earlier writes have had their effect, so a test can also prove that nothing was delivered. A
 * typical test builds the watchers, writes, settles and then compares the set of table names that
 * fired. The later tests look at a single stream and at asynchronous calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "core/db/app_database.h"
#include "core/db/schema.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;
using testing::sampleSegment;
using testing::TestDatabase;

// Lets every re-run caused by writes so far reach its listeners.
void settle(AppDatabase& db) {
  // The empty run waits behind the work already queued on the database. The marker then joins the
  // main loop behind the deliveries posted so far, so once it is set they have been handled.
  db.run([](DbSession&) {});
  bool marker = false;
  postToMain([&] { marker = true; });
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(runMainLoopUntil([&] { return marker; }, 5000));
}

// Counts the deliveries of one watched query per table.
struct TableWatchers {
  explicit TableWatchers(AppDatabase& db) {
    for (const auto* table : allTables()) {
      const std::string name = table->tableName();
      // The query yields a constant, so what gets counted is the re-run itself and not a changed
      // result.
      auto stream = db.watch<int>({name}, [](DbSession&) { return 0; });
      // The listener captures this, so the object must stay where it was built while the
      // subscriptions live.
      subscriptions.push_back(stream->listen([this, name](const Result<int>&) { ++runs[name]; }));
      streams.push_back(stream);
    }
    // Each new listener first receives an initial result. These are waited for and wiped, so later
    // counts come from writes alone.
    settle(db);
    runs.clear();
  }
  std::set<std::string> fired() const {
    std::set<std::string> out;
    for (const auto& [name, count] : runs) out.insert(name);
    return out;
  }
  // Declared first so that it is destroyed last, after the subscriptions whose listeners write to
  // it.
  std::map<std::string, int> runs;
  std::vector<std::shared_ptr<QueryStream<int>>> streams;
  std::vector<Subscription> subscriptions;
};

// Parents go in before the rows that refer to them: project, asset and reel, then the segment that
// needs both.
void fillProject(DbSession& s) {
  s.insert(sampleProject("p1"));
  s.insert(sampleAsset("a1", "p1"));
  s.insert(sampleReel("r1", "p1"));
  s.insert(sampleSegment("s1", "r1", "a1", 0, 0, 10));
}

TEST(WatchedQueries, ProjectDeleteRefreshesEveryCascadedTable) {
  TestDatabase t;
  t.db->run(fillProject);
  TableWatchers watchers(*t.db);
  t.db->run(
      [](DbSession& s) { s.deleteWhere(projectsTable(), "\"id\" = ?", {std::string("p1")}); });
  settle(*t.db);
  // Transcripts, generations, exports and schedules hold no rows here and still fire, so the
  // refresh follows the cascade rules between tables and not the rows removed.
  EXPECT_EQ(watchers.fired(),
            (std::set<std::string>{"projects", "media_assets", "transcripts", "reels",
                                   "reel_segments", "generations", "exports", "schedules"}));
}

TEST(WatchedQueries, InsertsRefreshOnlyTheirTableAndRawStatementsNothing) {
  TestDatabase t;
  TableWatchers watchers(*t.db);
  t.db->run([](DbSession& s) { s.insert(sampleProject("p1")); });
  settle(*t.db);
  EXPECT_EQ(watchers.fired(), (std::set<std::string>{"projects"}));

  watchers.runs.clear();
  t.db->run([](DbSession& s) {
    // This does empty the table, but a raw statement isn't tracked, so a caller that uses one
    // can't count on watchers refreshing.
    s.customStatement("DELETE FROM projects;");
    s.deleteWhere(projectsTable(), "\"id\" = ?", {std::string("none")});  // changes no row
  });
  settle(*t.db);
  EXPECT_TRUE(watchers.fired().empty());
}

TEST(WatchedQueries, RolledBackTransactionNotifiesNothing) {
  TestDatabase t;
  TableWatchers watchers(*t.db);
  // The exception passes through the transaction and run() to the caller, and the insert's notice
  // is dropped with the rollback.
  EXPECT_ANY_THROW(t.db->run([](DbSession& s) {
    s.transaction([&] {
      s.insert(sampleProject("p1"));
      throw std::runtime_error("abandon");
    });
  }));
  settle(*t.db);
  EXPECT_TRUE(watchers.fired().empty());
}

TEST(WatchedQueries, StreamDeliversOnMainLoopAndStopsWithoutListeners) {
  TestDatabase t;
  // Atomic because the query runs off the main thread while the test reads the counter on it.
  std::atomic<int> queryRuns = 0;
  auto stream = t.db->watch<size_t>({"projects"}, [&](DbSession& s) {
    ++queryRuns;
    EXPECT_FALSE(isMainThread());
    return s.selectRows<Project>().size();
  });
  std::vector<size_t> first;
  std::vector<size_t> second;
  auto sub1 = stream->listen([&](const Result<size_t>& r) { first.push_back(r.value()); });
  ASSERT_TRUE(runMainLoopUntil([&] { return first.size() == 1; }, 5000));
  auto sub2 = stream->listen([&](const Result<size_t>& r) { second.push_back(r.value()); });
  ASSERT_TRUE(runMainLoopUntil([&] { return second.size() == 1; }, 5000));
  EXPECT_EQ(queryRuns, 1);  // the late listener got the latest result

  t.db->run([](DbSession& s) { s.insert(sampleProject("p1")); });
  ASSERT_TRUE(runMainLoopUntil([&] { return first.size() == 2 && second.size() == 2; }, 5000));
  EXPECT_EQ(first, (std::vector<size_t>{0, 1}));

  sub1.cancel();
  sub2.cancel();
  // Taken after both cancels: with nobody listening, the next insert must not run the query at
  // all.
  const int runsBefore = queryRuns;
  t.db->run([](DbSession& s) { s.insert(sampleProject("p2")); });
  settle(*t.db);
  EXPECT_EQ(queryRuns, runsBefore);
  EXPECT_FALSE(stream->hasListeners());
}

TEST(WatchedQueries, QueryErrorsArriveOnTheStream) {
  TestDatabase t;
  auto stream = t.db->watch<int>({"projects"}, [](DbSession& s) {
    s.select("SELECT * FROM no_such_table;");
    return 0;
  });
  // An empty slot means nothing has arrived yet, which keeps "still waiting" apart from a
  // delivered failure.
  std::optional<bool> ok;
  auto sub = stream->listen([&](const Result<int>& r) { ok = r.ok(); });
  ASSERT_TRUE(testing::waitFor(ok));
  EXPECT_FALSE(*ok);
}

TEST(WatchedQueries, AsyncCallsDeliverOnTheMainLoopInOrder) {
  TestDatabase t;
  std::vector<std::string> order;
  t.db->runAsync([](DbSession& s) { s.insert(sampleProject("p1")); },
                 [&](Result<void> r) { order.push_back(r.ok() ? "insert" : "failed"); });
  // Counting 1 shows that this job ran after the insert queued before it.
  t.db->runAsync([](DbSession& s) { return s.selectRows<Project>().size(); },
                 [&](Result<size_t> r) { order.push_back("count " + std::to_string(r.value())); });
  ASSERT_TRUE(runMainLoopUntil([&] { return order.size() == 2; }, 5000));
  EXPECT_EQ(order, (std::vector<std::string>{"insert", "count 1"}));
}

}  // namespace
}  // namespace tandrel
