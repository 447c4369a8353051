/*
 * Hands writeThroughPartFile a callback that fills the part file, and turns a std::exception from
 * any step into a FileSystemFailure that carries the target's path.
 */
#include "ai/generated_file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "core/app_failure.h"
#include "core/part_file.h"

namespace tandrel {

void writeGeneratedFile(const std::filesystem::path& target, const std::string& bytes) {
  try {
    std::filesystem::create_directories(target.parent_path());
    writeThroughPartFile(target, downloadPartPath(target), [&](const std::filesystem::path& part) {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Pushes buffered bytes out now, so a failed write shows in the stream state checked next.
      out.flush();
      if (!out) throw std::system_error(errno, std::generic_category(), part.string());
    });
  } catch (const std::exception& error) {
    throw FileSystemFailure(error.what(), target.string());
  }
}

}  // namespace tandrel
