#pragma once

#include <memory>

#include "core/provider.h"

// Providers of the services the start-up installs; it overrides them, and
// the font library's fontLibraryProvider, with its own instances.

namespace tandrel {

class StickerLibrary;

// By default a library on the data folder's "stickers", not yet installed.
extern const Provider<std::shared_ptr<StickerLibrary>> stickerLibraryProvider;

}  // namespace tandrel
