#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "timeline/platform_limit.h"

namespace tandrel {

struct Reel;

enum class IssueLevel { error, warning };

// One finding of the export check, its message localized and ready to show.
struct ReelIssue {
  IssueLevel level = IssueLevel::error;
  std::string message;
  std::optional<std::string> segmentId;  // none: about the whole reel
  bool operator==(const ReelIssue&) const = default;
};

struct ReelCheckOptions {
  // End of the reel's other timeline content (overlays, extra tracks), ms.
  int64_t otherContentEndMs = 0;
  PlatformLimit target = kDefaultPlatformLimit;
};

// Checks a reel before a render or while it is cut: segments present, one
// hook, every segment inside an available source and long enough, no overlap
// within one source, the whole within the target. `sourceDurations` maps a
// source asset id to its duration in ms. Findings in the order found; never
// fails.
std::vector<ReelIssue> checkForPlatform(const Reel& reel,
                                        const std::map<std::string, int64_t>& sourceDurations,
                                        const ReelCheckOptions& options = {});

inline bool isErrorIssue(const ReelIssue& issue) { return issue.level == IssueLevel::error; }
bool hasNoErrors(const std::vector<ReelIssue>& issues);

}  // namespace tandrel
