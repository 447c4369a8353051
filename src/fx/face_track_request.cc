/*
 * Gives face requests a key text through which they compare, sort and hash.
 */
#include "fx/face_track_request.h"

#include <utility>

namespace tandrel {

// The key is built from the members because r and c are already moved from; reel and composition
// must stay declared before key.
FaceTrackRequest::FaceTrackRequest(Reel r, ReelComposition c)
    : reel(std::move(r)), composition(std::move(c)), key(faceTrackRequestKey(reel, composition)) {}

std::string faceTrackRequestKey(const Reel& reel, const ReelComposition& composition) {
  std::string text = reel.projectId + "|" + reel.id;
  for (const ReelSegment& s : segmentsWithBeauty(reel.segments.items(), composition)) {
    text += "|" + s.id + ":" + s.assetId + ":" + std::to_string(s.startMs) + ":" +
            std::to_string(s.endMs);
  }
  return text;
}

}  // namespace tandrel
