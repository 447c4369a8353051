#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/app_database.h"
#include "core/db/companion.h"

namespace tandrel {

class DeleteRetries;

// Projects with their folders, and lookups and watched views of projects and
// their media assets. createProject, deleteProject and clearCache work on
// files and block: call them from a worker (runInBackground) or a job body.
// Their file-system errors throw std::filesystem::filesystem_error.
class ProjectRepository {
 public:
  using Clock = std::function<DateTime()>;
  explicit ProjectRepository(std::shared_ptr<AppDatabase> db, Clock clock = DateTime::now)
      : db_(std::move(db)), clock_(std::move(clock)) {}

  // Creates the project's root folder in workFolder, named after the
  // project (sanitizeFileName, then " (2)", " (3)", ... while the name is
  // taken), with its four sub-folders, and inserts the row. The display name
  // is the given name trimmed, "Untitled" when that is empty. A failed insert
  // leaves the new empty folder behind.
  Project createProject(const std::string& name, const std::string& workFolder) const;
  // Sets updated_at to now.
  DbCall<void> touchProject(std::string projectId) const;
  // Sets the name (trimmed; an empty name is the caller's to refuse) and
  // updated_at. The folder keeps its name.
  DbCall<void> renameProject(std::string projectId, std::string newName) const;
  // Deletes the row (its dependants go by cascade); with deleteFolder, then
  // the root folder with everything in it when it still exists.
  void deleteProject(const std::string& projectId, bool deleteFolder) const;
  // Deletes every file under the project's "cache" folder and clears the
  // derived paths (thumbnail, waveform, strip, proxy) of its assets, so the
  // next analysis rebuilds them. Answers the bytes freed; 0 for an unknown
  // project. Stops at the first file that cannot be measured or deleted.
  int64_t clearCache(const std::string& projectId) const;

  // Deletes the source's row (its transcripts and the reel segments that cut
  // it go by cascade), then, on the main loop, its files one after the other
  // through `retries`: thumbnail, waveform, strip, proxy, subtitle, and its
  // own file only when it is a copy (not linked). The user's file of a
  // linked source is never deleted, also where a derived column names it.
  // No row, nothing deleted. `done` gets the database's error; a file that
  // cannot be deleted now is retried later and fails nothing. Main thread.
  void deleteAsset(std::string assetId, std::shared_ptr<DeleteRetries> retries,
                   std::function<void(Result<void>)> done) const;

  DbCall<std::optional<Project>> findProject(std::string projectId) const;

  // Inserts a source row (a new version-4 UUID unless id is given;
  // duration 0, has_audio true, size 0, created now), touches the project
  // and answers the row.
  DbCall<MediaAsset> addAsset(std::string localPath, std::string projectId, std::string sourceRef,
                              std::string sourceType, std::string title, bool linked = false,
                              std::optional<std::string> id = std::nullopt) const;
  DbCall<std::optional<MediaAsset>> findAsset(std::string assetId) const;
  // Writes the present columns to the row with the id; no row, no effect.
  DbCall<void> updateAsset(std::string assetId, MediaAssetsCompanion values) const;
  // Oldest first.
  DbCall<std::vector<MediaAsset>> listAssets(std::string projectId) const;
  // Every path a source of any project names in any of its file columns,
  // "." and ".." steps resolved.
  DbCall<std::set<std::string>> pathsHeldBySources() const;

  std::shared_ptr<QueryStream<std::optional<MediaAsset>>> watchAsset(std::string assetId) const;
  std::shared_ptr<QueryStream<std::optional<Project>>> watchProject(std::string projectId) const;
  // Every project, the latest updated first (equal times by id); runs again
  // after each change of the table.
  std::shared_ptr<QueryStream<std::vector<Project>>> watchProjects() const;
  // Oldest first.
  std::shared_ptr<QueryStream<std::vector<MediaAsset>>> watchProjectAssets(
      std::string projectId) const;

  const std::shared_ptr<AppDatabase>& database() const { return db_; }

 private:
  std::shared_ptr<AppDatabase> db_;
  Clock clock_;
};

}  // namespace tandrel
