#pragma once

#include <memory>

#include "core/provider.h"
#include "fx/face_track.h"
#include "fx/face_track_request.h"

namespace tandrel {

class FaceAnalysisJobs;
class FaceAnalysisService;

// The ids of the face-analysis jobs queued in this container, by reel.
extern const Provider<std::shared_ptr<FaceAnalysisJobs>> faceAnalysisJobsProvider;

// The service over the project repository, the face-reframe service and
// the job queue; re-created with any of them.
extern const Provider<std::shared_ptr<const FaceAnalysisService>> faceAnalysisServiceProvider;

// The face ellipses of a reel's beautified segments from the face-track
// cache (never tracking), by segment id. Made again when the key changes (a
// beautified span trimmed or split, beautify switched on or off) and when
// the number of the reel's finished analyze and render jobs changes. A
// failure is logged and gives an empty map.
extern const ProviderFamily<FaceTrackRequest, FutureProvider<FaceTracks>> reelFaceTracksProvider;

}  // namespace tandrel
