/*
 * Answers Drive requests out of one in-memory vector of files. The constructor routes a POST on
 * the files path to `create` and other methods there to `list`; `create` stores through `add`, the
 * same call a test uses to seed files, so `list` sees both kinds. `list` doesn't parse the query
 * language: it searches the text for the clauses it knows and ignores the rest. Files, recorded
 * queries and the user share `mutex_`, which is not recursive, so nothing that holds it may call
 * `add`.
 */
#include "drive_fake.h"

#include <nlohmann/json.hpp>

namespace tandrel::testing {
namespace {

using Json = nlohmann::json;

// The quoted text at `at` (just after the opening quote), unescaped;
// `at` ends after the closing quote.
std::string quotedAt(const std::string& query, size_t& at) {
  // A backslash makes the next character literal: `it\'s'` reads as `it's` and stops at the last
  // quote. Without a closing quote the text runs to the end of the query.
  std::string text;
  while (at < query.size() && query[at] != '\'') {
    if (query[at] == '\\' && at + 1 < query.size()) ++at;
    text += query[at++];
  }
  ++at;
  return text;
}

// The value of `name = '...'` or of `'...' in parents` in the query.
std::optional<std::string> clause(const std::string& query, const std::string& prefix) {
  const auto start = query.find(prefix);
  if (start == std::string::npos) return std::nullopt;
  size_t at = start + prefix.size();
  return quotedAt(query, at);
}

// Works backwards from the closing quote, starting one before it so that `rfind` doesn't find that
// quote again: in `'root' in parents`, `end` is 5, `start` is 0 and the result is `root`. Escapes
// are not undone here.
std::optional<std::string> parentOf(const std::string& query) {
  const auto end = query.rfind("' in parents");
  if (end == std::string::npos) return std::nullopt;
  const auto start = query.rfind('\'', end - 1);
  return query.substr(start + 1, end - start - 1);
}

}  // namespace

// Both handlers capture `this`, so the fake must stay in place for as long as requests can arrive.
DriveFake::DriveFake(FakeHttpServer& server) {
  server.handle("/drive/v3/about", [this](const FakeHttpServer::Request&) {
    std::lock_guard lock(mutex_);
    Json user = Json::object();
    if (email_) user["emailAddress"] = *email_;
    if (displayName_) user["displayName"] = *displayName_;
    return FakeHttpServer::Response{.body = Json{{"user", user}}.dump()};
  });
  server.handle("/drive/v3/files", [this](const FakeHttpServer::Request& request) {
    return request.method == "POST" ? create(request) : list(request);
  });
}

void DriveFake::setUser(std::optional<std::string> email, std::optional<std::string> displayName) {
  std::lock_guard lock(mutex_);
  email_ = std::move(email);
  displayName_ = std::move(displayName);
}

std::string DriveFake::add(File file) {
  std::lock_guard lock(mutex_);
  // Overwrites whatever id the caller set; ids run `id1`, `id2` and so on.
  file.id = "id" + std::to_string(nextId_++);
  files_.push_back(file);
  return file.id;
}

std::vector<DriveFake::File> DriveFake::files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::vector<std::string> DriveFake::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

FakeHttpServer::Response DriveFake::list(const FakeHttpServer::Request& request) {
  const auto q = request.query.find("q");
  // Returns before the query is recorded, so `queries()` holds no entry for such a request.
  if (q == request.query.end()) return {.status = 400};
  const auto& query = q->second;
  const auto name = clause(query, "name = '");
  const auto mimeType = clause(query, "mimeType = '");
  const auto parent = parentOf(query);
  const bool skipTrashed = query.find("trashed = false") != std::string::npos;
  std::lock_guard lock(mutex_);
  queries_.push_back(query);
  Json files = Json::array();
  for (const auto& file : files_) {
    // A clause absent from the query is an empty optional and filters nothing; those present must
    // all match.
    if ((name && file.name != *name) || (mimeType && file.mimeType != *mimeType) ||
        (skipTrashed && file.trashed) ||
        (parent &&
         std::find(file.parents.begin(), file.parents.end(), *parent) == file.parents.end())) {
      continue;
    }
    files.push_back({{"id", file.id}, {"name", file.name}});
  }
  return {.body = Json{{"files", files}}.dump()};
}

FakeHttpServer::Response DriveFake::create(const FakeHttpServer::Request& request) {
  const auto metadata = Json::parse(request.body, nullptr, false);
  // With exceptions off, malformed JSON gives a discarded value, which is no object either and
  // ends here too.
  if (!metadata.is_object()) return {.status = 400};
  File file{.name = metadata.value("name", ""),
            .mimeType = metadata.value("mimeType", ""),
            .parents = metadata.value("parents", std::vector<std::string>{})};
  // `add` takes `mutex_` itself, so it must not be held at this point.
  const auto id = add(file);
  return {.body = Json{{"id", id}}.dump()};
}

}  // namespace tandrel::testing
