/*
 * Picks, creates and removes project folders on disk. Both pickers share firstFolderNotTaken and
 * differ in the test they pass: one rejects whatever exists, the other lets an empty real folder
 * through. Picking only returns a path; creating the folder is a separate step.
 */
#include "core/project_folders.h"

#include "core/project_folder_rules.h"

#include <system_error>

namespace tandrel {
namespace {

bool occupied(const std::filesystem::path& path) {
  // symlink_status does not follow links, so a link whose target is gone still counts as occupied.
  return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
}

bool emptyRealFolder(const std::filesystem::path& path) {
  std::error_code error;
  // A link is not followed, and a folder that cannot be read counts as not empty, so both remain
  // taken.
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, error)) &&
         std::filesystem::is_empty(path, error) && !error;
}

std::filesystem::path firstFolderNotTaken(
    const std::filesystem::path& workFolder, const std::string& folderName,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  auto candidate = workFolder / folderName;
  // Tries "Trip", then "Trip (2)", "Trip (3)", and stops only when `taken` says no.
  for (int n = 2; taken(candidate); ++n) {
    candidate = workFolder / (folderName + " (" + std::to_string(n) + ")");
  }
  return candidate;
}

}  // namespace

void ProjectFolders::ensure() const {
  for (const auto& folder : {source(), cache(), transcript(), renders()}) {
    std::filesystem::create_directories(folder);
  }
}

std::filesystem::path freeProjectFolder(
    const std::filesystem::path& workFolder, const std::string& folderName,
    const std::function<bool(const std::filesystem::path&)>& alsoTaken) {
  return firstFolderNotTaken(workFolder, folderName, [&](const std::filesystem::path& path) {
    // alsoTaken may be empty, and calling an empty std::function throws.
    return occupied(path) || (alsoTaken && alsoTaken(path));
  });
}

std::filesystem::path freeOrEmptyProjectFolder(
    const std::filesystem::path& workFolder, const std::string& folderName,
    const std::function<bool(const std::filesystem::path&)>& alsoTaken) {
  return firstFolderNotTaken(workFolder, folderName, [&](const std::filesystem::path& path) {
    return (occupied(path) && !emptyRealFolder(path)) || (alsoTaken && alsoTaken(path));
  });
}

void removeProjectFolder(const ProjectFolders& folders) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(fs::symlink_status(folders.root))) return;
  for (const auto& folder :
       {folders.source(), folders.cache(), folders.transcript(), folders.renders()}) {
    const auto status = fs::symlink_status(folder);
    // A plain file in a sub-folder's place matches neither branch, so it stays and keeps the root
    // from being removed.
    if (fs::is_directory(status)) {
      fs::remove_all(folder);
    } else if (fs::is_symlink(status)) {
      fs::remove(folder);
    }
  }
  if (fs::is_empty(folders.root)) fs::remove(folders.root);
}

}  // namespace tandrel
