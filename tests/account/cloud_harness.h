/*
 * Connects a real CloudApiClient to fakes, so that a test can script replies, put a token in place
 * and look at what was sent or stored. The client reads and writes tokens through secrets, while
 * tests reach the same entries directly in keyring.stored; both sit on one messenger. The client's
 * callbacks point back into the harness, so the harness has to outlive any call made on its
 * clients.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account/cloud_api_client.h"
#include "core/http_client.h"
#include "core/method_channel.h"
#include "core/secret_store.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"

namespace tandrel::testing {

// A cloud client over a fake service on 127.0.0.1, a secret store over a fake
// keyring, a recording configuration sink and a link opener the test sets.
struct CloudHarness {
  CloudHarness() : keyring(messenger) {}

  // Each call makes a new client over the same server, secrets and HTTP client. An empty apiBase
  // means the fake server; tests pass another one to reach a refused or closed address.
  std::shared_ptr<const CloudApiClient> client(CloudApiClientOptions options = {},
                                               std::string apiBase = "") {
    if (apiBase.empty()) apiBase = server.url();
    return std::make_shared<const CloudApiClient>(
        CloudEndpoints{
            .apiBaseUrl = apiBase, .webBaseUrl = server.url("/web"), .pinnedKeyDigests = {"pin="}},
        http, secrets,
        [this](const nlohmann::json& config) {
          std::lock_guard lock(mutex);
          configs.push_back(config);
        },
        [this](const std::string& url) { return openLink ? openLink(url) : false; }, options);
  }

  // Answers path with status and a JSON body.
  void serveJson(const std::string& path, int status, const nlohmann::json& body) {
    // The body is turned into text once and captured by value, so the handler does not depend on
    // the caller's json staying alive.
    server.handle(path, [status, text = body.dump()](const FakeHttpServer::Request&) {
      return FakeHttpServer::Response{status, text, {{"Content-Type", "application/json"}}};
    });
  }

  std::vector<FakeHttpServer::Request> requestsFor(const std::string& path) const {
    std::vector<FakeHttpServer::Request> matching;
    for (auto& request : server.requests()) {
      if (request.path == path) matching.push_back(request);
    }
    return matching;
  }

  // nullopt means there is no entry at all, which differs from a stored empty token.
  std::optional<std::string> storedToken() {
    std::lock_guard lock(keyring.mutex);
    auto it = keyring.stored.find(kCloudAppTokenSecret);
    if (it == keyring.stored.end()) return std::nullopt;
    return it->second;
  }

  FakeHttpServer server;
  // Members are built in this order, and both keyring and secrets take the messenger, so it has to
  // stay ahead of them.
  Messenger messenger;
  FakeSecureStorage keyring;
  std::shared_ptr<SecretStore> secrets = std::make_shared<SecretStore>(messenger);
  std::shared_ptr<const HttpClient> http = std::make_shared<const HttpClient>();
  std::function<bool(const std::string&)> openLink;
  std::mutex mutex;
  std::vector<nlohmann::json> configs;
};

}  // namespace tandrel::testing
