/*
 * Creates the default inspector hosts, in which every factory is an empty function.
 */
#include "editor/inspector_hosts.h"

#include "core/container.h"

namespace tandrel {

const Provider<InspectorHosts> inspectorHostsProvider{
    "inspectorHostsProvider", [](ProviderRef&) { return InspectorHosts(); }};

}  // namespace tandrel
