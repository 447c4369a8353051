#pragma once

#include "editor/inspector_hosts.h"

namespace tandrel {

// The inspectors and sections of other panels that exist in this build.
InspectorHosts inspectorHosts();

}  // namespace tandrel
