#pragma once

#include "core/open_link.h"
#include "core/provider.h"

namespace tandrel {

// Opens a web address through the runner's link plug-in (http, https and
// mailto only); tests replace it.
extern const Provider<OpenLink> openLinkProvider;

}  // namespace tandrel
