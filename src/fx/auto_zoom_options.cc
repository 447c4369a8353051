/*
 * Maps zoom intensities to factors and back by comparison, and defines the provider that creates
 * the holder of the last options.
 */
#include "fx/auto_zoom_options.h"

#include <cmath>

#include "fx/auto_zoom_providers.h"

namespace tandrel {

double autoZoomFactor(AutoZoomIntensity intensity) {
  switch (intensity) {
    case AutoZoomIntensity::subtle:
      return 1.08;
    case AutoZoomIntensity::medium:
      return 1.15;
    case AutoZoomIntensity::strong:
      return 1.25;
  }
  return 1.15;
}

// The factors lie at least 0.07 apart, so a zoom matches one intensity at most.
bool autoZoomMatches(double zoom, AutoZoomIntensity intensity) {
  return std::abs(zoom - autoZoomFactor(intensity)) < 0.001;
}

const Provider<std::shared_ptr<LastAutoZoomOptions>> lastAutoZoomOptionsProvider{
    "lastAutoZoomOptionsProvider",
    [](ProviderRef&) { return std::make_shared<LastAutoZoomOptions>(); }};

}  // namespace tandrel
