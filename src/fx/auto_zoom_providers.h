#pragma once

#include <memory>

#include "core/provider.h"

namespace tandrel {

class LastAutoZoomOptions;

// The auto-zoom options confirmed last, held for the application's run.
extern const Provider<std::shared_ptr<LastAutoZoomOptions>> lastAutoZoomOptionsProvider;

}  // namespace tandrel
