#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel {

// An instant with microsecond precision, shown in local time unless isUtc.
// Stored in the database as whole seconds since the epoch.
struct DateTime {
  std::chrono::microseconds sinceEpoch{0};
  bool isUtc = false;

  static DateTime now();
  static DateTime fromSeconds(int64_t seconds) { return {std::chrono::seconds(seconds)}; }
  static DateTime fromMillis(int64_t ms) { return {std::chrono::milliseconds(ms)}; }
  // ISO 8601 with or without zone (none means local); throws on malformed text.
  static DateTime parseIso8601(std::string_view text);

  // Rounded toward the earlier instant.
  int64_t seconds() const;
  int64_t millis() const;

  // "YYYY-MM-DD HH:MM:SS.mmm", three more digits when the microseconds are
  // not zero, and "Z" for a UTC value.
  std::string toText() const;

  bool operator==(const DateTime&) const = default;
};

}  // namespace tandrel
