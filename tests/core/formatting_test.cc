#include "core/formatting.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

TEST(FormatTimecode, Cases) {
  struct Case {
    int64_t ms;
    bool withMillis;
    const char* expected;
  };
  const Case cases[] = {
      {0, true, "00:00.000"},           {65432, true, "01:05.432"},  {3723004, true, "1:02:03.004"},
      {36000000, true, "10:00:00.000"}, {-1500, true, "-00:01.500"}, {59999, false, "00:59"},
      {3600000, false, "1:00:00"},      {999, true, "00:00.999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatTimecode(c.ms, c.withMillis), c.expected) << c.ms;
  }
}

TEST(FormatFrameTimecode, Cases) {
  const std::pair<int64_t, const char*> cases[] = {
      {3723004, "01:02:03:00"},    {999, "00:00:00:29"}, {-1, "00:00:00:00"},
      {33, "00:00:00:00"},         {34, "00:00:00:01"},  {0, "00:00:00:00"},
      {360000000, "100:00:00:00"},
  };
  for (const auto& [ms, expected] : cases) EXPECT_EQ(formatFrameTimecode(ms), expected) << ms;
}

TEST(FileNameOf, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/a/video.mp4", "video.mp4"},  {"C:\\Users\\a\\clip.mov", "clip.mov"},
      {"plain.txt", "plain.txt"},          {"/home/a/", ""},
      {"mixed/dir\\name.wav", "name.wav"}, {"", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(fileNameOf(path), expected) << path;
}

TEST(EmptyTextBuilder, IgnoresArguments) { EXPECT_EQ(emptyTextBuilder(1, "x", 2.0), ""); }

TEST(Formatting, FormatBytesChoosesTheUnitBeforeRounding) {
  constexpr int64_t kKb = 1024;
  constexpr int64_t kMb = kKb * kKb;
  constexpr int64_t kTb = kMb * kMb;
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {kMb - 1, "1024.0 KB"},
      {kMb, "1.0 MB"},
      {3 * kMb * kKb / 2, "1.5 GB"},
      {kTb, "1.0 TB"},
      {1024 * kTb, "1024.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatBytes(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tandrel
