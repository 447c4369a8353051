/*
 * Compares the project's indented JSON writer with the library's dump at two spaces, byte for
 * byte, on nested, empty and scalar values.
 */
#include "core/json_write.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tandrel {
namespace {

TEST(IndentedJsonText, IsTheLibrarysIndentedText) {
  Json nested = Json::object();
  nested["empty object"] = Json::object();
  nested["empty array"] = Json::array();
  // Mixes integers with floating values, among them 30.0, which has to keep its decimal part, and
  // the largest unsigned 64-bit number.
  nested["numbers"] = Json::array({0, -7, 29.97, 30.0, 1e300, 18446744073709551615ull});
  nested["flags"] = Json::array({true, false, nullptr});
  nested["escapes"] = std::string("quote \" back \\ tab \t nl \n cr \r bs \b ff \f nul ") +
                      std::string(1, '\0') + "\x01\x1f\x7f/";
  nested["utf-8"] = "Liburan \xe2\x98\x80 ke Bali \xf0\x9f\x8c\xb4 \xd8\xb9";
  nested["inner"] = Json::array({Json::object({{"k\"ey", "v"}}), Json::array()});
  const std::vector<Json> values{nested, Json("plain"), Json(5), Json::array(), Json::object()};
  for (const auto& value : values) EXPECT_EQ(indentedJsonText(value), value.dump(2));

  // Text that is not UTF-8 is refused as the library refuses it.
  EXPECT_THROW(indentedJsonText(Json::array({std::string("bad \xff byte")})),
               nlohmann::json::type_error);
}

}  // namespace
}  // namespace tandrel
