/*
 * Keeps the rows of projects and their media assets in step with the files on disk. Most methods
 * hand the database a lambda that owns its arguments and answer a DbCall or a watched stream,
 * while creating a project, deleting one and clearing a cache mix blocking file work with
 * db_->run. The order of the two sides matters: folders exist before the row that names them, and
 * an asset's files go only after its row is gone. Files shared between assets are protected by
 * comparing normalized paths against the rows that remain.
 */
#include "core/project_repository.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <variant>
#include <vector>

#include "core/db/schema.h"
#include "core/delete_retry.h"
#include "core/file_names.h"
#include "core/project_folder_rules.h"
#include "core/project_folders.h"
#include "core/trim_white_space.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// These conditions name bare columns, so they fit queries on a single table; the same id condition
// serves both projects and media assets.
constexpr const char* kById = "\"id\" = ?";
constexpr const char* kByProject = "\"project_id\" = ?";
constexpr const char* kOldestFirst = "\"created_at\" ASC";

// The files a source's row names that are ours to delete with it, in order:
// thumbnail, waveform, strip, proxy, subtitle, and its own file when it is a
// copy. The user's file of a linked source is never one of them, also where
// a derived column names it.
std::vector<std::string> filesOfAsset(const MediaAsset& asset) {
  std::vector<std::string> files;
  // Normalizing is purely textual: "a/./b.mp4" and "a/x/../b.mp4" both become "a/b.mp4", but
  // symbolic links are not resolved and the disk is not touched.
  const auto own = fs::path(asset.localPath).lexically_normal();
  for (const auto& path : {asset.thumbnailPath, asset.waveformPath, asset.stripPath,
                           asset.proxyPath, asset.subtitlePath}) {
    // Columns without a value are skipped. For a linked source a derived column that equals its
    // own path is skipped too, so a thumbnail column naming the user's picture does not get that
    // picture deleted.
    if (!path || (asset.linked && fs::path(*path).lexically_normal() == own)) continue;
    files.push_back(*path);
  }
  if (!asset.linked) files.push_back(asset.localPath);
  return files;
}

// Every path a row of any project names in any of its path columns, with
// "." and ".." steps resolved: two rows may share a file after an
// interrupted import or a restore, and the file then stays with the row
// that is left.
std::set<std::string> pathsHeldByAssets(DbSession& s) {
  std::set<std::string> held;
  for (const auto& row : s.select("SELECT local_path, thumbnail_path, waveform_path, strip_path, "
                                  "proxy_path, subtitle_path FROM media_assets")) {
    for (const auto& [name, value] : row.entries()) {
      // The value is a variant; a null column holds another alternative than the string, so it
      // adds nothing to the set.
      if (const auto* path = std::get_if<std::string>(&value)) {
        held.insert(fs::path(*path).lexically_normal().string());
      }
    }
  }
  return held;
}

}  // namespace

Project ProjectRepository::createProject(const std::string& name,
                                         const std::string& workFolder) const {
  // The folder name comes from the sanitized name and the display name from the trimmed one, so
  // the two can differ.
  const auto root = freeProjectFolder(workFolder, sanitizeFileName(name));
  // The folders come before the row: when they cannot be created, the exception leaves no project
  // row pointing at a missing folder.
  ProjectFolders(root).ensure();
  Project project;
  project.id = newUuidV4();
  project.name = trimWhiteSpace(name);
  if (project.name.empty()) project.name = "Untitled";
  project.rootPath = root.string();
  project.storageTarget = "local";
  project.createdAt = clock_();
  // The clock is read once, so a new project has exactly equal creation and update times.
  project.updatedAt = project.createdAt;
  db_->run([project](DbSession& s) { s.insert(project); });
  return project;
}

DbCall<void> ProjectRepository::touchProject(std::string projectId) const {
  // The clock is read here, when the method is called, and not when the database gets to run the
  // lambda.
  return {db_, [id = std::move(projectId), now = clock_()](DbSession& s) {
            ProjectsCompanion values;
            values.set(&Project::updatedAt, now);
            s.update(values, kById, {id});
          }};
}

DbCall<void> ProjectRepository::renameProject(std::string projectId, std::string newName) const {
  return {db_, [id = std::move(projectId), name = trimWhiteSpace(newName),
                now = clock_()](DbSession& s) {
            ProjectsCompanion values;
            values.set(&Project::name, name).set(&Project::updatedAt, now);
            s.update(values, kById, {id});
          }};
}

void ProjectRepository::deleteProject(const std::string& projectId, bool deleteFolder) const {
  // The row is read before it is deleted, because its root path is the only way to the folder
  // afterwards.
  const auto project = db_->run([&projectId](DbSession& s) {
    auto row = s.firstRowOrNull<Project>(kById, {projectId});
    s.deleteWhere(projectsTable(), kById, {projectId});
    return row;
  });
  if (!deleteFolder || !project) return;
  // By now the row is gone, so a failure while removing the folder leaves files behind but no
  // project that refers to them.
  removeProjectFolder(ProjectFolders(project->rootPath));
}

int64_t ProjectRepository::clearCache(const std::string& projectId) const {
  const auto project = findProject(projectId).get();
  if (!project) return 0;
  int64_t freed = 0;
  const auto cache = ProjectFolders(project->rootPath).cache();
  // A project without a cache folder is normal; the iterator would throw on a missing folder.
  if (fs::is_directory(cache)) {
    for (const auto& entry : fs::recursive_directory_iterator(cache)) {
      // is_regular_file follows symbolic links, hence the separate test: a link is neither deleted
      // nor counted. Folders stay in place as well.
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      // The size has to be taken before the removal, as there is nothing left to measure after it.
      const auto size = static_cast<int64_t>(entry.file_size());
      fs::remove(entry.path());
      freed += size;
    }
  }
  // This runs even when there was no cache folder, but not when a removal above threw: the columns
  // then keep their paths although some files may be gone. Subtitle paths are left alone.
  db_->run([&projectId](DbSession& s) {
    MediaAssetsCompanion values;
    // An empty optional that is set clears the column, whereas a column left out of the values
    // would keep its old path.
    const std::optional<std::string> none;
    values.set(&MediaAsset::thumbnailPath, none)
        .set(&MediaAsset::waveformPath, none)
        .set(&MediaAsset::stripPath, none)
        .set(&MediaAsset::proxyPath, none);
    s.update(values, kByProject, {projectId});
  });
  return freed;
}

void ProjectRepository::deleteAsset(std::string assetId, std::shared_ptr<DeleteRetries> retries,
                                    std::function<void(Result<void>)> done) const {
  DbCall<std::vector<std::string>>(db_,
                                   [id = std::move(assetId)](DbSession& s) {
                                     // One transaction covers the lookup, the delete and the scan
                                     // of the other rows, so the list of files matches the state
                                     // in which the row disappeared.
                                     return s.transaction([&] {
                                       std::vector<std::string> files;
                                       const auto row = s.firstRowOrNull<MediaAsset>(kById, {id});
                                       if (!row) return files;
                                       s.deleteWhere(mediaAssetsTable(), kById, {id});
                                       // The scan must follow the delete, or the row's own paths
                                       // would count as held and no file would ever be listed. If
                                       // two rows name "t/a.jpg", deleting the first keeps the
                                       // file and deleting the second lists it.
                                       const auto held = pathsHeldByAssets(s);
                                       for (auto& path : filesOfAsset(*row)) {
                                         const auto normal =
                                             fs::path(path).lexically_normal().string();
                                         if (!held.contains(normal)) files.push_back(path);
                                       }
                                       return files;
                                     });
                                   })
      .then([retries = std::move(retries),
             done = std::move(done)](Result<std::vector<std::string>> files) {
        // When the database call failed the row may still be there, so no file is touched.
        if (!files.ok()) {
          done(Result<void>::failure(files.error()));
          return;
        }
        for (const auto& path : files.value()) retries->deleteFileWithRetry(path);
        done(Result<void>::success());
      });
}

DbCall<std::set<std::string>> ProjectRepository::pathsHeldBySources() const {
  // The paths come back normalized, so a caller has to normalize its own path the same way before
  // looking it up.
  return {db_, [](DbSession& s) { return pathsHeldByAssets(s); }};
}

DbCall<std::optional<Project>> ProjectRepository::findProject(std::string projectId) const {
  return {db_, [id = std::move(projectId)](DbSession& s) {
            return s.firstRowOrNull<Project>(kById, {id});
          }};
}

DbCall<MediaAsset> ProjectRepository::addAsset(std::string localPath, std::string projectId,
                                               std::string sourceRef, std::string sourceType,
                                               std::string title, bool linked,
                                               std::optional<std::string> id) const {
  MediaAsset asset;
  // The id and the creation time are settled before the database call, so the row is complete when
  // the lambda starts.
  asset.id = id ? std::move(*id) : newUuidV4();
  asset.projectId = std::move(projectId);
  asset.sourceType = std::move(sourceType);
  asset.sourceRef = std::move(sourceRef);
  asset.title = std::move(title);
  asset.localPath = std::move(localPath);
  asset.linked = linked;
  asset.createdAt = clock_();
  return {db_, [asset = std::move(asset)](DbSession& s) {
            // The new row and the project's update time are written together or not at all; the
            // project gets the asset's creation time, not a second reading of the clock.
            s.transaction([&] {
              s.insert(asset);
              ProjectsCompanion values;
              values.set(&Project::updatedAt, asset.createdAt);
              s.update(values, kById, {asset.projectId});
            });
            // This is the row as built above, not read back from the table.
            return asset;
          }};
}

DbCall<std::optional<MediaAsset>> ProjectRepository::findAsset(std::string assetId) const {
  return {db_, [id = std::move(assetId)](DbSession& s) {
            return s.firstRowOrNull<MediaAsset>(kById, {id});
          }};
}

DbCall<void> ProjectRepository::updateAsset(std::string assetId,
                                            MediaAssetsCompanion values) const {
  return {db_, [id = std::move(assetId), values = std::move(values)](DbSession& s) {
            // Unlike addAsset, this does not move the project's update time.
            s.update(values, kById, {id});
          }};
}

DbCall<std::vector<MediaAsset>> ProjectRepository::listAssets(std::string projectId) const {
  return {db_, [id = std::move(projectId)](DbSession& s) {
            return s.selectRows<MediaAsset>(kByProject, {id}, kOldestFirst);
          }};
}

std::shared_ptr<QueryStream<std::optional<MediaAsset>>> ProjectRepository::watchAsset(
    std::string assetId) const {
  // The stream is tied to the whole table, so a change to another asset can run the query again. A
  // deleted or unknown id shows up as an empty optional.
  return db_->watch<std::optional<MediaAsset>>({"media_assets"},
                                               [id = std::move(assetId)](DbSession& s) {
                                                 return s.firstRowOrNull<MediaAsset>(kById, {id});
                                               });
}

std::shared_ptr<QueryStream<std::optional<Project>>> ProjectRepository::watchProject(
    std::string projectId) const {
  return db_->watch<std::optional<Project>>(
      {"projects"},
      [id = std::move(projectId)](DbSession& s) { return s.firstRowOrNull<Project>(kById, {id}); });
}

std::shared_ptr<QueryStream<std::vector<Project>>> ProjectRepository::watchProjects() const {
  return db_->watch<std::vector<Project>>({"projects"}, [](DbSession& s) {
    // The empty condition selects the whole table; the id as second key keeps projects with equal
    // times from swapping places between runs.
    return s.selectRows<Project>({}, {}, "\"updated_at\" DESC, \"id\" ASC");
  });
}

std::shared_ptr<QueryStream<std::vector<MediaAsset>>> ProjectRepository::watchProjectAssets(
    std::string projectId) const {
  // Uses the same condition and order as listAssets, so both give the same sequence for a project.
  return db_->watch<std::vector<MediaAsset>>(
      {"media_assets"}, [id = std::move(projectId)](DbSession& s) {
        return s.selectRows<MediaAsset>(kByProject, {id}, kOldestFirst);
      });
}

}  // namespace tandrel
