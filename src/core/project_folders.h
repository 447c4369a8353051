#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace tandrel {

// The folder layout of one project under its root folder.
struct ProjectFolders {
  std::filesystem::path root;

  explicit ProjectFolders(std::filesystem::path rootPath) : root(std::move(rootPath)) {}

  // Copies of imported sources and downloads.
  std::filesystem::path source() const { return root / "source"; }
  // Derived files; everything in it may be deleted and rebuilt.
  std::filesystem::path cache() const { return root / "cache"; }
  std::filesystem::path transcript() const { return root / "transcript"; }
  // Plain renders of reels.
  std::filesystem::path renders() const { return root / "renders"; }

  // Creates source, cache, transcript and renders in that order, with any
  // missing parent; existing folders stay as they are. Throws
  // std::filesystem::filesystem_error.
  void ensure() const;

  bool operator==(const ProjectFolders&) const = default;
};

// The folder in workFolder for a new project named folderName: the name
// itself, else "<name> (2)", "<name> (3)", ... The first one that nothing
// occupies (any entry counts, not only folders) and that alsoTaken, when
// given, does not claim.
std::filesystem::path freeProjectFolder(
    const std::filesystem::path& workFolder, const std::string& folderName,
    const std::function<bool(const std::filesystem::path&)>& alsoTaken = {});

}  // namespace tandrel
