#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "timeline/reel.h"

namespace tandrel {

// What a reel's automatic reframe plan depends on: the reel, and an identity
// text over its project and reel ids, reframe mode, face-pan flag, aspect
// and each segment's id, source, span and manual-crop flag, in stored order.
// Requests with equal identities are equal, so a moved crop centre does not
// make a new plan.
struct ReelReframeRequest {
  Reel reel;
  std::string identity;

  explicit ReelReframeRequest(Reel r);

  bool operator==(const ReelReframeRequest& other) const { return identity == other.identity; }
  bool operator<(const ReelReframeRequest& other) const { return identity < other.identity; }
};

// "<project>|<reel>|<mode>|<facePan>|<aspect>|<segment>|...", each segment
// "<id>:<asset>:<start>:<end>:<manualCrop>", flags as "true" or "false".
std::string reelReframeIdentity(const Reel& reel);

}  // namespace tandrel

template <>
struct std::hash<tandrel::ReelReframeRequest> {
  std::size_t operator()(const tandrel::ReelReframeRequest& request) const noexcept {
    return std::hash<std::string>{}(request.identity);
  }
};
