/*
 * Holds the project's JSON parser to the behaviour of the nlohmann library. Each accepted text
 * must give the same value and the same dump from both, and each rejected text must make both
 * throw. The library runs beside the parser in every case, so the tables need no expected values
 * of their own.
 */
#include "core/json_parse.h"

#include <gtest/gtest.h>

#include "core/json_read.h"

#include <nlohmann/json.hpp>

namespace tandrel {
namespace {

TEST(JsonParse, BuildsTheSameValueAsTheLibraryParser) {
  // Duplicate keys, a leading byte order mark and outer whitespace are accepted. Among the
  // numbers, 18446744073709551615 is the largest unsigned 64-bit value; one more no longer fits an
  // integer type.
  const std::string texts[] = {
      R"({"z":1,"a":[1,-2,3.5,"x",null,true,{"k":{}}],"m":{"b":[],"a":4294967295}})",
      "[]",
      "12",
      R"("text")",
      R"({"k":1,"j":2,"k":3})",
      // Numbers at the edges of each type.
      "[-0, 0, 18446744073709551615, 18446744073709551616, -9223372036854775808]",
      "[-9223372036854775809, 1e-400, 1.7976931348623157e308, 1.5E+3, 2e-3, 0.1, 12.5]",
      // Escapes, surrogate pairs and other UTF-8.
      R"("\u00e9\ud83c\udf34\/\b\f\n\r\t\"\\\u0000")",
      "\"\xc3\xa9 \xe2\x98\x80 \xf0\x9f\x8c\xb4 \xf4\x8f\xbf\xbf\"",
      "\xEF\xBB\xBF[1]",
      " \t\r\n[ 1 , {\"a\" : [ ] } ] \n",
  };
  for (const auto& text : texts) {
    const Json parsed = parseJsonDocument(text);
    EXPECT_EQ(parsed, Json::parse(text)) << text;
    // Equality alone is too weak, since the library treats an integer and a floating value as
    // equal when their numbers match; the dump tells 1 from 1.0.
    EXPECT_EQ(parsed.dump(), Json::parse(text).dump()) << text;
  }
  // Besides broken syntax this covers lone surrogates, raw control characters, overlong or cut-off
  // UTF-8, code points above U+10FFFF and numbers too large for a double.
  for (const char* bad : {"",
                          "{",
                          R"({"a":})",
                          "[1,]",
                          "nul",
                          "{} x",
                          "01",
                          "1.",
                          ".5",
                          "+1",
                          "-",
                          "1e",
                          "[1 2]",
                          R"({"a" 1})",
                          "{1:2}",
                          "tru",
                          R"("open)",
                          R"("\ud800")",
                          R"("\udc00")",
                          R"("\ud800\u0041")",
                          R"("\x")",
                          R"("\u12")",
                          "\"a\x01\"",
                          "\"\xff\"",
                          "\"\xed\xa0\x80\"",
                          "\"\xc0\xaf\"",
                          "\"\xf4\x90\x80\x80\"",
                          "\"\xe2\x98\"",
                          "\xEF\xBB[1]",
                          "1e400",
                          "[-1e400]"}) {
    EXPECT_THROW(parseJsonDocument(bad), JsonReadError) << bad;
    Json library;
    EXPECT_THROW(library = Json::parse(std::string(bad)), nlohmann::json::exception) << bad;
  }
}

}  // namespace
}  // namespace tandrel
