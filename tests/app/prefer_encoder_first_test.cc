/*
 * Runs a table of cases through preferEncoderFirst: a chosen encoder must lead the result exactly
 * once, while the others keep their relative order.
 */
#include "app/prefer_encoder_first.h"

#include <gtest/gtest.h>

#include <string>

namespace tandrel {
namespace {

TEST(PreferEncoderFirst, PutsTheChosenEncoderFirstOnce) {
  using List = std::vector<std::string>;
  struct Case {
    std::optional<std::string> chosen;
    List encoders;
    List expected;
  };
  // A chosen encoder missing from the list is still put in front, so an empty list gives
  // {"libx264"}; with no choice the list stays as given.
  const Case cases[] = {
      {std::nullopt, {"h264_vaapi", "libx264"}, {"h264_vaapi", "libx264"}},
      {"libx264", {"h264_vaapi", "libx264", "h264_nvenc"}, {"libx264", "h264_vaapi", "h264_nvenc"}},
      {"h264_vaapi", {"h264_vaapi", "libx264"}, {"h264_vaapi", "libx264"}},
      {"h264_qsv", {"h264_vaapi", "libx264"}, {"h264_qsv", "h264_vaapi", "libx264"}},
      {"libx264", {}, {"libx264"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preferEncoderFirst(c.chosen, c.encoders), c.expected)
        << "chosen " << c.chosen.value_or("none");
  }
}

}  // namespace
}  // namespace tandrel
