/*
 * Builds the text by which reframe requests are compared, ordered and hashed, once per request in
 * the constructor.
 */
#include "timeline/reel_reframe_request.h"

#include <utility>

namespace tandrel {
namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// The identity is computed from the member, not the moved-from parameter, so reel must stay
// declared before identity.
ReelReframeRequest::ReelReframeRequest(Reel r)
    : reel(std::move(r)), identity(reelReframeIdentity(reel)) {}

std::string reelReframeIdentity(const Reel& reel) {
  std::string text = reel.projectId + "|" + reel.id + "|" + std::string(nameOf(reel.reframe)) +
                     "|" + flag(reel.facePan) + "|" + std::string(nameOf(reel.aspectRatio));
  for (const ReelSegment& s : reel.segments) {
    text += "|" + s.id + ":" + s.assetId + ":" + std::to_string(s.startMs) + ":" +
            std::to_string(s.endMs) + ":" + flag(s.manualCrop);
  }
  return text;
}

}  // namespace tandrel
