/*
 * Pins the findings of checkForPlatform() for a table of small reels, then the helpers around it:
 * error detection, labels and total duration. The builders at the top make segments, reels and
 * expected issues, and one loop compares the whole list of issues for each table row. Expected
 * messages are built from currentTexts(), so a change of wording or language does not break the
 * table, while a change of order, level or segment does.
 */
#include "timeline/reel_check.h"

#include <gtest/gtest.h>

#include "core/formatting.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel.h"

namespace tandrel {
namespace {

ReelSegment seg(std::string id, std::string asset, SegmentType type, int64_t start, int64_t end) {
  return ReelSegment{.id = std::move(id),
                     .assetId = std::move(asset),
                     .type = type,
                     .startMs = start,
                     .endMs = end};
}
ReelSegment hook(std::string id, int64_t start, int64_t end, std::string asset = "a") {
  return seg(std::move(id), std::move(asset), SegmentType::hook, start, end);
}
ReelSegment clip(std::string id, int64_t start, int64_t end, std::string asset = "a") {
  return seg(std::move(id), std::move(asset), SegmentType::clip, start, end);
}
Reel checkedReel(std::vector<ReelSegment> segments) {
  return Reel{}.withSegments(std::move(segments));
}

// One row of the table. durations maps an asset id to its source length in milliseconds; a segment
// whose asset has no entry there is reported as having no source.
struct CheckCase {
  const char* name;
  Reel reel;
  std::map<std::string, int64_t> durations;
  ReelCheckOptions options;
  std::vector<ReelIssue> expected;
};

// Without a segment id the issue concerns the reel as a whole, as with the platform limit.
ReelIssue error(std::string message, std::optional<std::string> segment = std::nullopt) {
  return {IssueLevel::error, std::move(message), std::move(segment)};
}
ReelIssue warning(std::string message, std::optional<std::string> segment = std::nullopt) {
  return {IssueLevel::warning, std::move(message), std::move(segment)};
}

TEST(ReelCheck, FindingsOfTheTable) {
  const AppLocalizations& t = currentTexts();
  // a60 knows one source, "a", of 60 seconds, which is also the default asset of hook() and
  // clip().
  const std::map<std::string, int64_t> a60{{"a", 60'000}};
  const auto tc = [](int64_t ms) { return formatTimecode(ms, false); };
  // The order inside expected counts: findings about the hook come first, then the errors of the
  // segments in stored order, then overlaps, then the platform limit. The missing source case
  // shows the last three: two errors, the overlap of 0 to 50,000 with 10,000 to 50,000, and a
  // total of 50,000 + 40,000 = 90,000 ms against the 60 seconds of classic60. An overlap is
  // attached to the later stored segment but names both starts, the earlier stored one first, as
  // in 59,000 before 1,000.
  const std::vector<CheckCase> cases{
      {"no segments, no other content", checkedReel({}), {}, {}, {error(t.reelHasNoClips())}},
      {"no segments, other content from 1 ms", checkedReel({}), {}, {.otherContentEndMs = 1}, {}},
      {"299 ms is too short",
       checkedReel({hook("h", 0, 1000), clip("c", 2000, 2299)}),
       a60,
       {},
       {error(t.reelSegmentTooShort(t.reelClipLabel(1)), "c")}},
      {"300 ms passes", checkedReel({hook("h", 0, 1000), clip("c", 2000, 2300)}), a60, {}, {}},
      {"end at the source's end passes, 1 ms more fails",
       checkedReel({hook("h", 0, 1000), clip("c1", 59'000, 60'000), clip("c2", 1000, 60'001)}),
       a60,
       {},
       {error(t.reelSegmentPastVideoEnd(t.reelClipLabel(2), tc(60'000)), "c2"),
        warning(t.reelSegmentsOverlap(tc(59'000), tc(1000)), "c2")}},
      {"missing source: only its error, still overlaps and counts",
       checkedReel({hook("h", 0, 50'000, "gone"), clip("c", 10'000, 50'000, "gone")}),
       a60,
       {.target = PlatformLimit::classic60},
       {error(t.reelSegmentSourceMissing(t.hook()), "h"),
        error(t.reelSegmentSourceMissing(t.reelClipLabel(1)), "c"),
        warning(t.reelSegmentsOverlap(tc(0), tc(10'000)), "c"),
        warning(t.reelExceedsPlatformLimit(tc(90'000), platformLimitLabel(PlatformLimit::classic60),
                                           60))}},
      {"start equal to end: invalid range, not too short",
       checkedReel({hook("h", 0, 1000), clip("c", 5000, 5000)}),
       a60,
       {},
       {error(t.reelSegmentStartNotBeforeEnd(t.reelClipLabel(1)), "c")}},
      {"three overlapping segments: a warning on each later one",
       checkedReel({hook("h", 0, 3000), clip("c1", 1000, 4000), clip("c2", 2000, 5000)}),
       a60,
       {},
       {warning(t.reelSegmentsOverlap(tc(0), tc(1000)), "c1"),
        warning(t.reelSegmentsOverlap(tc(0), tc(2000)), "c2"),
        warning(t.reelSegmentsOverlap(tc(1000), tc(2000)), "c2")}},
      {"touching segments do not overlap; other sources never do",
       checkedReel({hook("h", 0, 3000), clip("c1", 3000, 6000), clip("c2", 0, 3000, "b")}),
       {{"a", 60'000}, {"b", 60'000}},
       {},
       {}},
      {"total exactly at the limit: no warning",
       checkedReel({hook("h", 0, 30'000), clip("c", 30'000, 60'000)}),
       a60,
       {.target = PlatformLimit::classic60},
       {}},
      {"two hooks, both named by the hook label; no hook when clips only",
       checkedReel({hook("h1", 0, 100), hook("h2", 1000, 1100)}),
       a60,
       {},
       {warning(t.reelMoreThanOneHook()), error(t.reelSegmentTooShort(t.hook()), "h1"),
        error(t.reelSegmentTooShort(t.hook()), "h2")}},
      {"clip numbers count clips in stored order, a hook stored after them",
       checkedReel({clip("c1", 0, 1000), clip("c2", 2000, 2100), hook("h", 5000, 6000)}),
       a60,
       {},
       {error(t.reelSegmentTooShort(t.reelClipLabel(2)), "c2")}},
      {"no hook", checkedReel({clip("c1", 0, 1000)}), a60, {}, {warning(t.reelNoHookAtStart())}},
      {"unlimited ends before the length test",
       checkedReel({hook("h", 0, 600'000), clip("c", 600'000, 3'600'000)}),
       {{"a", 4'000'000}},
       {.target = PlatformLimit::unlimited},
       {}},
  };
  for (const auto& c : cases) {
    // Compares complete vectors, so an extra, absent or reordered issue fails the row; the
    // streamed name tells which row it was.
    EXPECT_EQ(checkForPlatform(c.reel, c.durations, c.options), c.expected) << c.name;
  }
}

TEST(ReelCheck, ErrorsDecide) {
  // An empty list passes and warnings alone do not block; one error among them is enough.
  EXPECT_TRUE(hasNoErrors({}));
  EXPECT_TRUE(hasNoErrors({warning("w")}));
  EXPECT_FALSE(hasNoErrors({warning("w"), error("e")}));
  EXPECT_TRUE(isErrorIssue(error("e")));
  EXPECT_FALSE(isErrorIssue(warning("w")));
}

TEST(ReelCheck, Labels) {
  // The seconds are appended for a limit that has them; unlimited gets its bare label, as the
  // expectation below shows.
  EXPECT_EQ(platformLimitLabelWithSeconds(PlatformLimit::shorts), "YouTube Shorts (180s)");
  EXPECT_EQ(platformLimitLabel(PlatformLimit::tiktok), "TikTok");
  EXPECT_EQ(platformLimitLabel(PlatformLimit::classic60), currentTexts().platformLimitClassic60());
  EXPECT_EQ(platformLimitLabelWithSeconds(PlatformLimit::unlimited),
            currentTexts().platformLimitUnlimited());
  EXPECT_EQ(reframeModeLabel(ReframeMode::fitBlur), currentTexts().reframeModeFitBlur());
  EXPECT_EQ(fallbackLabel(ReframeMode::autoFaceMulti), "Crop otomatis (multi wajah)");
  EXPECT_TRUE(isUnlimited(PlatformLimit::unlimited));
  EXPECT_FALSE(isUnlimited(PlatformLimit::classic90));
  // Lookup goes by the enumerator's spelling, not by the label shown to the user, and is
  // case-sensitive: "TikTok" yields no value.
  EXPECT_EQ(platformLimitNamed("tiktok"), PlatformLimit::tiktok);
  EXPECT_EQ(platformLimitNamed("TikTok"), std::nullopt);
}

TEST(ReelCheck, TotalDurationSumsLengthsAndAReversedSegmentLowersIt) {
  EXPECT_EQ(checkedReel({}).totalDurationMs(), 0);
  // Lengths are summed with their sign and not clamped at zero: 1000 + (3000 - 5000) = -1000.
  EXPECT_EQ(checkedReel({hook("h", 0, 1000), clip("c", 5000, 3000)}).totalDurationMs(), -1000);
}

}  // namespace
}  // namespace tandrel
