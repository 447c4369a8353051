#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {

// What a reel's face ellipses depend on: the reel, its composition and a
// key text over the project and reel ids and each beautified segment's id,
// source and span. Requests with equal key texts are equal, so a level
// moved from 30 to 40 does not make new ellipses.
struct FaceTrackRequest {
  Reel reel;
  ReelComposition composition;
  std::string key;

  FaceTrackRequest(Reel r, ReelComposition c);

  bool operator==(const FaceTrackRequest& other) const { return key == other.key; }
  bool operator<(const FaceTrackRequest& other) const { return key < other.key; }
};

// "<project>|<reel>", then "|<segment>:<asset>:<start>:<end>" for each
// segment of segmentsWithBeauty, in main-sequence order.
std::string faceTrackRequestKey(const Reel& reel, const ReelComposition& composition);

}  // namespace tandrel

template <>
struct std::hash<tandrel::FaceTrackRequest> {
  std::size_t operator()(const tandrel::FaceTrackRequest& request) const noexcept {
    return std::hash<std::string>{}(request.key);
  }
};
