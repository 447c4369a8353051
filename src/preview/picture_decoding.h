#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "preview/preview_scene.h"

struct stat;

namespace tandrel {

// The longest side a decoded picture keeps: larger pictures are scaled down
// to fit, within what every GL driver takes as a texture.
inline constexpr int kMaxPictureSide = 4096;

// What identifies one version of a file: a different size, modification
// time or inode means different contents.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp fileStampOf(const struct stat& info);

struct DecodedPicture {
  FileStamp stamp;                            // of the file as it was read
  std::shared_ptr<const ScenePixels> pixels;  // none: not a picture we can read
};

// Reads and decodes one picture file, blocking; called off the main loop.
using PictureDecoder = std::function<DecodedPicture(const std::string& path)>;

}  // namespace tandrel
