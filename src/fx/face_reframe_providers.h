#pragma once

#include <memory>

#include "core/provider.h"
#include "fx/reframe_plan_maps.h"
#include "timeline/reel_reframe_request.h"

namespace tandrel {

class FaceReframeService;

// The service over the project repository, the face tracker and the job
// queue; re-created with any of them.
extern const Provider<std::shared_ptr<const FaceReframeService>> faceReframeServiceProvider;

// The crop paths of a reel that follows faces, from the face-track cache
// (never tracking), by segment id relative to each in-point; an empty map,
// without touching a file, for other modes. Computed again whenever the
// number of the reel's finished analyze and render jobs changes. A failure
// is logged and gives an empty map.
extern const ProviderFamily<ReelReframeRequest, FutureProvider<AutoReframeKeys>>
    autoReframePlanProvider;

// The same for the split layouts of an autoFaceMulti reel.
extern const ProviderFamily<ReelReframeRequest, FutureProvider<SplitLayouts>>
    splitScreenLayoutsProvider;

}  // namespace tandrel
