/*
 * Supplies an empty opener as the default for Drive imports.
 */
#include "media/import_providers.h"

namespace tandrel {

const Provider<DriveImportOpener> driveImportOpenerProvider{
    "driveImportOpenerProvider", [](ProviderRef&) { return DriveImportOpener(); }};

}  // namespace tandrel
