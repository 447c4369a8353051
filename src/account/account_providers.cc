/*
 * Wires the cloud account's objects together for the container. The client is built from the
 * endpoints, web client and secret store; the session uses the client and the store, and the
 * profile depends on the session's signed-in flag. Configuration travels back the other way: the
 * client's sink passes it to storeRemoteConfig with the settings and the notifier.
 */
#include "account/account_providers.h"

#include "account/cloud_api_client.h"
#include "ai/ai_providers.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/open_link_provider.h"
#include "core/shell_providers.h"

namespace tandrel {

const Provider<CloudEndpoints> cloudEndpointsProvider{
    "cloudEndpointsProvider", [](ProviderRef&) { return builtInCloudEndpoints(); }};

const NotifierProvider<RemoteConfigNotifier> remoteConfigProvider{
    "remoteConfigProvider", [](ProviderRef& ref) {
      const auto settings = ref.read(initialSettingsProvider);
      const auto cached = settings.find(kCloudConfigSetting);
      // With no cached entry, remoteAppConfigFromCache gets an empty optional and decides what to
      // start from.
      return std::make_shared<RemoteConfigNotifier>(remoteAppConfigFromCache(
          cached == settings.end() ? std::nullopt : std::optional<std::string>(cached->second)));
    }};

const Provider<std::shared_ptr<const CloudApiClient>> cloudApiClientProvider{
    "cloudApiClientProvider", [](ProviderRef& ref) {
      // The sink shares ownership of the settings repository but holds the notifier weakly, so a
      // client still in use does not keep the notifier alive.
      auto sink =
          [settings = ref.read(settingsRepositoryProvider),
           notifier = std::weak_ptr<RemoteConfigNotifier>(ref.notifier(remoteConfigProvider))](
              const nlohmann::json& config) { storeRemoteConfig(*settings, notifier, config); };
      return std::make_shared<const CloudApiClient>(
          ref.watch(cloudEndpointsProvider), ref.watch(webClientProvider),
          ref.watch(secretStoreProvider), std::move(sink), ref.read(openLinkProvider));
    }};

const NotifierProvider<AccountSession> accountSessionProvider{
    "accountSessionProvider", [](ProviderRef& ref) {
      return std::make_shared<AccountSession>(ref.watch(cloudApiClientProvider),
                                              ref.watch(secretStoreProvider));
    }};

const FutureProvider<std::optional<AccountProfile>> accountProfileProvider{
    "accountProfileProvider",
    [](ProviderRef& ref) -> std::function<std::optional<AccountProfile>()> {
      // Selecting the flag alone keeps the session's loading and error changes from causing a new
      // request. A flag that has no value yet counts as signed out.
      const bool signedIn = ref.watch(accountSessionProvider, selectSignedIn).value_or(false);
      if (!signedIn) return [] { return std::optional<AccountProfile>(); };
      // The returned work holds its own share of the client and does not use ref, which belongs to
      // the building of the provider.
      return [client = ref.watch(cloudApiClientProvider)] {
        return std::optional<AccountProfile>(client->fetchProfile());
      };
    }};

}  // namespace tandrel
