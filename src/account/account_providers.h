#pragma once

#include <memory>
#include <optional>

#include "account/account_profile.h"
#include "account/account_session.h"
#include "account/cloud_endpoints.h"
#include "account/remote_app_config.h"
#include "core/provider.h"

// The cloud account in the container: endpoints, client, remote
// configuration, session and profile.

namespace tandrel {

class CloudApiClient;

// From the build settings; tests override it.
extern const Provider<CloudEndpoints> cloudEndpointsProvider;
// First the cached "cloud_config" of the loaded settings; then each
// configuration a sign-in hands over.
extern const NotifierProvider<RemoteConfigNotifier> remoteConfigProvider;
// The client over the shared HTTP client, the secret store and the link
// opener; its configuration sink is storeRemoteConfig.
extern const Provider<std::shared_ptr<const CloudApiClient>> cloudApiClientProvider;
extern const NotifierProvider<AccountSession> accountSessionProvider;
// None while signed out (no request); else the profile of
// "/v1/app/session/me". Recomputed on every change of the signed-in flag.
extern const FutureProvider<std::optional<AccountProfile>> accountProfileProvider;

}  // namespace tandrel
