#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// What yt-dlp tells about one link before it is downloaded.
struct VideoLinkInfo {
  std::string title{};
  std::string extractor{};
  std::optional<int64_t> durationMs{};
  std::optional<std::string> thumbnailUrl{};
  std::optional<std::string> uploader{};
  // The greatest height among the offered formats.
  std::optional<int64_t> maxHeight{};
  // Sorted; never "live_chat".
  std::vector<std::string> subtitleLanguages{};
  std::vector<std::string> automaticCaptionLanguages{};
  bool isLive = false;
  bool operator==(const VideoLinkInfo&) const = default;
};

// Reads yt-dlp's "-J" answer. Fields that are missing, null or of another
// type count as absent (title "Untitled", extractor "generic"). Throws
// ProcessFailure (the localized unreadable-answer text) for text that is not
// JSON, with the decoder's error as detail, or for a value that is not an
// object; ValidationFailure for a playlist.
VideoLinkInfo parseVideoLinkInfo(std::string_view answer);

}  // namespace tandrel
