/*
 * Checks two passes that rewrite an FFmpeg argument list: one adds decoder and thread options, the
 * other swaps an inline filter graph for a script file. The results are joined with spaces and
 * compared as whole texts, so a moved, lost or repeated argument fails as surely as a wrong value.
 */
#include "render/command_passes.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(AddDecodeAndThreadOptions, Cases) {
  // a.MP4 and b.mov get decoder threads; the looped bg.mp4, the still image and the path with .mp4
  // only in a folder name get none. b.mov already names a hwaccel, so the vaapi case leaves it
  // alone.
  const std::vector<std::string> args = {
      "-ss",  "0.000",        "-i",       "file:/m/a.MP4", "-loop", "1",
      "-t",   "2.000",        "-i",       "/m/bg.mp4",     "-i",    "/m/still.png",
      "-i",   "/m.mp4/noext", "-hwaccel", "videotoolbox",  "-i",    "/m/b.mov",
      "-map", "[vout]",       "out.mp4"};
  struct Case {
    RenderDecodeOptions options;
    // Two processors give 2 threads and twelve give 6.
    int processors;
    // Null means the arguments come back unchanged.
    const char* expected;
  } cases[] = {
      {{false, std::nullopt, false}, 8, nullptr},
      {{true, std::nullopt, false},
       2,
       "-filter_complex_threads 2 -ss 0.000 -threads 2 -i file:/m/a.MP4 -loop 1 -t 2.000 -i "
       "/m/bg.mp4 -i /m/still.png -i /m.mp4/noext -hwaccel videotoolbox -threads 2 -i /m/b.mov "
       "-map [vout] -threads 2 out.mp4"},
      {{true, HwDecode::vaapi, false},
       12,
       "-filter_complex_threads 6 -ss 0.000 -hwaccel vaapi -threads 6 -i file:/m/a.MP4 -loop 1 "
       "-t 2.000 -i /m/bg.mp4 -i /m/still.png -i /m.mp4/noext -hwaccel videotoolbox -threads 6 "
       "-i /m/b.mov -map [vout] -threads 6 out.mp4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::joinedText(addDecodeAndThreadOptions(c.options, args, c.processors)),
              c.expected ? c.expected : testing::joinedText(args));
}

TEST(UseFilterGraphScript, ReplacesTheGraphAndKeepsTheRest) {
  const std::vector<std::string> args = {"-i",   "a.mp4",  "-filter_complex", "[0:v]null[vout]",
                                         "-map", "[vout]", "out.mp4"};
  EXPECT_EQ(testing::joinedText(useFilterGraphScript(args, "r.filtergraph", 7)),
            "-i a.mp4 -/filter_complex r.filtergraph -map [vout] out.mp4");
  EXPECT_EQ(testing::joinedText(useFilterGraphScript(args, "r.filtergraph", std::nullopt)),
            "-i a.mp4 -/filter_complex r.filtergraph -map [vout] out.mp4");
  // Major version 5 gets the older option name; version 7 and an unknown version get the newer
  // one.
  EXPECT_EQ(testing::joinedText(useFilterGraphScript(args, "r.filtergraph", 5)),
            "-i a.mp4 -filter_complex_script r.filtergraph -map [vout] out.mp4");
  // An option with no value after it is left as it is.
  const std::vector<std::string> last = {"-i", "a.mp4", "-filter_complex"};
  EXPECT_EQ(useFilterGraphScript(last, "x", 7), last);
  const std::vector<std::string> none = {"-i", "a.mp4", "out.mp4"};
  EXPECT_EQ(useFilterGraphScript(none, "x", 7), none);
}

}  // namespace
}  // namespace tandrel
