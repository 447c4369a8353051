#include "core/asset_paths.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

namespace tandrel {
namespace {

// The file of the loaded object (shared library or executable) holding this
// code.
std::filesystem::path thisObjectFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&thisObjectFile), &info) && info.dli_fname) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return resolved;
  }
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace

std::filesystem::path assetsDir() {
  if (const char* dir = std::getenv("TANDREL_ASSETS_DIR"); dir && *dir) return dir;
  const auto folder = thisObjectFile().parent_path();
  // lib/libtandrel_app.so sits one level below the bundle root.
  for (const auto& root : {folder.parent_path(), folder}) {
    auto candidate = root / "data" / "assets";
    std::error_code ec;
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  }
  return folder / "data" / "assets";
}

std::filesystem::path assetPath(std::string_view relative) { return assetsDir() / relative; }

}  // namespace tandrel
