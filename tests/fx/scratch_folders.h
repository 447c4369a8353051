#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tandrel::testing {

// The names of the entries of folder whose name begins with prefix.
inline std::vector<std::string> entriesStartingWith(const std::filesystem::path& folder,
                                                    const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(prefix))
      names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace tandrel::testing
