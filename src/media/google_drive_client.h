#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cancel_token.h"
#include "core/drive_file_entry.h"
#include "core/http_client.h"

namespace tandrel {

class AuthorizedClient;

inline constexpr std::string_view kDriveFolderMimeType = "application/vnd.google-apps.folder";

// The signed-in user as Drive reports it.
struct GoogleDriveAccount {
  // "-" when Drive gives none.
  std::string email;
  std::optional<std::string> displayName;
  bool operator==(const GoogleDriveAccount&) const = default;
};

// Google Drive's REST interface (version 3) over an AuthorizedClient; holds
// no cache. Thread-safe. Every request throws NetworkFailure for an error
// status (`driveRequestFailedWithStatus`) or a failed transfer, and
// CancelledFailure once `cancel` fires.
class GoogleDriveClient {
 public:
  using Query = std::vector<std::pair<std::string, std::string>>;

  // `apiRoot` without a trailing "/": requests go to apiRoot + "/drive/v3/",
  // uploads to apiRoot + "/upload/drive/v3/".
  GoogleDriveClient(std::shared_ptr<AuthorizedClient> client, std::string apiRoot);

  const std::shared_ptr<AuthorizedClient>& authorizedClient() const { return client_; }
  // apiRoot + "/drive/v3/" + path + the query; `upload` uses the upload path.
  std::string url(std::string_view path, const Query& query = {}, bool upload = false) const;

  GoogleDriveAccount about(const CancelToken& cancel = {}) const;
  // "files" with "q", "fields" (e.g. "files(id,name,modifiedTime)") and
  // "pageSize"; entries without an id or name keep the empty text, a
  // missing or unreadable "modifiedTime" gives none.
  std::vector<DriveFileEntry> listFiles(const std::string& query, const std::string& fields,
                                        int pageSize,
                                        const std::optional<std::string>& orderBy = {},
                                        const CancelToken& cancel = {}) const;
  // Creates a file from its metadata alone and gives its id; an answer
  // without one fails.
  std::string createFile(const std::string& name, std::string_view mimeType,
                         const std::vector<std::string>& parents,
                         const CancelToken& cancel = {}) const;

  // One request through the authorized client; error statuses pass back.
  HttpResponse send(HttpRequest request, const CancelToken& cancel = {}) const;
  // send, failing on a status outside 200..299.
  HttpResponse sendChecked(HttpRequest request, const CancelToken& cancel = {}) const;

 private:
  std::shared_ptr<AuthorizedClient> client_;
  std::string apiRoot_;
};

// Escapes a name for a Drive query: every backslash doubled, then every
// single quote preceded by a backslash.
std::string driveQueryEscaped(std::string_view name);

// Makes sure the path of folders (outermost first) exists below the Drive
// root and gives the innermost folder's id; "root" for an empty path.
// Lookups are exact by name and skip trashed folders.
std::string ensureDriveFolderPath(const GoogleDriveClient& client,
                                  const std::vector<std::string>& names,
                                  const CancelToken& cancel = {});

}  // namespace tandrel
