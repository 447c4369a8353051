/*
 * Gives exports and project backups one Drive object to work through. A folder's id comes first,
 * since the file and project writes take it, and the id of a listed backup is what downloadText
 * takes to read it.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/drive_upload.h"
#include "render/export_service.h"

namespace tandrel {

class GoogleDriveClient;

// An export's Drive operations over the signed-in account's client:
// ensureDriveFolderPath, the resumable upload and uploadMimeType, and the
// project backups of drive_project_files.h.
class GoogleDriveExportUploader : public DriveExportUploader {
 public:
  explicit GoogleDriveExportUploader(std::shared_ptr<const GoogleDriveClient> client,
                                     DriveUploadOptions options = {});

  std::string ensureFolderPath(const std::vector<std::string>& names) override;
  DriveUploadedFile uploadFile(const std::string& path, const std::string& folderId,
                               const std::string& mimeType,
                               const std::optional<CancelToken>& cancel,
                               const TransferProgressCallback& onProgress) override;
  std::string mimeTypeOf(const std::string& path) const override;
  std::string putProjectFile(const std::string& folderId, const std::string& text) override;
  std::vector<DriveFileEntry> listProjectBackups() override;
  std::string downloadText(const std::string& fileId) override;

 private:
  // Shared ownership keeps the client alive as long as the uploader. It must not be null, because
  // the methods dereference it.
  std::shared_ptr<const GoogleDriveClient> client_;
  // Read by uploadFile and putProjectFile; the other operations do not use it.
  DriveUploadOptions options_;
};

}  // namespace tandrel
