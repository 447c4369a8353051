/*
 * Stores a project's JSON text in a Drive folder, lists stored backups and reads one back as
 * checked text. Storing first searches the folder for an existing file, then picks one of three
 * routes by size and by whether one was found: resumable upload, a one-request replace or a
 * one-request create. Listing yields entries whose ids can be passed to the download, which
 * gathers the streamed body in memory and returns it after the status, size and UTF-8 checks pass.
 * Nothing is kept between calls.
 */
#include "media/drive_project_files.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "l10n/current_texts.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "media/pkce.h"

namespace tandrel {
namespace {

constexpr const char* kProjectFileMimeType = "application/json";

// Parsing without exceptions turns a malformed body into a discarded value, which fails the object
// test and so ends in the same NetworkFailure as a missing, non-string or empty id.
std::string projectFileIdOf(const HttpResponse& response) {
  const auto json = nlohmann::json::parse(response.body, nullptr, false);
  if (!json.is_object() || !json.contains("id") || !json["id"].is_string() ||
      json["id"].get<std::string>().empty()) {
    throw NetworkFailure(currentTexts().driveRequestFailedWithStatus(response.status),
                         "Drive stored the file without an id");
  }
  return json["id"].get<std::string>();
}

// A create with content in one multipart request.
std::string createSmallProjectFile(const GoogleDriveClient& client, const std::string& folderId,
                                   const std::string& text, const CancelToken& cancel) {
  // A boundary that cannot occur in the text: random, and checked.
  std::string boundary = "quorvel-" + randomUrlSafeToken(18);
  while (text.find(boundary) != std::string::npos) boundary = "quorvel-" + randomUrlSafeToken(18);
  // The inner braces around the folder id make a one-element JSON array, as in "parents":["abc"].
  const auto metadata = nlohmann::json{
      {"name", kDriveProjectFileName}, {"parents", {folderId}}, {"mimeType", kProjectFileMimeType}};
  HttpRequest request{
      .method = "POST",
      .url = client.url("files", {{"uploadType", "multipart"}, {"fields", "id"}}, true)};
  request.headers = {{"Content-Type", "multipart/related; boundary=" + boundary}};
  // The metadata part comes first and the content second. The line break before a boundary belongs
  // to the delimiter, so the text is stored without an extra newline at its end.
  request.body = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                 metadata.dump() + "\r\n--" + boundary +
                 "\r\nContent-Type: " + kProjectFileMimeType + "\r\n\r\n" + text + "\r\n--" +
                 boundary + "--\r\n";
  return projectFileIdOf(client.sendChecked(std::move(request), cancel));
}

// A media update of the file's content in one request.
void replaceSmallProjectFile(const GoogleDriveClient& client, const std::string& fileId,
                             const std::string& text, const CancelToken& cancel) {
  // The body is the bare content with no metadata part, so the request has nothing that could
  // rename or move the file.
  HttpRequest request{
      .method = "PATCH",
      .url = client.url("files/" + fileId, {{"uploadType", "media"}, {"fields", "id"}}, true)};
  request.headers = {{"Content-Type", kProjectFileMimeType}};
  request.body = text;
  (void)client.sendChecked(std::move(request), cancel);
}

}  // namespace

std::string putDriveProjectFile(const GoogleDriveClient& client, const std::string& folderId,
                                const std::string& text, const CancelToken& cancel,
                                const DriveUploadOptions& options) {
  const std::string query = "name = '" + driveQueryEscaped(kDriveProjectFileName) + "' and '" +
                            driveQueryEscaped(folderId) + "' in parents and trashed = false";
  // One match is enough, and no order is requested: if the folder holds several files of this
  // name, the first one listed is replaced.
  const auto found = client.listFiles(query, "files(id)", 1, std::nullopt, cancel);
  const bool exists = !found.empty() && !found.front().id.empty();
  // Exactly 5 MiB (5242880 bytes) still goes in one request; one byte more takes the resumable
  // route.
  if (text.size() > kDriveSimpleUploadBytes) {
    // Used for a new file; when an id is passed below, the upload sends an empty metadata object
    // instead.
    const auto metadata = nlohmann::json{{"name", kDriveProjectFileName},
                                         {"parents", {folderId}},
                                         {"mimeType", kProjectFileMimeType}};
    return uploadDriveBytesResumable(
               client, text, kProjectFileMimeType,
               exists ? std::optional<std::string>(found.front().id) : std::nullopt,
               metadata.dump(), cancel, options)
        .id;
  }
  if (!exists) return createSmallProjectFile(client, folderId, text, cancel);
  replaceSmallProjectFile(client, found.front().id, text, cancel);
  return found.front().id;
}

std::vector<DriveFileEntry> listDriveBackups(const GoogleDriveClient& client,
                                             const CancelToken& cancel) {
  // There is no folder condition, unlike the search before storing, so backups of different
  // projects appear together.
  auto entries = client.listFiles("name = 'project.json' and trashed = false",
                                  "files(id,name,mimeType,modifiedTime,parents)",
                                  kDriveBackupListSize, "modifiedTime desc", cancel);
  for (auto& entry : entries) {
    if (entry.name.empty()) entry.name = currentTexts().driveFileUnnamed();
  }
  return entries;
}

std::string downloadDriveText(const GoogleDriveClient& client, const std::string& fileId,
                              const CancelToken& cancel) {
  const auto& texts = currentTexts();
  HttpRequest request{.url = client.url("files/" + fileId, {{"alt", "media"}})};
  int status = 0;
  std::string text;
  // Recorded in the callbacks and turned into an exception after the stream call has returned.
  bool tooLarge = false;
  client.authorizedClient()->stream(
      request, cancel,
      [&](const HttpResponseHead& head) {
        status = head.status;
        if (status == 200 && head.contentLength && *head.contentLength > kDriveBackupMaxBytes) {
          tooLarge = true;
        }
      },
      [&](std::string_view piece) {
        if (status != 200 || tooLarge) return false;
        // The announced length may be absent or too small, so the real total is checked before
        // each append. A total of exactly 268435456 bytes passes.
        if (static_cast<int64_t>(text.size() + piece.size()) > kDriveBackupMaxBytes) {
          tooLarge = true;
          return false;
        }
        text.append(piece);
        return true;
      });
  // A status still at 0, meaning no response head was seen, also fails here.
  if (status != 200) {
    throw NetworkFailure(texts.downloadFailedWithStatus(status),
                         "Drive answered " + std::to_string(status) + " for the backup's content");
  }
  if (tooLarge) {
    throw ValidationFailure(texts.notABackupFile(),
                            "the file is larger than " + std::to_string(kDriveBackupMaxBytes));
  }
  // On failure this points at the first invalid byte: two good bytes followed by a bad one report
  // byte 2. An empty file is valid and gives an empty text.
  const char* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) {
    throw ValidationFailure(texts.notABackupFile(), "the file is not UTF-8 text (byte " +
                                                        std::to_string(end - text.data()) + ")");
  }
  return text;
}

}  // namespace tandrel
