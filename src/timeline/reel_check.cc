/*
 * Runs the checks on a reel in a fixed order and collects a localized message for each finding:
 * the number of hooks, each segment against its source, overlaps between pairs, and last the total
 * length. A reel without segments ends the check early, and an unlimited target skips the length
 * test.
 */
#include "timeline/reel_check.h"

#include <algorithm>

#include "core/formatting.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel.h"
#include "timeline/reel_segment.h"

namespace tandrel {
namespace {

ReelIssue reelIssue(IssueLevel level, std::string message) {
  return {level, std::move(message), std::nullopt};
}

ReelIssue segmentIssue(IssueLevel level, std::string message, const std::string& segmentId) {
  return {level, std::move(message), segmentId};
}

}  // namespace

std::vector<ReelIssue> checkForPlatform(const Reel& reel,
                                        const std::map<std::string, int64_t>& sourceDurations,
                                        const ReelCheckOptions& options) {
  const AppLocalizations& texts = currentTexts();
  std::vector<ReelIssue> issues;
  const auto& segments = reel.segments;
  if (segments.empty()) {
    // Other content that ends at 1 ms or later makes a reel without clips acceptable. Both cases
    // return here, so an empty reel gets no hook warning as well.
    if (options.otherContentEndMs >= 1) return issues;
    issues.push_back(reelIssue(IssueLevel::error, texts.reelHasNoClips()));
    return issues;
  }

  const auto hooks = std::count_if(segments.begin(), segments.end(),
                                   [](const ReelSegment& s) { return s.isHook(); });
  if (hooks == 0) issues.push_back(reelIssue(IssueLevel::warning, texts.reelNoHookAtStart()));
  if (hooks > 1) issues.push_back(reelIssue(IssueLevel::warning, texts.reelMoreThanOneHook()));

  int clipNumber = 0;
  for (const ReelSegment& s : segments) {
    // Hooks take no number: clip, hook, clip are named 1, hook, 2. The counter moves before the
    // source lookup, so a missing source does not shift later numbers.
    const std::string name = s.isHook() ? texts.hook() : texts.reelClipLabel(++clipNumber);
    const auto source = sourceDurations.find(s.assetId);
    if (source == sourceDurations.end()) {
      issues.push_back(segmentIssue(IssueLevel::error, texts.reelSegmentSourceMissing(name), s.id));
      // Without a source duration the other tests of this segment are skipped, so it gets just
      // this one finding.
      continue;
    }
    // An empty or backwards span is reported here only, not as too short too.
    if (s.startMs < 0 || s.startMs >= s.endMs) {
      issues.push_back(
          segmentIssue(IssueLevel::error, texts.reelSegmentStartNotBeforeEnd(name), s.id));
    } else if (s.lengthMs() < kMinSegmentMs) {
      issues.push_back(segmentIssue(IssueLevel::error, texts.reelSegmentTooShort(name), s.id));
    }
    // Tested apart from the span, so a segment can get both findings. Ending exactly at the
    // source's end passes.
    if (source->second < s.endMs) {
      issues.push_back(segmentIssue(
          IssueLevel::error,
          texts.reelSegmentPastVideoEnd(name, formatTimecode(source->second, false)), s.id));
    }
  }

  // Every ordered pair; reels hold a handful of segments.
  for (size_t j = 1; j < segments.size(); ++j) {
    const ReelSegment& later = segments[j];
    for (size_t i = 0; i < j; ++i) {
      const ReelSegment& earlier = segments[i];
      if (earlier.assetId != later.assetId) continue;
      // Spans that only touch do not overlap: 0..1000 and 1000..2000 pass, while 0..1000 and
      // 900..2000 are reported. The finding goes to the segment that stands later in the list.
      if (earlier.startMs < later.endMs && later.startMs < earlier.endMs) {
        issues.push_back(
            segmentIssue(IssueLevel::warning,
                         texts.reelSegmentsOverlap(formatTimecode(earlier.startMs, false),
                                                   formatTimecode(later.startMs, false)),
                         later.id));
      }
    }
  }

  if (isUnlimited(options.target)) return issues;
  const int seconds = platformLimitSeconds(options.target);
  const int64_t total = reel.totalDurationMs();
  // A total equal to the limit passes; a 90 second target warns from 90001 ms.
  if (total > int64_t(seconds) * 1000) {
    issues.push_back(
        reelIssue(IssueLevel::warning,
                  texts.reelExceedsPlatformLimit(formatTimecode(total, false),
                                                 platformLimitLabel(options.target), seconds)));
  }
  return issues;
}

bool hasNoErrors(const std::vector<ReelIssue>& issues) {
  // An empty list has no errors, and warnings alone also give true.
  return std::none_of(issues.begin(), issues.end(), isErrorIssue);
}

}  // namespace tandrel
