// The secure-storage plug-in: secrets in the desktop's Secret Service
// (libsecret), one item per key under the application's schema.

#include <libsecret/secret.h>

#include <nlohmann/json.hpp>

#include "platform/plugin_registrar.h"

namespace tandrel {

void registerSecureStoragePlugin(PluginRegistrar& registrar);

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.osterlin.tandrel.Secret",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// Turns a libsecret error into the channel's platform error.
void throwIfFailed(GError* error) {
  if (!error) return;
  const std::string message = error->message;
  g_error_free(error);
  throw PlatformException("secure_storage_error", message);
}

nlohmann::json handle(const std::string& method, const nlohmann::json& args) {
  const std::string key = args.at("key").get<std::string>();
  GError* error = nullptr;
  if (method == "read") {
    gchar* value =
        secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    throwIfFailed(error);
    if (!value) return nullptr;
    nlohmann::json answer = std::string(value);
    secret_password_free(value);
    return answer;
  }
  if (method == "write") {
    const std::string value = args.at("value").get<std::string>();
    const std::string label = "Quorvel: " + key;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                               nullptr, &error, "key", key.c_str(), nullptr);
    throwIfFailed(error);
    return nullptr;
  }
  if (method == "delete") {
    secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    throwIfFailed(error);
    return nullptr;
  }
  throw PlatformException("not_implemented", method);
}

}  // namespace

void registerSecureStoragePlugin(PluginRegistrar& registrar) {
  registrar.channel(channels::kSecureStorage).setMethodCallHandler(handle);
}

}  // namespace tandrel
