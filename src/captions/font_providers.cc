/*
 * Builds the default library from two places: the data folder's "fonts" to keep fonts in, and the
 * "fonts" assets to install from.
 */
#include "captions/font_providers.h"

#include "captions/font_library.h"
#include "core/app_providers.h"
#include "core/asset_paths.h"
#include "core/container.h"

namespace tandrel {

const Provider<std::shared_ptr<FontLibrary>> fontLibraryProvider{
    "fontLibraryProvider", [](ProviderRef& ref) {
      return std::make_shared<FontLibrary>(ref.read(appPathsProvider).dataDir() / "fonts",
                                           assetPath("fonts"));
    }};

}  // namespace tandrel
