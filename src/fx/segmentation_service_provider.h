#pragma once

#include <memory>

#include "core/provider.h"
#include "fx/segmentation_service.h"

namespace tandrel {

// The segmentation service over the current tool locator and the
// "segment_engine" setting; made again only when one of the two changes.
extern const Provider<std::shared_ptr<const SegmentationService>> segmentationServiceProvider;

}  // namespace tandrel
