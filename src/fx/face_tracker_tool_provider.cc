/*
 * Defines how the face tracker tool is built: the locator comes through ref.watch, the runner is
 * default-constructed.
 */
#include "fx/face_tracker_tool_provider.h"

#include "core/container.h"
#include "core/setup_providers.h"

namespace tandrel {

const Provider<FaceTrackerTool> faceTrackerToolProvider{
    "faceTrackerToolProvider", [](ProviderRef& ref) {
      return FaceTrackerTool(ref.watch(toolLocatorProvider), ProcessRunner());
    }};

}  // namespace tandrel
