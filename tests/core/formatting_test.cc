/*
 * Fixes the exact text that times, angles, percentages, file names and byte counts turn into, and
 * the times that typed text is read as. The tests are tables of input and expected result, and the
 * input is streamed into the message so that a failing row can be told apart. Both parsers run
 * over the same rows: where parseTimecode throws ValidationFailure, tryParseTimecode must return
 * nullopt.
 */
#include "core/formatting.h"
#include "core/value_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

TEST(FormatTimecode, Cases) {
  struct Case {
    int64_t ms;
    bool withMillis;
    const char* expected;
  };
  // Hours appear only from 3600000 ms on: 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4, hence
  // 1:02:03.004. Without milliseconds the rest is cut off, not rounded, so 59999 stays 00:59.
  const Case cases[] = {
      {0, true, "00:00.000"},           {65432, true, "01:05.432"},  {3723004, true, "1:02:03.004"},
      {36000000, true, "10:00:00.000"}, {-1500, true, "-00:01.500"}, {59999, false, "00:59"},
      {3600000, false, "1:00:00"},      {999, true, "00:00.999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatTimecode(c.ms, c.withMillis), c.expected) << c.ms;
  }
}

TEST(FormatDegreesAndPercentOneDecimal, RoundHalfAwayFromZero) {
  struct Case {
    double value;
    const char* degrees;
    const char* percent;
  };
  // The percent form multiplies by 100 and the degree form does not: 0.0125 is 1.25 percent, shown
  // as 1.3%, but 0°. Negative values that round to zero lose their sign, as -0.4 does in degrees.
  // Values that are not finite, or are as large as 1e30, show a dash.
  const Case cases[] = {
      {0, "0°", "0.0%"},           {12.5, "13°", "1250.0%"}, {-12.5, "-13°", "-1250.0%"},
      {-0.4, "0°", "-40.0%"},      {0.0125, "0°", "1.3%"},   {0.02, "0°", "2.0%"},
      {359.6, "360°", "35960.0%"}, {-0.00004, "0°", "0.0%"}, {0.004, "0°", "0.4%"},
      {NAN, "–°", "–%"},           {INFINITY, "–°", "–%"},   {1e30, "–°", "–%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDegrees(c.value), c.degrees) << c.value;
    EXPECT_EQ(formatPercentOneDecimal(c.value), c.percent) << c.value;
  }
}

TEST(ParseTimecode, ReadsTheTypedForms) {
  // A comma works as a decimal sign, so "1,250" is 1250 ms. The fraction counts by place, which
  // makes "1.05" 1050 ms and not 1005. Minutes may pass 59 when there are no hours or the hours
  // are zero: 75 * 60000 = 4500000.
  const std::pair<const char*, int64_t> cases[] = {
      {"1:02:03.5", 3723500},
      {"02:03", 123000},
      {" 45 ", 45000},
      {"\t45\n", 45000},
      {"90", 90000},
      {"75:00", 4500000},
      {"0:75:00", 4500000},
      {"1,250", 1250},
      {"1.05", 1050},
      {"0:0:0.999", 999},
      // Seconds are free without a colon part; hours without limit.
      {"3600", 3600000},
      {"100:00:00", 360000000},
  };
  for (const auto& [text, ms] : cases) {
    EXPECT_EQ(parseTimecode(text), ms) << text;
    EXPECT_EQ(tryParseTimecode(text), ms) << text;
  }
}

TEST(ParseTimecode, RejectsWithTheMessageOfTheFaultQuotingTheTypedText) {
  enum class Fault { format, seconds, minutes };
  // "1:75:00" is a fault of the minutes because its hours are not zero, unlike "0:75:00" above. A
  // fourth fraction digit, a sign, an empty group or a blank inside the time is a fault of the
  // format.
  const std::pair<std::string, Fault> cases[] = {
      {"1:60", Fault::seconds},
      {"1:2:60", Fault::seconds},
      {"1:75:00", Fault::minutes},
      {" 1.2345 ", Fault::format},
      {"1:2:3:4", Fault::format},
      {"-5", Fault::format},
      {"1m", Fault::format},
      {"", Fault::format},
      {"   ", Fault::format},
      {"1:", Fault::format},
      {":30", Fault::format},
      {"1.", Fault::format},
      {"1 :30", Fault::format},
      {std::string(30, '9'), Fault::format},
      // Each group fits in 64 bits, the total in ms does not.
      {"9999999999999:00:00", Fault::format},
      {"99999999999999999", Fault::format},
      {"9223372036854775:00", Fault::format},
      // Arabic-Indic digits are digits to Unicode, not to a time.
      {"\u0661:\u0663\u0660", Fault::format},
      {"\uff11:30", Fault::format},
  };
  const AppLocalizations& texts = currentTexts();
  for (const auto& [text, fault] : cases) {
    // The message is built from the text as typed, including outer blanks such as those of "
    // 1.2345 ".
    const std::string expected = fault == Fault::format    ? texts.timeFormatInvalid(text)
                                 : fault == Fault::seconds ? texts.timeSecondsOutOfRange(text)
                                                           : texts.timeMinutesOutOfRange(text);
    try {
      parseTimecode(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const ValidationFailure& failure) {
      EXPECT_EQ(failure.message(), expected) << text;
    }
    EXPECT_EQ(tryParseTimecode(text), std::nullopt) << text;
  }
}

TEST(ParseTimecode, ReadsUpToTheLargestTimeAndNoFurther) {
  // INT64_MAX is 9223372036854775807. The hours give 2562047788015 * 3600000 =
  // 9223372036854000000, and 12:55.807 adds the remaining 775807, so one more millisecond no
  // longer fits.
  EXPECT_EQ(parseTimecode("2562047788015:12:55.807"), INT64_MAX);
  EXPECT_EQ(tryParseTimecode("2562047788015:12:55.808"), std::nullopt);
  EXPECT_EQ(tryParseTimecode("2562047788015:12:56"), std::nullopt);
}

TEST(FormatFrameTimecode, Cases) {
  // The last group counts whole frames at 30 per second: 999 ms is 29.97 frames and gives 29, 33
  // ms is 0.99 and gives 0, 34 ms is 1.02 and gives 1. A negative time counts as zero.
  const std::pair<int64_t, const char*> cases[] = {
      {3723004, "01:02:03:00"},    {999, "00:00:00:29"}, {-1, "00:00:00:00"},
      {33, "00:00:00:00"},         {34, "00:00:00:01"},  {0, "00:00:00:00"},
      {360000000, "100:00:00:00"},
  };
  for (const auto& [ms, expected] : cases) EXPECT_EQ(formatFrameTimecode(ms), expected) << ms;
}

TEST(FileNameOf, Cases) {
  // Slash and backslash both separate, even mixed in one path, and a trailing separator leaves an
  // empty name.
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
  // The unit follows from the exact count, before rounding: kMb - 1 is still below one MB, so its
  // 1023.999 KB print as 1024.0 KB. TB is the largest unit in the table, and 1024 of them stay TB.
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
