/*
 * Formats a millisecond count as a subtitle clock by splitting it into hours, minutes, seconds and
 * a three-digit rest: 3725042 with a comma gives 01:02:05,042.
 */
#include "transcribe/srt_timestamp.h"

#include <cstdio>

namespace tandrel {

std::string formatSrtTimestamp(int64_t ms, std::string_view separator) {
  char clock[48];
  std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60));
  char millis[8];
  std::snprintf(millis, sizeof millis, "%03lld", static_cast<long long>(ms % 1000));
  std::string text = clock;
  text += separator;
  text += millis;
  return text;
}

std::string srtTimestamp(int64_t ms) { return formatSrtTimestamp(ms, ","); }

}  // namespace tandrel
