/*
 * Checks the round trip between typed clip lines and reel segments. Text goes through
 * parseQuickClipText, which yields numbered lines and numbered errors; buildQuickClipSegments then
 * merges the parsed lines into an existing reel, and segmentTextLines writes segments back as text
 * that the parser must read to the same values. Expected messages come from currentTexts(), so a
 * change of wording does not break the tests. Sources are typed as one-based numbers such as @2
 * and become asset ids only in the building step.
 */
#include "clipper/quick_clip_text.h"

#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// One row of the table below. The rows fill it by position, so the order of the fields matters:
// text, type, start, end, label, source. A non-empty error switches the row to the failure branch,
// where the other expectations are not compared.
struct LineCase {
  std::string text;
  // Expected line (when no error is expected).
  SegmentType type = SegmentType::clip;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string label{};
  // The number as typed after @, one-based; nullopt when the line names no source.
  std::optional<int> source{};
  // Expected error message instead.
  std::string error{};
};

// Leaves the type and times at their defaults, as the loop does not look at them once an error is
// set.
LineCase failing(std::string text, std::string error) {
  LineCase c{.text = std::move(text)};
  c.error = std::move(error);
  return c;
}

TEST(QuickClipText, ParsesOneLine) {
  const std::string notRecognized = currentTexts().bulkLineFormatNotRecognized();
  // Times are worked out in milliseconds: 3:02 is 3 * 60 + 2 = 182 s, so 182000. Minutes may pass
  // 59 when no hours are given (75:30 is 4530 s), but not after an hour, so 1:75:00 fails. Comma
  // and point both start a fraction. The row with a NUL byte passes its length of 10, since a
  // plain literal would end at the NUL and turn into a valid line.
  const std::vector<LineCase> cases{
      {"Hook 5 - 10", SegmentType::hook, 5000, 10000},
      {"Clip 10 - 20", SegmentType::clip, 10000, 20000},
      {"Clip 2: 3:02 - 3:30", SegmentType::clip, 182000, 210000},
      {"5 - 10", SegmentType::clip, 5000, 10000},
      {"POTONG 1 0:05 to 0:09 intro", SegmentType::clip, 5000, 9000, "intro"},
      failing("hooks 1 - 2", notRecognized),
      {"Clip 1 @2 1:00 - 1:10", SegmentType::clip, 60000, 70000, "", 2},
      failing("@0 1:00 - 1:10", currentTexts().bulkSourceNumbersStartAtOne()),
      {"@3 1:00 - 1:10", SegmentType::clip, 60000, 70000, "", 3},
      failing("1:00 - 1:00", currentTexts().endMustBeAfterStart()),
      failing("1:65 - 2:00", currentTexts().timeSecondsOutOfRange("1:65")),
      {"0:01,5 - 0:02", SegmentType::clip, 1500, 2000},
      {"Clip #2: 3:02 – 3:30", SegmentType::clip, 182000, 210000},
      {"Klip 3 — 4", SegmentType::clip, 3000, 4000},
      {"Hook: 5 - 10", SegmentType::hook, 5000, 10000},
      {"5 TO 10", SegmentType::clip, 5000, 10000},
      {"  hook 1 sampai 2   the  end  ", SegmentType::hook, 1000, 2000, "the  end"},
      {"1 s/d 2", SegmentType::clip, 1000, 2000},
      {"75:30 ke 75:31", SegmentType::clip, 4530000, 4531000},
      failing("1:75:00 - 2:00:00", currentTexts().timeMinutesOutOfRange("1:75:00")),
      {"1:02.5 - 1:03", SegmentType::clip, 62500, 63000},
      {"1:00:00 - 1:00:01.250 x", SegmentType::clip, 3600000, 3601250, "x"},
      {"Clip 1 @2: 4 - 5", SegmentType::clip, 4000, 5000, "", 2},
      // Digits of other scripts are not times.
      failing("٥ - ١٠", notRecognized),
      failing("Clip 1 @٢ 1 - 2", notRecognized),
      failing("1234567890123456789012345 - 1234567890123456789012346", notRecognized),
      failing("@99999999999999999999 1 - 2", notRecognized),
      failing("5 - 10 \xff\xfe", notRecognized),
      failing(std::string("5 - 10 a\0b", 10), notRecognized),
      failing("five - ten", notRecognized),
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    const QuickClipParse parse = parseQuickClipText(c.text);
    if (!c.error.empty()) {
      // A bad line yields no parsed line and exactly one error, numbered 1 because each text here
      // is a single line.
      EXPECT_TRUE(parse.lines.empty());
      EXPECT_EQ(parse.errors, (std::vector<QuickClipError>{{1, c.error}}));
      continue;
    }
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(parse.errors.empty()) << parse.errors.front().message;
    EXPECT_EQ(parse.lines,
              (std::vector<QuickClipLine>{{1, c.type, c.startMs, c.endMs, c.label, c.source}}));
  }
}

TEST(QuickClipText, EveryLineIsTriedAndNumbered) {
  const QuickClipParse parse = parseQuickClipText(
      "# comment\r\n"
      "\r\n"
      "Hook 5 - 10\r\n"
      "   \n"
      "12345678901234567890123456 - 2\n"
      "Clip 1 20 - 30 second\r\n"
      "nonsense\n"
      "# 1 - 2");
  EXPECT_EQ(parse.lines, (std::vector<QuickClipLine>{
                             {3, SegmentType::hook, 5000, 10000, "", std::nullopt},
                             {6, SegmentType::clip, 20000, 30000, "second", std::nullopt}}));
  const std::string notRecognized = currentTexts().bulkLineFormatNotRecognized();
  EXPECT_EQ(parse.errors, (std::vector<QuickClipError>{{5, notRecognized}, {7, notRecognized}}));
  EXPECT_TRUE(parseQuickClipText("").lines.empty());
  // Text with nothing but blanks and comments is not an error; it just gives no lines.
  EXPECT_FALSE(parseQuickClipText("\n\n#x\n").hasErrors());
}

ReelSegment seg(const std::string& id, const std::string& asset) {
  return ReelSegment{.id = id, .assetId = asset, .startMs = 0, .endMs = 1000};
}

std::vector<std::string> idsOrAssets(const std::vector<ReelSegment>& segments) {
  // Existing segments by id, new ones by "new:" and their asset.
  std::vector<std::string> out;
  // The id length tells the two apart: ids made by the tests have at most three characters,
  // generated ones have 36. A longer test id would be listed as new.
  for (const auto& s : segments) out.push_back(s.id.size() <= 3 ? s.id : "new:" + s.assetId);
  return out;
}

// Replacing removes the segments of the sources named in the text and of the default source, then
// puts the new ones where the first removed segment stood. With "@2 1 - 2" and default A, both B
// and A go, which leaves c1, and the new B segment takes the place of b1 at the front. Appending
// leaves the existing order alone.
TEST(QuickClipText, BuildsAndMergesSegments) {
  // The order gives the typed numbers their meaning: @1 is A, @2 is B and @3 is C.
  const std::vector<std::string> sources{"A", "B", "C"};
  // Other sources' segments around the default source's.
  const std::vector<ReelSegment> existing{seg("b1", "B"), seg("a1", "A"), seg("c1", "C"),
                                          seg("a2", "A"), seg("b2", "B")};
  struct Case {
    std::string name;
    std::string text;
    bool replace;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"append", "Hook 1 - 2\n@3 3 - 4", false, {"b1", "a1", "c1", "a2", "b2", "new:A", "new:C"}},
      {"replace in the middle", "1 - 2\n3 - 4", true, {"b1", "new:A", "new:A", "c1", "b2"}},
      {"replace also takes the default source", "@2 1 - 2", true, {"new:B", "c1"}},
      {"replace after other sources' segments", "@3 1 - 2", true, {"b1", "new:C", "b2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built =
        buildQuickClipSegments(parseQuickClipText(c.text), existing, c.replace, "A", sources);
    EXPECT_EQ(idsOrAssets(built), c.expected);
  }
  // Nothing of the touched sources in the reel: the new ones go at the end.
  const auto appended =
      buildQuickClipSegments(parseQuickClipText("@3 1 - 2"), {seg("b1", "B")}, true, "A", sources);
  EXPECT_EQ(idsOrAssets(appended), (std::vector<std::string>{"b1", "new:C"}));

  const auto fresh =
      buildQuickClipSegments(parseQuickClipText("Hook 1 - 2 Big news"), {}, false, "A", sources);
  // Fatal on purpose: the checks below index the first element.
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].type, SegmentType::hook);
  EXPECT_EQ(fresh[0].label, "Big news");
  // A new segment starts with its crop in the middle of the picture and not marked as set by hand.
  EXPECT_EQ(fresh[0].cropX, 0.5);
  EXPECT_EQ(fresh[0].cropY, 0.5);
  EXPECT_FALSE(fresh[0].manualCrop);
  EXPECT_EQ(fresh[0].id.size(), 36u);
}

// The parser accepts @3 because it is not given the list of sources; the range check happens while
// building. One bad line fails the whole build, although the first line is valid.
TEST(QuickClipText, SourceBeyondTheSourcesBuildsNothing) {
  const QuickClipParse parse = parseQuickClipText("1 - 2\n\n@3 1:00 - 1:10");
  ASSERT_FALSE(parse.hasErrors());
  try {
    (void)buildQuickClipSegments(parse, {seg("a1", "A")}, true, "A", {"A", "B"});
    FAIL() << "no failure";
  } catch (const ValidationFailure& failure) {
    // The line is the third with the blank one counted, the source asked for is 3, and two sources
    // exist.
    EXPECT_EQ(failure.message(), currentTexts().bulkLineUnknownSource(3, 3, 2));
  }
}

// 3'725'125 ms is 1 h, 2 min and 5.125 s, written 1:02:05.125; the hour is left out when it is
// zero. Clips are numbered among themselves, so the hook between them does not use up a number.
// The label "2 - 3 intro" looks like a range and must still come back as a label.
TEST(QuickClipText, WrittenLinesReadBack) {
  const std::vector<ReelSegment> segments{
      {.id = "c1", .type = SegmentType::clip, .startMs = 3'725'125, .endMs = 3'730'000},
      {.id = "h", .type = SegmentType::hook, .startMs = 5000, .endMs = 10000},
      {.id = "c2",
       .type = SegmentType::clip,
       .startMs = 1000,
       .endMs = 2500,
       .label = "2 - 3 intro"},
  };
  const std::string text = segmentTextLines(segments);
  EXPECT_EQ(text,
            "Clip 1 1:02:05.125 - 1:02:10.000\n"
            "Hook 00:05.000 - 00:10.000\n"
            "Clip 2 00:01.000 - 00:02.500 2 - 3 intro");
  const QuickClipParse parse = parseQuickClipText(text);
  ASSERT_FALSE(parse.hasErrors());
  // Has to hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(parse.lines.size(), segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(parse.lines[i].type, segments[i].type);
    EXPECT_EQ(parse.lines[i].startMs, segments[i].startMs);
    EXPECT_EQ(parse.lines[i].endMs, segments[i].endMs);
    EXPECT_EQ(parse.lines[i].label, segments[i].label);
  }
  // A label with a line break stays on its line.
  int counter = 0;
  EXPECT_EQ(
      quickClipLineOf(
          {.type = SegmentType::hook, .startMs = 0, .endMs = 1000, .label = "two\nlines"}, counter),
      "Hook 00:00.000 - 00:01.000 two lines");
  // Writing a hook leaves the clip counter where it was.
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(segmentTextLines({}), "");
}

MediaAsset asset(const std::string& id, const std::string& title,
                 const std::string& localPath = "") {
  MediaAsset a;
  a.id = id;
  a.title = title;
  a.localPath = localPath;
  return a;
}

// The number in brackets is the one-based place in the list, the same number a typed line uses
// after @. The menu drops it when there is a single source. Where the title is a link, the name
// comes from the downloaded file, without its extension and the bracketed part: "My talk
// [a1B2c3_-].mp4" becomes "My talk".
TEST(QuickClipText, SourceLabelsAndMenuEntries) {
  const auto link = asset("l", "https://example.com/watch?v=1", "/p/media/My talk [a1B2c3_-].mp4");
  const std::vector<MediaAsset> two{asset("a", "Interview"), link};
  EXPECT_EQ(sourceLabel(two, "a"), "[1] Interview");
  EXPECT_EQ(sourceLabel(two, "l"), "[2] My talk");
  // An id that is not in the list gives no label instead of an empty one.
  EXPECT_EQ(sourceLabel(two, "x"), std::nullopt);
  EXPECT_EQ(sourceMenuItems(two),
            (std::vector<SourceMenuItem>{{"a", "[1] Interview"}, {"l", "[2] My talk"}}));
  EXPECT_EQ(sourceMenuItems({link}), (std::vector<SourceMenuItem>{{"l", "My talk"}}));
  // A link title without a downloaded file keeps the title.
  EXPECT_EQ(sourceMenuItems({asset("u", "https://x.test/v")}),
            (std::vector<SourceMenuItem>{{"u", "https://x.test/v"}}));
}

}  // namespace
}  // namespace tandrel
