#include "core/project_folders.h"

namespace tandrel {

void ProjectFolders::ensure() const {
  for (const auto& folder : {source(), cache(), transcript(), renders()}) {
    std::filesystem::create_directories(folder);
  }
}

}  // namespace tandrel
