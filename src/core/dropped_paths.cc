/*
 * Sorts dropped URIs into paths an import can open and a count of the others, so the paths and
 * refused together add up to the number of URIs; a URI given twice is kept twice.
 */
#include "core/dropped_paths.h"

#include <glib.h>
#include <sys/stat.h>

namespace tandrel {

namespace {

// The local path of a "file" URI without a foreign host; empty otherwise.
std::string localPathOfUri(const std::string& uri) {
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
  std::string result;
  const bool localHost =
      host == nullptr || *host == '\0' || g_ascii_strcasecmp(host, "localhost") == 0;
  if (path != nullptr && localHost) result = path;
  // GLib allocates both strings for the caller to release; g_free accepts null, so a failed
  // conversion needs no branch of its own.
  g_free(path);
  g_free(host);
  return result;
}

}  // namespace

DroppedPaths droppedPaths(const std::vector<std::string>& uris) {
  DroppedPaths out;
  for (const auto& uri : uris) {
    const std::string path = localPathOfUri(uri);
    struct stat info {};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      out.paths.push_back(path);
    } else {
      ++out.refused;
    }
  }
  return out;
}

}  // namespace tandrel
