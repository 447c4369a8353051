#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// What the desktop's autostart entry of the program is made from: the
// resolved path of the running executable, HOME (empty when unset) and
// XDG_CONFIG_HOME (none when unset).
struct AutostartEntry {
  std::string executable;
  std::string home;
  std::optional<std::string> configHome;

  // The values of this process: /proc/self/exe resolved and the environment.
  static AutostartEntry current();

  // XDG_CONFIG_HOME when set and not empty, else ".config" under HOME (a
  // relative path when HOME is empty), then
  // "autostart/com.osterlin.tandrel.desktop".
  std::filesystem::path file() const;
  // The entry's seven lines, each ended by a line feed. Throws
  // FileSystemFailure when the executable path holds a control character,
  // which would end the Exec line early.
  std::string text() const;
  // Writes the entry (through a temporary file beside it, renamed over any
  // earlier one) or deletes it; deleting a missing entry succeeds. Throws
  // FileSystemFailure on any file error, leaving an earlier entry whole.
  void apply(bool launchAtLogin) const;
};

// The executable path as the Exec line quotes it: a backslash pair before
// each double quote, backquote and dollar sign, three backslashes before a
// backslash, then "%" doubled.
std::string escapeAutostartExec(const std::string& path);

}  // namespace tandrel
