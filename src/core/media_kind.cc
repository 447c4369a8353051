/*
 * Sorts files into video, image or audio by extension and asset fields, and derives a readable
 * title from a file name. Both path tests share one lookup against a fixed lower-case table, and
 * mediaKindOf applies the image test before it looks at duration and width. displayTitle turns to
 * downloadedFileTitle only for a link title with a local file.
 */
#include "core/media_kind.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/db/row_records.h"
#include "core/trim_white_space.h"

namespace tandrel {
namespace {

constexpr std::array<std::string_view, 12> kMediaExtensions{
    "mp4", "mov", "mkv", "webm", "m4v", "avi", "m4a", "mp3", "wav", "aac", "flac", "ogg"};
constexpr std::array<std::string_view, 5> kImageExtensions{"png", "jpg", "jpeg", "webp", "gif"};

// Folds only A to Z, so the locale has no influence: "a.b.MP4" gives "mp4". Without a dot the
// result is empty, which matches neither table.
std::string lowerExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

template <size_t N>
bool hasExtensionIn(std::string_view path, const std::array<std::string_view, N>& extensions) {
  const auto extension = lowerExtension(path);
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool isIdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

bool isMediaPath(std::string_view path) { return hasExtensionIn(path, kMediaExtensions); }
bool isImagePath(std::string_view path) { return hasExtensionIn(path, kImageExtensions); }

std::vector<std::string> mediaExtensions() {
  return {kMediaExtensions.begin(), kMediaExtensions.end()};
}

MediaKind mediaKindOf(const MediaAsset& asset) {
  if (isImagePath(asset.localPath)) return MediaKind::image;
  if (asset.durationMs > 0 && !asset.width) return MediaKind::audio;
  return MediaKind::video;
}

bool isImage(const MediaAsset& asset) { return mediaKindOf(asset) == MediaKind::image; }

std::string displayTitle(const MediaAsset& asset) {
  const bool isLink = asset.title.starts_with("http://") || asset.title.starts_with("https://");
  if (!isLink || asset.localPath.empty()) return asset.title;
  auto title = downloadedFileTitle(asset.localPath);
  // A file name that is nothing but a bracketed id leaves an empty title, so the link itself is
  // shown.
  return title.empty() ? asset.title : title;
}

std::string downloadedFileTitle(std::string_view path) {
  auto name = std::filesystem::path(path).stem().string();
  if (name.ends_with(']')) {
    const auto open = name.rfind('[');
    const auto inner = open == std::string::npos
                           ? std::string_view()
                           : std::string_view(name).substr(open + 1, name.size() - open - 2);
    // For "My video [a1B2c3_-]" the bracket is at index 9 of 19 characters, so inner is the 8
    // characters from index 10. A short "[live]" stays in the title.
    if (open != std::string::npos && inner.size() >= 6 &&
        std::all_of(inner.begin(), inner.end(), isIdCharacter)) {
      name.erase(open);
    }
  }
  return trimWhiteSpace(name);
}

}  // namespace tandrel
