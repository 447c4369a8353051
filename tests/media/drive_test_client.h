#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/http_client.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "support/fake_http_server.h"

namespace tandrel::testing {

// Google's addresses on the fake server: "/auth", "/token" and the API root.
inline GoogleOAuthSettings driveTestSettings(const FakeHttpServer& server) {
  return {.clientId = "client",
          .clientSecret = "secret",
          .authorizationUrl = server.url("/auth"),
          .tokenUrl = server.url("/token"),
          .apiRoot = server.url()};
}

// Credentials with the access token "token" and the refresh token "refresh".
inline GoogleCredentials driveTestCredentials(
    std::chrono::system_clock::duration left = std::chrono::hours(1)) {
  return {.accessToken = {.type = "Bearer",
                          .data = "token",
                          .expiry = std::chrono::system_clock::now() + left},
          .refreshToken = "refresh",
          .idToken = std::nullopt,
          .scopes = {std::string(kDriveFileScope)}};
}

// A Drive client signed in with driveTestCredentials against the server.
inline std::shared_ptr<GoogleDriveClient> driveTestClient(const FakeHttpServer& server) {
  return std::make_shared<GoogleDriveClient>(
      std::make_shared<AuthorizedClient>(driveTestSettings(server), driveTestCredentials(),
                                         std::make_shared<HttpClient>()),
      server.url());
}

}  // namespace tandrel::testing
