#pragma once

#include <string>
#include <vector>

namespace tandrel {

// What a drop of "text/uri-list" entries gives to an import.
struct DroppedPaths {
  std::vector<std::string> paths;
  // Entries that are not local regular files: other schemes, other hosts,
  // folders, FIFOs, devices, links to nothing, unreadable URIs.
  int refused = 0;
};

// Local paths of the dropped URIs, in their order. Only "file" URIs without
// a host (or "localhost") are kept, and only when they name a regular file
// (links followed). Touches the file system (stat).
DroppedPaths droppedPaths(const std::vector<std::string>& uris);

}  // namespace tandrel
