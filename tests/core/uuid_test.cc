#include "core/uuid.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace tandrel {
namespace {

TEST(Uuid, Version4FormAndDistinct) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = newUuidV4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);

  // Every random hex digit varies across the ids (all but the version digit;
  // the variant digit holds two random bits), so no random byte is left
  // unfilled.
  std::map<size_t, std::set<char>> digits;
  for (const auto& id : seen)
    for (size_t i = 0; i < id.size(); ++i) digits[i].insert(id[i]);
  for (size_t i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23 || i == 14) continue;
    EXPECT_GT(digits[i].size(), 1u) << "position " << i;
  }
}

}  // namespace
}  // namespace tandrel
