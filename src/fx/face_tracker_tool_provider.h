#pragma once

#include "core/provider.h"
#include "fx/face_tracker_tool.h"

namespace tandrel {

// The face tracker over the current tool locator; re-created when the
// locator changes (the user's program paths).
extern const Provider<FaceTrackerTool> faceTrackerToolProvider;

}  // namespace tandrel
