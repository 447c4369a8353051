/*
 * Defines two providers whose creation functions ignore the provider reference and return a new
 * default-constructed object, held by shared pointer.
 */
#include "controls/inspector_providers.h"

#include "controls/pane_layout.h"
#include "controls/section_expansion.h"

namespace tandrel {

const Provider<std::shared_ptr<SectionExpansion>> sectionExpansionProvider{
    "sectionExpansionProvider", [](ProviderRef&) { return std::make_shared<SectionExpansion>(); }};

const Provider<std::shared_ptr<PaneSizes>> paneSizesProvider{
    "paneSizesProvider", [](ProviderRef&) { return std::make_shared<PaneSizes>(); }};

}  // namespace tandrel
