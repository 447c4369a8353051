/*
 * Adapts the export service's Drive interface to the free functions for folders, uploads and
 * project files. The calls that reach Drive share one client, and the two that write files also
 * share options_, so exports and backups upload with the same settings.
 */
#include "media/drive_export_uploader.h"

#include "media/drive_project_files.h"
#include "media/google_drive_client.h"

namespace tandrel {

GoogleDriveExportUploader::GoogleDriveExportUploader(
    std::shared_ptr<const GoogleDriveClient> client, DriveUploadOptions options)
    : client_(std::move(client)), options_(std::move(options)) {}

std::string GoogleDriveExportUploader::ensureFolderPath(const std::vector<std::string>& names) {
  return ensureDriveFolderPath(*client_, names);
}

DriveUploadedFile GoogleDriveExportUploader::uploadFile(
    const std::string& path, const std::string& folderId, const std::string& mimeType,
    const std::optional<CancelToken>& cancel, const TransferProgressCallback& onProgress) {
  // A caller without a cancel token gets a new one that nobody else holds, so its upload runs
  // until it ends or fails.
  const auto result = uploadDriveFileResumable(*client_, path, cancel.value_or(CancelToken()),
                                               folderId, mimeType, onProgress, options_);
  // Only the id and the web link of the upload's result are passed on.
  return {.id = result.id, .webLink = result.webViewLink};
}

std::string GoogleDriveExportUploader::mimeTypeOf(const std::string& path) const {
  return uploadMimeType(path);
}

std::string GoogleDriveExportUploader::putProjectFile(const std::string& folderId,
                                                      const std::string& text) {
  return putDriveProjectFile(*client_, folderId, text, {}, options_);
}

std::vector<DriveFileEntry> GoogleDriveExportUploader::listProjectBackups() {
  return listDriveBackups(*client_);
}

std::string GoogleDriveExportUploader::downloadText(const std::string& fileId) {
  return downloadDriveText(*client_, fileId);
}

}  // namespace tandrel
