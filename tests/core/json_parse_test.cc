#include "core/json_parse.h"

#include <gtest/gtest.h>

#include "core/json_read.h"

namespace tandrel {
namespace {

TEST(JsonParse, BuildsTheSameValueAsTheLibraryParser) {
  const std::string texts[] = {
      R"({"z":1,"a":[1,-2,3.5,"x",null,true,{"k":{}}],"m":{"b":[],"a":4294967295}})",
      "[]",
      "12",
      R"("text")",
      R"({"k":1,"j":2,"k":3})",
  };
  for (const auto& text : texts) {
    const Json parsed = parseJsonDocument(text);
    EXPECT_EQ(parsed, Json::parse(text)) << text;
    EXPECT_EQ(parsed.dump(), Json::parse(text).dump()) << text;
  }
  for (const char* bad : {"", "{", R"({"a":})", "[1,]", "nul", "{} x"}) {
    EXPECT_THROW(parseJsonDocument(bad), JsonReadError) << bad;
  }
}

}  // namespace
}  // namespace tandrel
