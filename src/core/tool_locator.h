#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/tool.h"

namespace tandrel {

// True when the path (symbolic links followed) is a regular file with an
// execute bit set. Never throws.
bool isExecutableFile(const std::string& path);

// Decides which file runs for each external program. Immutable; captures the
// environment, working folder and own executable when created, and tests the
// candidates anew on every call. Thread-safe.
struct ToolLocator {
  std::string platform = "linux";
  std::string executablePath;
  std::map<std::string, std::string> environment;
  std::string currentDirectory;
  std::function<bool(const std::string&)> isExecutable = isExecutableFile;
  // "bin" in the data folder, where the downloaded yt-dlp lives.
  std::string binDir;
  // Paths the user set in the settings.
  std::map<Tool, std::string> overrides;

  // From the running process: its environment, working folder and
  // /proc/self/exe.
  static ToolLocator create(std::string binDir, std::map<Tool, std::string> overrides);

  // In order: the override, the environment variable, the data folder's bin
  // (yt-dlp only), "bin" beside the executable, the development tree's
  // "third_party/linux/bin" (only with TANDREL_DEV_TOOLS=1), the PATH
  // entries, then the system folders that PATH lacks.
  std::vector<std::string> candidates(Tool tool) const;
  std::optional<std::string> find(Tool tool) const;
  // Throws BinaryNotFoundFailure naming the program's file.
  std::string require(Tool tool) const;
};

}  // namespace tandrel
