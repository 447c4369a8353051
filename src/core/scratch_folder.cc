/*
 * Ties a temporary folder's life to an object.
 */
#include "core/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace tandrel {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six X's in the buffer itself, so afterwards pattern holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

// The error code overload keeps a failed removal from throwing out of the destructor.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace tandrel
