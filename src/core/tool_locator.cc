/*
 * Finds the file to run for an external program. create snapshots the process's environment and
 * folders into a ToolLocator, and candidates turns that snapshot into an ordered list of paths
 * without checking whether they exist. find returns the first one that passes isExecutable, and
 * require turns an empty result into an exception with a localized text.
 */
#include "core/tool_locator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

extern char** environ;

namespace tandrel {
namespace {

std::string join(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name);
}

std::optional<std::string> valueOf(const std::map<std::string, std::string>& environment,
                                   const std::string& name) {
  const auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> searchPath(const std::map<std::string, std::string>& environment) {
  auto path = valueOf(environment, "PATH");
  // "Path" is read only when "PATH" is absent; a PATH that is set but empty still wins and yields
  // no entries.
  if (!path) path = valueOf(environment, "Path");
  std::vector<std::string> entries;
  if (!path) return entries;
  size_t start = 0;
  // Empty entries are dropped: "/a::/b" gives "/a" and "/b". The last entry has no colon after it,
  // so end becomes the size and start then passes it, which ends the loop.
  while (start <= path->size()) {
    size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    if (end > start) entries.push_back(path->substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

ToolLocator ToolLocator::create(std::string binDir, std::map<Tool, std::string> overrides) {
  ToolLocator locator;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    // Split at the first equals sign, so a value may contain more of them.
    const auto equals = text.find('=');
    if (equals != std::string::npos)
      locator.environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // With an error code these calls return an empty path instead of throwing, so a failed lookup
  // leaves the field empty.
  std::error_code ignored;
  locator.executablePath = std::filesystem::canonical("/proc/self/exe", ignored).string();
  locator.currentDirectory = std::filesystem::current_path(ignored).string();
  locator.binDir = std::move(binDir);
  locator.overrides = std::move(overrides);
  return locator;
}

std::vector<std::string> ToolLocator::candidates(Tool tool) const {
  const std::string_view fileName = toolFileName(tool);
  std::vector<std::string> result;
  // An override goes in unchecked; when it is not executable, find moves on to the next candidate.
  if (const auto it = overrides.find(tool); it != overrides.end()) result.push_back(it->second);
  if (const auto value = valueOf(environment, std::string(toolEnvironmentVariable(tool)));
      value && !value->empty())
    result.push_back(*value);
  if (tool == Tool::ytDlp) result.push_back(join(binDir, fileName));
  const std::string ownFolder = std::filesystem::path(executablePath).parent_path().string();
  result.push_back(join(ownFolder + "/bin", fileName));
  // A tool folder under the working folder runs only when the developer asks
  // for it: a program planted where the user starts the application must not.
  if (valueOf(environment, "TANDREL_DEV_TOOLS") == "1")
    result.push_back(join(currentDirectory + "/third_party/linux/bin", fileName));
  const auto entries = searchPath(environment);
  for (const auto& entry : entries) result.push_back(join(entry, fileName));
  for (const std::string folder : {"/usr/local/bin", "/usr/bin", "/snap/bin"}) {
    // Folders already in PATH are skipped so that the same path is not listed twice; the
    // comparison is by exact text.
    if (std::find(entries.begin(), entries.end(), folder) == entries.end())
      result.push_back(join(folder, fileName));
  }
  return result;
}

std::optional<std::string> ToolLocator::find(Tool tool) const {
  for (const auto& candidate : candidates(tool))
    if (isExecutable(candidate)) return candidate;
  return std::nullopt;
}

std::string ToolLocator::require(Tool tool) const {
  if (auto path = find(tool)) return *path;
  throw BinaryNotFoundFailure(currentTexts().binaryNotFound(std::string(toolFileName(tool))));
}

}  // namespace tandrel
