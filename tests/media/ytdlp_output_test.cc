#include "media/ytdlp_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandrel {
namespace {

TEST(YtDlpProgressLineTest, ReadsEveryFieldOrLeavesItAbsent) {
  struct Case {
    const char* line;
    std::optional<YtDlpProgress> expected;
  };
  const std::vector<Case> cases = {
      // The total falls back to the estimate when yt-dlp does not know it.
      {"[tandrel] 100 NA 500 25.5 17", YtDlpProgress{100, 500, 25.5, 17}},
      // Lines as Debian's yt-dlp prints them; speed and time left are NA
      // until it has measured them.
      {"[tandrel] 7168 16253 NA 3604024.3433229444 0",
       YtDlpProgress{7168, 16253, 3604024.3433229444, 0}},
      {"[tandrel] 1024 17280 NA NA NA", YtDlpProgress{1024, 17280, std::nullopt, std::nullopt}},
      {"[tandrel] 17280 17280 NA 2905495.013830427 NA",
       YtDlpProgress{17280, 17280, 2905495.013830427, std::nullopt}},
      // Fragmented downloads report fractional estimates; whole numbers are
      // rounded to the nearest.
      {"[tandrel] 1023.5 NA 2047.49 1.5 2.5", YtDlpProgress{1024, 2047, 1.5, 3}},
      {"[tandrel] 10 N/A ~ Unknown -", YtDlpProgress{10, std::nullopt, std::nullopt, std::nullopt}},
      {"[tandrel] 0 NA NA NA NA", YtDlpProgress{0, std::nullopt, std::nullopt, std::nullopt}},
      // Not numbers: nan, inf, beyond a double, beyond 64 bits, partly numeric.
      {"[tandrel] 5 nan inf -inf NaN", YtDlpProgress{5, std::nullopt, std::nullopt, std::nullopt}},
      {"[tandrel] 5 1e400 1e19 1e400 9.3e18",
       YtDlpProgress{5, std::nullopt, std::nullopt, std::nullopt}},
      {"[tandrel] 5 12abc 0x10 +7 1,5", YtDlpProgress{5, std::nullopt, std::nullopt, std::nullopt}},
      {"[tandrel] 9.2e18 -9.2e18 NA 1e300 NA",
       YtDlpProgress{9200000000000000000, -9200000000000000000, 1e300, std::nullopt}},
      // White space of any kind and amount; text before the marker and
      // fields past the fifth do not matter.
      {"  [tandrel]\t 100 \t 200   300 \r 4.5  6  extra fields\r", YtDlpProgress{100, 200, 4.5, 6}},
      {"[download] [tandrel] 1 2 3 4 5", YtDlpProgress{1, 2, 4.0, 5}},
      // No progress line.
      {"[tandrel] NA NA NA NA NA", std::nullopt},
      {"[tandrel] nan 1 2 3 4", std::nullopt},
      {"[tandrel] inf 1 2 3 4", std::nullopt},
      {"[tandrel] 1e400 1 2 3 4", std::nullopt},
      {"[tandrel] 100 200", std::nullopt},
      {"[tandrel] 1 2 3 4", std::nullopt},
      {"[tandrel] 1 2 3 4    ", std::nullopt},
      {"[tandrel]", std::nullopt},
      {"[download]  45.2% of 10.00MiB at 1.00MiB/s ETA 00:05", std::nullopt},
      {"tandrel 1 2 3 4 5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseYtDlpProgressLine(c.line), c.expected) << c.line;
  }
}

class YtDlpLineHandlerTest : public ::testing::Test {
 protected:
  YtDlpLineHandler handler_{[this](const YtDlpProgress& p) { progress_.push_back(p); },
                            [this](const std::string& s) { statuses_.push_back(s); }};
  std::vector<YtDlpProgress> progress_;
  std::vector<std::string> statuses_;
};

TEST_F(YtDlpLineHandlerTest, SendsProgressAndStepsAndKeepsTheFinalPath) {
  for (const char* line : {
           "[tandrel] 1024 4096 NA NA NA",
           "[info] abc: Writing video subtitles to: /p/T [abc].en.vtt",
           "[SubtitlesConvertor] Converting subtitles",
           "[Merger] Merging formats into \"/p/T [abc].mp4\"",
           "[VideoRemuxer] Not remuxing \"/p/T [abc].mp4\"; already is in target format mp4",
           "[tandrel] 1 2",
           "[tandrel-file]  /p/T [abc].mp4  ",
           "[download] 100% of 4.00KiB",
       }) {
    handler_.handleLine(line);
  }
  EXPECT_EQ(progress_, (std::vector<YtDlpProgress>{{1024, 4096, std::nullopt, std::nullopt}}));
  EXPECT_EQ(statuses_,
            (std::vector<std::string>{"Mengambil subtitle…", "Menggabungkan video & audio…",
                                      "Menggabungkan video & audio…"}));
  EXPECT_EQ(handler_.finalPath(), "/p/T [abc].mp4");
  handler_.forgetFinalPath();
  EXPECT_EQ(handler_.finalPath(), std::nullopt);
}

// A video's title is the site's text and may look like a progress line; the
// final-path line still names the file.
TEST_F(YtDlpLineHandlerTest, FinalPathWhoseTitleLooksLikeProgressIsAPath) {
  handler_.handleLine("[tandrel-file]/p/[tandrel] 1 2 3 4 5 [abc].mp4");
  EXPECT_EQ(handler_.finalPath(), "/p/[tandrel] 1 2 3 4 5 [abc].mp4");
  EXPECT_TRUE(progress_.empty());
}

}  // namespace
}  // namespace tandrel
