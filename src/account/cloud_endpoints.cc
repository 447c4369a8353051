/*
 * Turns four build-time macros into the endpoints value, with both addresses stripped of trailing
 * slashes and the two pin settings merged into one list.
 */
#include "account/cloud_endpoints.h"

#include "core/ascii_text.h"

// Set by src/account/CMakeLists.txt from the cache entries of the same names.
#ifndef TANDREL_CLOUD_API_BASE
#define TANDREL_CLOUD_API_BASE ""
#endif
#ifndef TANDREL_CLOUD_WEB_BASE
#define TANDREL_CLOUD_WEB_BASE ""
#endif
#ifndef TANDREL_CLOUD_PINNED_KEY
#define TANDREL_CLOUD_PINNED_KEY ""
#endif
#ifndef TANDREL_CLOUD_EXTRA_PINS
#define TANDREL_CLOUD_EXTRA_PINS ""
#endif

namespace tandrel {
namespace {

// Request paths such as "/v1/geo" bring their own leading slash, so a base that kept one would
// yield "//v1/geo". The loop removes repeated slashes too: "host//" becomes "host".
std::string withoutTrailingSlash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

}  // namespace

std::vector<std::string> pinnedKeyDigestsOf(const std::string& builtIn, const std::string& extra) {
  std::vector<std::string> pins;
  const auto add = [&pins](std::string_view entry) {
    const auto trimmed = trimAsciiWhiteSpace(entry);
    if (!trimmed.empty()) pins.emplace_back(trimmed);
  };
  add(builtIn);
  std::string_view rest = extra;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    add(rest.substr(0, comma));
    // After the last comma find gives npos, and substr has already taken the whole rest. Without
    // this break, npos + 1 would wrap to 0, remove nothing and loop forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pins;
}

CloudEndpoints builtInCloudEndpoints() {
  return {
      .apiBaseUrl = withoutTrailingSlash(TANDREL_CLOUD_API_BASE),
      .webBaseUrl = withoutTrailingSlash(TANDREL_CLOUD_WEB_BASE),
      .pinnedKeyDigests = pinnedKeyDigestsOf(TANDREL_CLOUD_PINNED_KEY, TANDREL_CLOUD_EXTRA_PINS)};
}

}  // namespace tandrel
