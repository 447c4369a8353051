#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace tandrel::testing {

// Google Drive's v3 interface on a FakeHttpServer, over an in-memory store:
// "about", listing by the folder query the application sends, and
// creating files from metadata. Thread-safe.
class DriveFake {
 public:
  struct File {
    std::string id;
    std::string name;
    std::string mimeType;
    std::vector<std::string> parents;
    bool trashed = false;
  };

  explicit DriveFake(FakeHttpServer& server);

  // "about" answers this user; a missing e-mail is left out.
  void setUser(std::optional<std::string> email, std::optional<std::string> displayName);
  // Adds a file and gives its id.
  std::string add(File file);
  std::vector<File> files() const;
  // The "q" values of the listings received, in order.
  std::vector<std::string> queries() const;

 private:
  FakeHttpServer::Response list(const FakeHttpServer::Request& request);
  FakeHttpServer::Response create(const FakeHttpServer::Request& request);

  mutable std::mutex mutex_;
  std::vector<File> files_;
  std::vector<std::string> queries_;
  std::optional<std::string> email_ = "user@example.com";
  std::optional<std::string> displayName_ = "Drive User";
  int nextId_ = 1;
};

}  // namespace tandrel::testing
