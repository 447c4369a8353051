/*
 * Pins down how render options are stored as text and how they are summed up for the user. Reading
 * is forgiving: a field that is missing, unknown or of the wrong type falls back to its default,
 * and text that is no JSON object gives the defaults as a whole. Writing keeps just four fields in
 * a fixed order.
 */
#include "render/render_options.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tandrel {
namespace {

TEST(RenderOptions, StoredFormReadsFieldByFieldWithDefaults) {
  const RenderOptions defaults;
  // The rows go from all fields valid, through unknown values and wrong types, to JSON that is not
  // an object and text that is not JSON. The bare string "r720" is a known resolution name, yet it
  // counts for nothing outside an object.
  struct Case {
    const char* text;
    RenderOptions expected;
  } cases[] = {
      {R"({"res":"r1440","fps":60,"q":"high","hevc":true})",
       {.resolution = OutputResolution::r1440,
        .quality = RenderQuality::high,
        .fps = 60,
        .hevc = true}},
      {R"({"res":"r4320","fps":48,"q":"ultra","hevc":"true"})", defaults},
      {R"({"res":"r720"})", {.resolution = OutputResolution::r720}},
      {R"({"res":720,"fps":"30","q":null,"hevc":1})", defaults},
      {R"({"fps":30.0})", defaults},
      {R"([1,2])", defaults},
      {R"("r720")", defaults},
      {"not json", defaults},
      {"", defaults},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renderOptionsFromText(std::string(c.text)), c.expected) << c.text;
  }
  EXPECT_EQ(renderOptionsFromText(std::nullopt), defaults);
}

TEST(RenderOptions, StoresFourKeysAndReadsThemBack) {
  RenderOptions options{.resolution = OutputResolution::r2160,
                        .quality = RenderQuality::draft,
                        .fps = 24,
                        .hevc = true,
                        .outputDir = "/out",
                        .fileName = "a.mp4"};
  // The comparison is on the exact text, so key order matters. A plain nlohmann::json object would
  // sort its keys and put fps first.
  EXPECT_EQ(renderOptionsText(options), R"({"res":"r2160","fps":24,"q":"draft","hevc":true})");
  // The folder and file name are not stored, so they have to be cleared before the options can
  // equal what is read back.
  options.outputDir.reset();
  options.fileName.reset();
  EXPECT_EQ(renderOptionsFromText(renderOptionsText(options)), options);
}

TEST(RenderOptions, SummaryShowsSizeAspectAndBitrate) {
  // Below 10 Mbps one decimal is shown, so 9940 gives 9.94 and then "9.9"; 12000 is shown without
  // decimals.
  EXPECT_EQ(formatBitrateMbps(8000), "8.0");
  EXPECT_EQ(formatBitrateMbps(12000), "12");
  EXPECT_EQ(formatBitrateMbps(9940), "9.9");
  EXPECT_EQ(renderOptionsSummary({}, ReelAspect::portrait9x16), "1080×1920 • 9:16 • ±10 Mbps");
  // A 1440 square has 1440 × 1440 = 2,073,600 pixels, exactly as many as 1080 × 1920, and the
  // bitrate is the same for both.
  EXPECT_EQ(renderOptionsSummary({.resolution = OutputResolution::r1440}, ReelAspect::square1x1),
            "1440×1440 • 1:1 • ±10 Mbps");
  EXPECT_EQ(renderOptionsSummary({.quality = RenderQuality::draft}, ReelAspect::portrait9x16),
            "1080×1920 • 9:16 • ±4.0 Mbps");
}

}  // namespace
}  // namespace tandrel
