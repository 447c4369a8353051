#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

enum class ReelKind { reel, video };
enum class ReelAspect { portrait9x16, square1x1, portrait4x5, landscape16x9 };

std::string_view nameOf(ReelKind v);
std::string_view nameOf(ReelAspect v);
std::optional<ReelKind> reelKindNamed(std::string_view name);
std::optional<ReelAspect> reelAspectNamed(std::string_view name);

// The aspect's short label ("9:16") and its output frame in pixels.
std::string_view reelAspectLabel(ReelAspect v);
int reelAspectWidth(ReelAspect v);
int reelAspectHeight(ReelAspect v);

// One item of a project's reel list.
struct ReelSummary {
  ReelKind kind = ReelKind::reel;
  std::string id;
  std::string title;
  std::string status;
  ReelAspect aspect = ReelAspect::portrait9x16;
  int64_t segmentCount = 0;
  int64_t totalMs = 0;
  std::optional<std::string> lastRenderPath;
  bool operator==(const ReelSummary&) const = default;
};

}  // namespace tandrel
