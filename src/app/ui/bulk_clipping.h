#pragma once

#include <memory>

#include "media/project_providers.h"

namespace tandrel {

class ReelRepository;

// Bulk clipping by hand for the project screen: the bulk dialog over the
// sources; its plan is created on a worker while the screen is still shown,
// a failure shown as an error message, then the count of reels created.
BulkClippingDialog bulkClippingDialog(std::shared_ptr<const ReelRepository> repository);

// The AI clipping page on its own (new reels), over the window of the
// context; opening a new reel goes through the application's router.
AiClippingOpener aiClippingOpener();

}  // namespace tandrel
