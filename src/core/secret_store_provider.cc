/*
 * Defines the provider without a default store; an override must supply one.
 */
#include "core/secret_store_provider.h"

#include "core/secret_store.h"

namespace tandrel {

const Provider<std::shared_ptr<SecretStore>> secretStoreProvider =
    Provider<std::shared_ptr<SecretStore>>::mustBeOverridden("secretStoreProvider");

}  // namespace tandrel
