/*
 * Answers questions about length targets from one table of names, fallback labels and seconds, and
 * builds the labels shown for targets and reframe modes. A label is looked up in the localized
 * texts first, keyed by the value's name, and the built-in label fills in when there is none.
 */
#include "timeline/platform_limit.h"

#include <array>
#include <utility>

#include "l10n/enum_labels.h"

namespace tandrel {
namespace {

struct LimitFacts {
  PlatformLimit value;
  std::string_view name;
  std::string_view label;
  int seconds;
};

// Rows must stand in the order the enumeration declares its values, because factsOf uses the value
// as the index. A swapped row would give one target the name and length of another.
constexpr std::array<LimitFacts, 6> kLimits{{
    {PlatformLimit::shorts, "shorts", "YouTube Shorts", 180},
    {PlatformLimit::reels, "reels", "Instagram Reels", 180},
    {PlatformLimit::tiktok, "tiktok", "TikTok", 600},
    {PlatformLimit::classic60, "classic60", "60 detik", 60},
    {PlatformLimit::classic90, "classic90", "90 detik", 90},
    {PlatformLimit::unlimited, "unlimited", "Tanpa batas", 0},
}};

const LimitFacts& factsOf(PlatformLimit limit) { return kLimits[static_cast<size_t>(limit)]; }

}  // namespace

std::string_view nameOf(PlatformLimit limit) { return factsOf(limit).name; }

// The match is exact, including case; an unknown name gives nothing, and choosing a default is
// left to the caller.
std::optional<PlatformLimit> platformLimitNamed(std::string_view name) {
  for (const auto& facts : kLimits) {
    if (facts.name == name) return facts.value;
  }
  return std::nullopt;
}

int platformLimitSeconds(PlatformLimit limit) { return factsOf(limit).seconds; }

std::string_view fallbackLabel(PlatformLimit limit) { return factsOf(limit).label; }

std::string_view fallbackLabel(ReframeMode mode) {
  switch (mode) {
    case ReframeMode::center:
      return "Crop tengah";
    case ReframeMode::manual:
      return "Crop manual";
    case ReframeMode::fitBlur:
      return "Fit + blur";
    case ReframeMode::fitBlack:
      return "Fit + hitam";
    case ReframeMode::autoFace:
      return "Crop otomatis (wajah)";
    case ReframeMode::autoFaceMulti:
      return "Crop otomatis (multi wajah)";
  }
  // Reached only by a value outside the listed modes. Having no default case lets compilers warn
  // when a new mode lacks a label.
  return {};
}

std::string platformLimitLabel(PlatformLimit limit) {
  return localizedEnumLabel("PlatformLimit", nameOf(limit))
      .value_or(std::string(fallbackLabel(limit)));
}

std::string platformLimitLabelWithSeconds(PlatformLimit limit) {
  std::string label = platformLimitLabel(limit);
  if (isUnlimited(limit)) return label;
  // With no localized label, classic90 becomes "90 detik (90s)".
  return label + " (" + std::to_string(platformLimitSeconds(limit)) + "s)";
}

std::string reframeModeLabel(ReframeMode mode) {
  return reframeModeLabel(mode, [](std::string_view enumName, std::string_view value) {
    return localizedEnumLabel(enumName, value);
  });
}

std::string reframeModeLabel(ReframeMode mode, const EnumLabelLookup& lookup) {
  // Calling an empty std::function throws, so a missing lookup goes straight to the fallback
  // label.
  if (lookup) {
    if (auto label = lookup("ReframeMode", nameOf(mode))) return *label;
  }
  return std::string(fallbackLabel(mode));
}

}  // namespace tandrel
