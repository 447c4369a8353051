/*
 * Puts rows straight into a test database, then inserts and deletes through the template store and
 * checks the list its watch delivers after each change. A write is waited for through its callback
 * before the next list is taken.
 */
#include "timeline/overlay_template_store.h"

#include <gtest/gtest.h>

#include "../core/db_test_support.h"
#include "core/db/date_time.h"
#include "core/db/db_session.h"

namespace tandrel {
namespace {

TemplateRow rowOf(const std::string& id, const std::string& data, int64_t seconds) {
  return TemplateRow{id, "Name " + id, data, DateTime::fromSeconds(seconds)};
}

std::vector<std::string> idsOf(const std::vector<OverlayTemplate>& templates) {
  std::vector<std::string> ids;
  for (const auto& t : templates) ids.push_back(t.id);
  return ids;
}

TEST(OverlayTemplateStore, ListsNewestFirstSkipsBadRowsAndFollowsChanges) {
  testing::TestDatabase t;
  OverlayTemplate saved;
  saved.id = "b";
  saved.name = "B";
  saved.ref = 1000;
  t.db->run([&](DbSession& s) {
    s.insert(rowOf("a", R"({"tpl":1,"ref":5})", 100));
    // 1e300 is beyond an int64_t, so this row cannot be read. It is left out of the list without
    // costing the rows around it.
    s.insert(rowOf("bad", R"({"tpl":1,"ref":1e300})", 200));
    s.insert(rowOf("c", "{}", 300));
  });
  OverlayTemplateStore store(t.db);
  testing::Collector<std::vector<OverlayTemplate>> templates(store.watchTemplates());
  EXPECT_EQ(idsOf(templates.next()), (std::vector<std::string>{"c", "a"}));

  std::optional<Result<void>> inserted;
  store.insertTemplate(saved, [&](Result<void> r) { inserted.emplace(r); });
  ASSERT_TRUE(testing::waitFor(inserted));
  ASSERT_TRUE(inserted->ok());
  const auto& afterInsert = templates.next();
  // Comes before "c", dated 300 seconds, though the test sets no date on the saved template.
  EXPECT_EQ(idsOf(afterInsert), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(afterInsert.front().ref, 1000);
  EXPECT_EQ(afterInsert.front().name, "B");

  std::optional<Result<void>> deleted;
  store.deleteTemplate("c", [&](Result<void> r) { deleted.emplace(r); });
  ASSERT_TRUE(testing::waitFor(deleted));
  EXPECT_EQ(idsOf(templates.next()), (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace tandrel
