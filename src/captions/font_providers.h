#pragma once

#include <memory>

#include "core/provider.h"

namespace tandrel {

class FontLibrary;

// The font library. By default one on the data folder's "fonts", not yet
// installed; start-up overrides it with the library it installed.
extern const Provider<std::shared_ptr<FontLibrary>> fontLibraryProvider;

}  // namespace tandrel
