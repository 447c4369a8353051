/*
 * Checks how colour adjustments are read from stored JSON and written back. Each test parses a
 * literal, converts it, and compares the result with a default-constructed value, with the
 * original text, or with an expected exception. Together they pin three outcomes for input: kept
 * exactly, replaced by the neutral value, or refused.
 */
#include <string>

#include <gtest/gtest.h>

#include "color/color_adjustments.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

ColorAdjustments read(const std::string& text) {
  return colorAdjustmentsFromJson(Json::parse(text));
}

TEST(ColorAdjustmentsJson, LegacySettingsRoundTripToTheIdenticalText) {
  // The explicit zero "k" and the empty "green" list are there on purpose: a writer that dropped
  // either would change the dumped text.
  const Json stored = Json::parse(R"({
    "match": {"photo": "/p/ref.jpg",
              "src": {"m": [0.1, 0.2, 0.3], "s": [0.4, 0.5, 0.6],
                      "q": [0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]},
              "dst": {"m": [0.3, 0.2, 0.1], "s": [0.6, 0.5, 0.4],
                      "q": [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9]},
              "k": 0.0},
    "lift": [0.1, 0.0, -0.05], "gamma": [0.0, 0.2, 0.0], "gain": [0.0, 0.0, 0.3],
    "curves": {"master": [[0.0, 0.1], [1.0, 0.9]], "green": []},
    "hsl": {"orange": [3.0, 0.2, 0.0], "magenta": [-4.0, 0.0, 0.1]}})");
  const ColorAdjustments adjustments = colorAdjustmentsFromJson(stored);
  EXPECT_EQ(toJson(adjustments).dump(), stored.dump());
  EXPECT_EQ(colorAdjustmentsFromJson(toJson(adjustments)), adjustments);
  EXPECT_EQ(toJson(ColorAdjustments{}).dump(), "{}");
}

TEST(ColorAdjustmentsJson, IrregularValuesFallBackWhereTolerated) {
  EXPECT_EQ(read("{}"), ColorAdjustments{});
  EXPECT_EQ(colorAdjustmentsFromJson(Json()), ColorAdjustments{});
  // Unknown names, lists that are too short and a match with two quantiles instead of nine are
  // dropped one by one, which leaves the neutral value.
  const ColorAdjustments a = read(R"({"curves": {"luma": "x"}, "lift": [0.1, 0.2],
      "hsl": {"sepia": [1, 2, 3], "red": [1, 2]},
      "match": {"photo": "p", "src": {"m": [0, 0, 0], "s": [0, 0, 0], "q": [0, 0]},
                "dst": {"m": [0, 0, 0], "s": [0, 0, 0], "q": [0, 0, 0, 0, 0, 0, 0, 0, 0]}}})");
  EXPECT_EQ(a, ColorAdjustments{});

  const auto stats = R"({"m": [0, 0, 0], "s": [0, 0, 0], "q": [0, 0, 0, 0, 0, 0, 0, 0, 0]})";
  const std::string match =
      std::string(R"({"photo": "p", "src": )") + stats + R"(, "dst": )" + stats;
  // A missing "k" means full strength; 3 and -1 are clamped to 1 and 0.
  EXPECT_EQ(photoMatchFromJson(Json::parse(match + "}"))->strength, 1);
  EXPECT_EQ(photoMatchFromJson(Json::parse(match + R"(, "k": 3})"))->strength, 1);
  EXPECT_EQ(photoMatchFromJson(Json::parse(match + R"(, "k": -1})"))->strength, 0);
}

TEST(ColorAdjustmentsJson, WrongTypesFailTheRead) {
  // A known name holding the wrong type throws, unlike the short lists above.
  for (const char* json :
       {R"([])", R"({"curves": {"red": "x"}})", R"({"curves": {"red": null}})", R"({"curves": []})",
        R"({"hsl": {"red": 5}})", R"({"gain": "x"})", R"({"curves": {"blue": [[0.1, "y"]]}})"}) {
    EXPECT_THROW(read(json), JsonReadError) << json;
  }
}

}  // namespace
}  // namespace tandrel
