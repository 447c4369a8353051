#include "core/project_folders.h"

namespace tandrel {
namespace {

bool occupied(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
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
  const auto taken = [&](const std::filesystem::path& path) {
    return occupied(path) || (alsoTaken && alsoTaken(path));
  };
  auto candidate = workFolder / folderName;
  for (int n = 2; taken(candidate); ++n) {
    candidate = workFolder / (folderName + " (" + std::to_string(n) + ")");
  }
  return candidate;
}

}  // namespace tandrel
