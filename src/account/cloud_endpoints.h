#pragma once

#include <string>
#include <vector>

namespace tandrel {

// Where the cloud service lives; one value for the whole run, from the build
// settings.
struct CloudEndpoints {
  // The JSON interface, without a trailing "/"; request paths are appended.
  std::string apiBaseUrl;
  // The web site, without a trailing "/"; browser pages are appended.
  std::string webBaseUrl;
  // Base64 SHA-256 digests of the service's public key: the built-in one and
  // the extra ones of the build, trimmed, empty entries dropped.
  std::vector<std::string> pinnedKeyDigests;

  // Whether this build can talk to the service at all.
  bool isConfigured() const { return !pinnedKeyDigests.empty(); }
  bool operator==(const CloudEndpoints&) const = default;
};

// The endpoints from the build settings. A build whose addresses are empty or
// not https carries no pin, so it is not configured.
CloudEndpoints builtInCloudEndpoints();

// The pins: `builtIn` (when not empty) followed by the comma-separated
// `extra`, every entry trimmed, empty ones dropped.
std::vector<std::string> pinnedKeyDigestsOf(const std::string& builtIn, const std::string& extra);

}  // namespace tandrel
