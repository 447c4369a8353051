#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

struct MediaAsset;

enum class MediaKind { video, image, audio };

// By the extension after the last dot, in any case: the twelve video and
// audio extensions the import accepts, and the five image extensions.
bool isMediaPath(std::string_view path);
bool isImagePath(std::string_view path);
// The twelve media extensions, for the file chooser.
std::vector<std::string> mediaExtensions();

// image for an image file; audio once probed with a duration and without a
// picture size; video otherwise (also before the probe).
MediaKind mediaKindOf(const MediaAsset& asset);
bool isImage(const MediaAsset& asset);

// The title shown for a source: for a title that starts with a web address,
// downloadedFileTitle of the local file when there is one.
std::string displayTitle(const MediaAsset& asset);

// A file's base name without extension and without one trailing download id
// in square brackets (6 or more letters, digits, "_" or "-"), trimmed:
// "My video [a1B2c3_-].mp4" gives "My video".
std::string downloadedFileTitle(std::string_view path);

}  // namespace tandrel
