/*
 * Wires the Google sign-in and the Drive client into the container and derives from them what
 * exports need. Settings feed the auth object, which gives a client when one is stored; the
 * account and the Drive client are loaded from it. The Drive client watches the account, and the
 * uploader watches the Drive client, so refreshing the account runs through the whole chain.
 */
#include "media/google_providers.h"

#include "core/container.h"
#include "core/open_link_provider.h"
#include "core/secret_store_provider.h"
#include "core/shell_providers.h"
#include "media/drive_export_uploader.h"

namespace tandrel {

const Provider<GoogleOAuthSettings> googleOAuthSettingsProvider{
    "googleOAuthSettingsProvider", [](ProviderRef&) { return GoogleOAuthSettings::builtIn(); }};

const Provider<std::shared_ptr<GoogleAuth>> googleAuthProvider{
    "googleAuthProvider", [](ProviderRef& ref) {
      return std::make_shared<GoogleAuth>(ref.read(googleOAuthSettingsProvider),
                                          ref.read(secretStoreProvider), ref.read(openLinkProvider),
                                          ref.read(webClientProvider));
    }};

const FutureProvider<std::optional<GoogleDriveAccount>> googleDriveAccountProvider{
    "googleDriveAccountProvider", [](ProviderRef& ref) {
      // The returned function captures the auth object and the root address, so it needs no ref
      // when it runs.
      return std::function<std::optional<GoogleDriveAccount>()>(
          [auth = ref.watch(googleAuthProvider),
           apiRoot = ref.read(googleOAuthSettingsProvider).apiRoot]()
              -> std::optional<GoogleDriveAccount> {
            const auto client = auth->loadClient();
            if (!client) return std::nullopt;
            return GoogleDriveClient(client, apiRoot).about();
          });
    }};

const FutureProvider<std::shared_ptr<GoogleDriveClient>> googleDriveClientProvider{
    "googleDriveClientProvider", [](ProviderRef& ref) {
      // Only ties the two: a sign-in or sign-out refreshes the account.
      (void)ref.watch(googleDriveAccountProvider);
      return std::function<std::shared_ptr<GoogleDriveClient>()>(
          [auth = ref.read(googleAuthProvider),
           apiRoot = ref.read(googleOAuthSettingsProvider).apiRoot] {
            const auto client = auth->loadClient();
            return client ? std::make_shared<GoogleDriveClient>(client, apiRoot) : nullptr;
          });
    }};

const Provider<AsyncValue<std::shared_ptr<DriveExportUploader>>> driveExportUploaderProvider{
    "driveExportUploaderProvider", [](ProviderRef& ref) {
      using Value = AsyncValue<std::shared_ptr<DriveExportUploader>>;
      const auto client = ref.watch(googleDriveClientProvider);
      // The error is tested before the value, so a failure wins if both are present.
      if (client.hasError()) return Value::failure(client.error());
      if (!client.hasValue()) return Value::loading();
      // While signed out the uploader stays null but is still delivered as data, which keeps
      // "signed out" apart from "loading".
      std::shared_ptr<DriveExportUploader> uploader;
      if (client.value()) uploader = std::make_shared<GoogleDriveExportUploader>(client.value());
      auto value = Value::data(std::move(uploader));
      return client.isRefreshing() ? value.refreshing() : value;
    }};

const Provider<AsyncValue<bool>> driveSignedInProvider{
    "driveSignedInProvider", [](ProviderRef& ref) {
      const auto account = ref.watch(googleDriveAccountProvider);
      // During a refresh the earlier account may be out of date, so the answer is loading until
      // the new one is there.
      if (!account.hasValue() || account.isRefreshing()) return AsyncValue<bool>::loading();
      return AsyncValue<bool>::data(account.value().has_value());
    }};

// The pointers refer to namespace-level providers, so they stay valid while the program runs.
DriveExportSources googleDriveExportSources() {
  return {.uploader = &driveExportUploaderProvider, .signedIn = &driveSignedInProvider};
}

}  // namespace tandrel
