/*
 * Finds the installed files from the running executable's link, without throwing when that link
 * cannot be read.
 */
#include "platform/tandrel_project.h"

#include <system_error>

namespace tandrel {

std::optional<std::filesystem::path> executableDir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path();
}

TandrelProject TandrelProject::withDefaultLocations() {
  TandrelProject project;
  // Joining an empty path with "data/assets" yields a relative path, which is the working-folder
  // fallback.
  project.assetsDir = executableDir().value_or(std::filesystem::path()) / "data" / "assets";
  return project;
}

}  // namespace tandrel
