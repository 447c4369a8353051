#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tandrel {

// One file of a Google Drive listing or of the Drive picker's answer.
struct DriveFileEntry {
  std::string id;
  std::string name;
  std::optional<std::chrono::system_clock::time_point> modifiedTime;
  bool operator==(const DriveFileEntry&) const = default;
};

}  // namespace tandrel
