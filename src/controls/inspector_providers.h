#pragma once

#include <memory>

#include "core/provider.h"

namespace tandrel {

class SectionExpansion;
class PaneSizes;

// The expansion of inspector sections and the dragged pane sizes, held by the
// container for the application's run.
extern const Provider<std::shared_ptr<SectionExpansion>> sectionExpansionProvider;
extern const Provider<std::shared_ptr<PaneSizes>> paneSizesProvider;

}  // namespace tandrel
