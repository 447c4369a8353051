#pragma once

#include <filesystem>
#include <functional>

namespace tandrel {

// The temporary name FFmpeg writes beside its target: "<stem>.part<ext>"
// ("clip.mp4" -> "clip.part.mp4"). The extension stays last because FFmpeg
// picks the output format from it.
std::filesystem::path ffmpegPartPath(const std::filesystem::path& target);

// The temporary name of downloads and copies: "<name>.part".
std::filesystem::path downloadPartPath(const std::filesystem::path& target);

enum class ExistingTarget {
  // The finished file replaces the target (derived files that are rebuilt).
  replace,
  // A file already at the target is never replaced: the finished file is
  // dropped and the rename fails with EEXIST (files written for the user).
  keep,
};

// Renames a finished part file onto target; with keep an existing target
// fails the move with EEXIST and stays as it is. Throws
// std::filesystem::filesystem_error.
void moveIntoPlace(const std::filesystem::path& part, const std::filesystem::path& target,
                   ExistingTarget existing);

// Writes a file through a temporary name: write(part) creates the part file,
// which is then renamed onto target. When write or the rename throws, the
// part file is deleted and the error passes on; the target is never touched
// by a failed write. Rename errors throw std::filesystem::filesystem_error.
void writeThroughPartFile(const std::filesystem::path& target, const std::filesystem::path& part,
                          const std::function<void(const std::filesystem::path&)>& write,
                          ExistingTarget existing = ExistingTarget::replace);

}  // namespace tandrel
