#pragma once

#include "editor/inspector_hosts.h"

namespace tandrel {

// The inspectors and sections that exist in this build.
InspectorHosts inspectorHosts();

}  // namespace tandrel
