/*
 * Builds the shared segmentation service from the located tools and the chosen engine. The
 * selector narrows the settings watch to the engine, so edits to other settings leave the present
 * service in place.
 */
#include "fx/segmentation_service_provider.h"

#include "core/app_settings.h"
#include "core/container.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"

namespace tandrel {

const Provider<std::shared_ptr<const SegmentationService>> segmentationServiceProvider{
    "segmentationServiceProvider", [](ProviderRef& ref) {
      const SegmentEngine engine = ref.watch(
          settingsProvider, [](const AppSettings& settings) { return settings.segmentEngine; });
      return std::make_shared<const SegmentationService>(ref.watch(toolLocatorProvider),
                                                         ProcessRunner(), engine);
    }};

}  // namespace tandrel
