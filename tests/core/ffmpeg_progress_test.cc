/*
 * Feeds single lines of FFmpeg's progress output to the parser and checks both its answer and the
 * position it keeps. Time lines only move the position, and a "progress" line turns it into a
 * fraction.
 */
#include "core/ffmpeg_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandrel {
namespace {

TEST(FfmpegProgress, LinesMoveThePositionAndProgressLinesAnswer) {
  // For example, 2500000 µs is stored as 2500 ms, and 2500 / 10000 gives 0.25. The fraction is
  // capped at 1.0 while the position is not, and a duration of 0 gives 0.0 until "end".
  struct Case {
    const char* name;
    int64_t durationMs;
    std::vector<std::string> lines;
    std::optional<double> lastAnswer;
    int64_t positionMs;
  };
  const Case cases[] = {
      {"quarter", 10000, {"out_time_us=2500000", "progress=continue"}, 0.25, 2500},
      {"unknown duration", 0, {"out_time_us=2500000", "progress=continue"}, 0.0, 2500},
      {"out_time_ms carries microseconds",
       20000,
       {"out_time_ms=12000000", "progress=continue"},
       0.6,
       12000},
      {"keys and values trimmed",
       10000,
       {"  out_time_us = 5000000 ", " progress =continue"},
       0.5,
       5000},
      {"past the duration", 1000, {"out_time_us=3000000", "progress=continue"}, 1.0, 3000},
      {"end whatever the position", 0, {"progress=end"}, 1.0, 0},
      {"N/A keeps the position",
       10000,
       {"out_time_us=1000000", "out_time_us=N/A"},
       std::nullopt,
       1000},
      {"negative keeps the position",
       10000,
       {"out_time_us=1000000", "out_time_us=-5"},
       std::nullopt,
       1000},
      {"partly numeric keeps the position",
       10000,
       {"out_time_us=1000000", "out_time_us=12x"},
       std::nullopt,
       1000},
      {"speed and frame are ignored", 10000, {"speed=1.5x", "frame=12"}, std::nullopt, 0},
      {"no key", 10000, {"=progress=end"}, std::nullopt, 0},
      {"no equals sign", 10000, {"progress end"}, std::nullopt, 0},
      {"empty line", 10000, {""}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    FfmpegProgress state{c.durationMs, 0};
    std::optional<double> answer;
    // Only the answer to the last line is kept, so a case ending in a time line expects none.
    for (const auto& line : c.lines) answer = parseFfmpegProgressLine(state, line);
    EXPECT_EQ(answer, c.lastAnswer) << c.name;
    EXPECT_EQ(state.positionMs, c.positionMs) << c.name;
  }
}

}  // namespace
}  // namespace tandrel
