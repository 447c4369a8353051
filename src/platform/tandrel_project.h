#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"

namespace tandrel {

// What the view is started with: where the application's installed files are
// and the arguments its entry receives.
struct TANDREL_EXPORT TandrelProject {
  // The application's assets ("data/assets" beside the executable).
  std::filesystem::path assetsDir;
  // The command-line arguments less the program name, in order.
  std::vector<std::string> entryArguments;

  // The installed layout beside the running executable; with no readable
  // executable link, "data/assets" relative to the working folder.
  static TandrelProject withDefaultLocations();
};

// The folder of the running executable (the target of "/proc/self/exe"), or
// nothing when that link cannot be read.
TANDREL_EXPORT std::optional<std::filesystem::path> executableDir();

}  // namespace tandrel
