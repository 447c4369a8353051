#pragma once

#include "editor/library_providers.h"

namespace tandrel {

// The library panel's tabs and actions that exist in this build.
LibraryTabs libraryTabs();

}  // namespace tandrel
