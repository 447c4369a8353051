#include "core/formatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace tandrel {

std::string formatTimecode(int64_t ms, bool withMillis) {
  std::string text;
  uint64_t m = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  if (ms < 0) text += '-';
  const uint64_t hours = m / 3600000;
  if (hours > 0) text += fmt::format("{}:", hours);
  text += fmt::format("{:02}:{:02}", (m % 3600000) / 60000, (m % 60000) / 1000);
  if (withMillis) text += fmt::format(".{:03}", m % 1000);
  return text;
}

std::string formatFrameTimecode(int64_t ms) {
  const int64_t m = std::max<int64_t>(ms, 0);
  return fmt::format("{:02}:{:02}:{:02}:{:02}", m / 3600000, (m / 60000) % 60, (m / 1000) % 60,
                     (m % 1000) * 30 / 1000);
}

std::string formatSecondsArg(int64_t ms) {
  const uint64_t m = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  return fmt::format("{}{}.{:03}", ms < 0 ? "-" : "", m / 1000, m % 1000);
}

std::string formatBytes(int64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  auto value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit < kUnits.size() - 1) {
    value /= 1024;
    ++unit;
  }
  if (unit == 0) return fmt::format("{:.0f} {}", value, kUnits[unit]);
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string fileNameOf(std::string_view path) {
  const auto at = path.find_last_of("/\\");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

}  // namespace tandrel
