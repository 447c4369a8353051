/*
 * Provides the default sticker library, built from the data folder's stickers and the bundled
 * ones; paths are read once, not watched.
 */
#include "app/startup_providers.h"

#include "captions/sticker_library.h"
#include "core/app_providers.h"
#include "core/asset_paths.h"
#include "core/container.h"

namespace tandrel {

const Provider<std::shared_ptr<StickerLibrary>> stickerLibraryProvider{
    "stickerLibraryProvider", [](ProviderRef& ref) {
      return std::make_shared<StickerLibrary>(ref.read(appPathsProvider).dataDir() / "stickers",
                                              assetPath("stickers"));
    }};

}  // namespace tandrel
