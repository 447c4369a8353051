/*
 * Checks the helpers that read typed values out of parsed JSON. They differ in how they treat a
 * missing key, a null and a value of the wrong type: some throw JsonReadError, others return a
 * fallback. The cases are chosen so that neighbouring helpers give different answers to the same
 * input.
 */
#include "core/json_read.h"

#include <array>

#include <gtest/gtest.h>

namespace tandrel {
namespace {

enum class Fruit { apple, pear };
constexpr std::array<std::pair<Fruit, std::string_view>, 2> kFruitNames{
    {{Fruit::apple, "apple"}, {Fruit::pear, "pear"}}};

TEST(JsonRead, ReadsValuesOfTheirOwnTypeAndRejectsOthers) {
  const Json doc = Json::parse(R"({"b":true,"i":7,"big":4294967295,"d":1.5,"s":"x","n":null})");
  EXPECT_TRUE(requireKey<bool>(doc, "b"));
  EXPECT_EQ(requireKey<int>(doc, "i"), 7);
  EXPECT_EQ(requireKey<int64_t>(doc, "big"), 0xFFFFFFFFLL);
  // An integer may be read as a double, but not the reverse: "d" is refused as an int below.
  EXPECT_DOUBLE_EQ(requireKey<double>(doc, "i"), 7.0);
  EXPECT_EQ(requireKey<std::string>(doc, "s"), "x");
  // Null counts as missing here, while requireKey throws for it. A fallback never hides a wrong
  // type, as the string read of "i" shows.
  EXPECT_EQ(readOr<int>(doc, "n", 3), 3);
  EXPECT_EQ(readOr<int>(doc, "missing", 4), 4);
  EXPECT_FALSE(readOptional<double>(doc, "missing"));

  EXPECT_THROW(requireKey<int>(doc, "missing"), JsonReadError);
  EXPECT_THROW(requireKey<int>(doc, "n"), JsonReadError);
  EXPECT_THROW(requireKey<int>(doc, "d"), JsonReadError);
  // 4294967295 does not fit an int, so it is refused rather than wrapped; int64_t reads it above.
  EXPECT_THROW(requireKey<int>(doc, "big"), JsonReadError);
  EXPECT_THROW(requireKey<bool>(doc, "i"), JsonReadError);
  EXPECT_THROW(readOr<std::string>(doc, "i", ""), JsonReadError);
  EXPECT_THROW(readOptional<double>(doc, "s"), JsonReadError);
  EXPECT_THROW(requireKey<int>(Json::array(), "i"), JsonReadError);
  EXPECT_THROW(arrayOrEmpty(doc, "s"), JsonReadError);
  EXPECT_TRUE(arrayOrEmpty(doc, "missing").empty());
}

TEST(JsonRead, TruncatedIntegersTakeAnyNumber) {
  const Json doc = Json::parse(R"({"f":1500.9,"neg":-2.5,"i":9007199254740993,"s":"1","n":null})");
  EXPECT_EQ(requireTruncated(doc, "f"), 1500);
  EXPECT_EQ(requireTruncated(doc, "neg"), -2);
  // This is 2^53 + 1, which a double cannot hold, so the integer must not pass through floating
  // point on its way.
  EXPECT_EQ(requireTruncated(doc, "i"), 9007199254740993LL);
  EXPECT_EQ(truncatedOr(doc, "n", 9), 9);
  EXPECT_THROW(requireTruncated(doc, "s"), JsonReadError);
  EXPECT_THROW(requireTruncated(doc, "n"), JsonReadError);
  // A number beyond the 64-bit range has no truncated value and throws.
  EXPECT_THROW(truncatedAs(Json(1e300), "big"), JsonReadError);
}

TEST(JsonRead, StrictAndLenientEnumerations) {
  const Json doc = Json::parse(R"({"f":"pear","u":"plum","w":3})");
  const EnumNames<Fruit> names = kFruitNames;
  EXPECT_EQ(requireEnum(doc, "f", names), Fruit::pear);
  EXPECT_THROW(requireEnum(doc, "u", names), JsonReadError);
  EXPECT_THROW(requireEnum(doc, "missing", names), JsonReadError);
  EXPECT_EQ(readStrictEnumOr(doc, "missing", names, Fruit::pear), Fruit::pear);
  EXPECT_THROW(readStrictEnumOr(doc, "u", names, Fruit::apple), JsonReadError);
  EXPECT_EQ(readEnumOr(doc, "u", names, Fruit::pear), Fruit::pear);
  // The lenient reader falls back even when the value is not a string; the strict one uses its
  // fallback only for a missing key.
  EXPECT_EQ(readEnumOr(doc, "w", names, Fruit::pear), Fruit::pear);
  EXPECT_EQ(enumName(names, Fruit::pear), "pear");
}

}  // namespace
}  // namespace tandrel
