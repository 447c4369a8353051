/*
 * Builds version 3 Drive requests, sends them through the authorized client and turns the JSON
 * answers into plain records. The calls that read an answer pass through url, sendChecked and
 * jsonOf in that order, so an error status is reported before the body is taken for a result.
 * Fields missing from an answer mostly become defaults, while a created file must come back with
 * an id. The folder walk at the end rests on listFiles and createFile alone.
 */
#include "media/google_drive_client.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "core/app_failure.h"
#include "core/db/date_time.h"
#include "l10n/current_texts.h"
#include "media/google_auth.h"
#include "media/pkce.h"

namespace tandrel {
namespace {

using DriveJson = nlohmann::json;

// The key is checked before it is read, because operator[] on a const JSON object must not be
// asked for a missing key. A null or a number under the key counts as absent too.
std::optional<std::string> textOf(const DriveJson& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
  return object[key].get<std::string>();
}

// An RFC 3339 time of the answer; none when absent or unreadable.
std::optional<std::chrono::system_clock::time_point> driveTimeOf(const DriveJson& object,
                                                                 const char* key) {
  const auto text = textOf(object, key);
  if (!text) return std::nullopt;
  // One unreadable time must not lose a whole listing, so the parser's invalid_argument becomes
  // none here. Other exceptions pass on.
  try {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            DateTime::parseIso8601(*text).sinceEpoch));
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

DriveJson jsonOf(const HttpResponse& response) {
  // The false argument turns parse exceptions off: bad input gives a discarded value, and callers
  // see a NetworkFailure instead of a JSON library error.
  auto json = DriveJson::parse(response.body, nullptr, false);
  if (json.is_discarded()) {
    throw NetworkFailure(currentTexts().driveRequestFailedWithStatus(response.status),
                         "answer is not JSON");
  }
  return json;
}

}  // namespace

// url() appends paths that begin with a slash, so every trailing slash goes: "root//" becomes
// "root". The loop trims the member, since the parameter has already been moved from.
GoogleDriveClient::GoogleDriveClient(std::shared_ptr<AuthorizedClient> client, std::string apiRoot)
    : client_(std::move(client)), apiRoot_(std::move(apiRoot)) {
  while (!apiRoot_.empty() && apiRoot_.back() == '/') apiRoot_.pop_back();
}

// Query names and values are percent-encoded, but path goes in as given, so a caller must encode
// any special characters in it. With path "files" and the pair pageSize, 1 the result ends in
// "/drive/v3/files?pageSize=1".
std::string GoogleDriveClient::url(std::string_view path, const Query& query, bool upload) const {
  std::string url = apiRoot_ + (upload ? "/upload/drive/v3/" : "/drive/v3/");
  url += path;
  char separator = '?';
  for (const auto& [name, value] : query) {
    url += separator;
    url += percentEncode(name);
    url += '=';
    url += percentEncode(value);
    separator = '&';
  }
  return url;
}

HttpResponse GoogleDriveClient::send(HttpRequest request, const CancelToken& cancel) const {
  return client_->send(std::move(request), cancel);
}

HttpResponse GoogleDriveClient::sendChecked(HttpRequest request, const CancelToken& cancel) const {
  auto response = send(std::move(request), cancel);
  if (response.status < 200 || response.status > 299) {
    // Drive's error answer names the reason; its body is not passed on.
    std::string reason;
    // An error body may be empty or not JSON at all, so it is parsed without exceptions and the
    // reason then stays empty. A 403 whose error status is PERMISSION_DENIED reads "Drive answered
    // 403 PERMISSION_DENIED", otherwise just "Drive answered 403".
    const auto json = DriveJson::parse(response.body, nullptr, false);
    if (json.is_object() && json.contains("error") && json["error"].is_object()) {
      reason = textOf(json["error"], "status").value_or("");
    }
    throw NetworkFailure(
        currentTexts().driveRequestFailedWithStatus(response.status),
        "Drive answered " + std::to_string(response.status) + (reason.empty() ? "" : " " + reason));
  }
  return response;
}

GoogleDriveAccount GoogleDriveClient::about(const CancelToken& cancel) const {
  // Drive's "about" refuses a request without a fields parameter, so the one part needed is named.
  const auto json = jsonOf(sendChecked({.url = url("about", {{"fields", "user"}})}, cancel));
  const auto user = json.is_object() && json.contains("user") ? json["user"] : DriveJson::object();
  return {.email = textOf(user, "emailAddress").value_or("-"),
          .displayName = textOf(user, "displayName")};
}

std::vector<DriveFileEntry> GoogleDriveClient::listFiles(const std::string& query,
                                                         const std::string& fields, int pageSize,
                                                         const std::optional<std::string>& orderBy,
                                                         const CancelToken& cancel) const {
  Query parameters = {{"q", query}, {"fields", fields}, {"pageSize", std::to_string(pageSize)}};
  if (orderBy) parameters.emplace_back("orderBy", *orderBy);
  const auto json = jsonOf(sendChecked({.url = url("files", parameters)}, cancel));
  std::vector<DriveFileEntry> entries;
  // An answer without a "files" array gives an empty list, not a failure. One request reads one
  // page, and further matches are not fetched.
  if (!json.is_object() || !json.contains("files") || !json["files"].is_array()) return entries;
  for (const auto& file : json["files"]) {
    entries.push_back({.id = textOf(file, "id").value_or(""),
                       .name = textOf(file, "name").value_or(""),
                       .modifiedTime = driveTimeOf(file, "modifiedTime")});
  }
  return entries;
}

std::string GoogleDriveClient::createFile(const std::string& name, std::string_view mimeType,
                                          const std::vector<std::string>& parents,
                                          const CancelToken& cancel) const {
  HttpRequest request{.method = "POST", .url = url("files", {{"fields", "id"}})};
  request.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
  request.body = DriveJson{{"name", name}, {"mimeType", mimeType}, {"parents", parents}}.dump();
  // The response is kept as a whole because the failure below still quotes its status.
  const auto response = sendChecked(std::move(request), cancel);
  const auto id = textOf(jsonOf(response), "id");
  if (!id || id->empty()) {
    throw NetworkFailure(currentTexts().driveRequestFailedWithStatus(response.status),
                         "Drive created a file without an id");
  }
  return *id;
}

// Works in a single pass over the input, so the backslash added before a quote is not itself
// doubled. The name It's a\b becomes It\'s a\\b.
std::string driveQueryEscaped(std::string_view name) {
  std::string escaped;
  for (const char c : name) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\'') {
      escaped += "\\'";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Walks down one level per name, with parent holding the id of the folder reached so far. For A, B
// it looks for A below "root", then for B below A's id. If a later level fails, folders already
// created stay, and a repeated call looks them up by name again.
std::string ensureDriveFolderPath(const GoogleDriveClient& client,
                                  const std::vector<std::string>& names,
                                  const CancelToken& cancel) {
  std::string parent = "root";
  for (const auto& name : names) {
    const auto query = "mimeType = '" + std::string(kDriveFolderMimeType) +
                       "' and trashed = false and name = '" + driveQueryEscaped(name) + "' and '" +
                       parent + "' in parents";
    // One match with its id is enough to go on, so the page size is 1; among several folders of
    // the same name the first one answered is used.
    const auto found = client.listFiles(query, "files(id)", 1, std::nullopt, cancel);
    if (!found.empty() && !found.front().id.empty()) {
      parent = found.front().id;
    } else {
      parent = client.createFile(name, kDriveFolderMimeType, {parent}, cancel);
    }
  }
  return parent;
}

}  // namespace tandrel
