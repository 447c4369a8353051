#pragma once

#include <memory>

#include "core/provider.h"

namespace tandrel {

class SecretStore;

// The desktop's secret store; the application root overrides it with the
// store over its view's messenger. (ai/ai_providers.h declares it too.)
extern const Provider<std::shared_ptr<SecretStore>> secretStoreProvider;

}  // namespace tandrel
