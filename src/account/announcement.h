#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"

namespace tandrel {

enum class AnnouncementKind { announcement, video };
enum class VideoSource { none, youtube, upload };

// One item of the news feed. The body is HTML (see html_parser.h).
struct Announcement {
  std::string id{};
  AnnouncementKind kind = AnnouncementKind::announcement;
  std::string title{};
  std::string body{};
  std::string excerpt{};
  VideoSource videoSource = VideoSource::none;
  std::string videoUrl{};
  std::string thumbnailUrl{};
  std::string linkUrl{};
  std::string linkLabel{};
  bool pinned = false;
  // An instant; shown in local time. The epoch when the feed gave none.
  std::chrono::system_clock::time_point publishedAt{};

  // Screens tell a video item from a text item by this, not by the kind.
  bool hasVideo() const { return videoSource != VideoSource::none && !videoUrl.empty(); }
  bool operator==(const Announcement&) const = default;
};

std::string_view announcementKindName(AnnouncementKind kind);
std::string_view videoSourceName(VideoSource source);

// Strict on types: "id" must be text, every text key text or null, "pinned"
// a boolean or null, "kind" and "video_source" text or null (unknown names
// give the defaults); anything else throws JsonReadError. A "video_url" or
// "thumbnail_url" beginning with "/" gets `baseUrl` in front.
Announcement announcementFromJson(const Json& json, const std::string& baseUrl = "");
// All twelve keys; video source none as "", the date in UTC with
// milliseconds and "Z".
Json toJson(const Announcement& announcement);

// The list stored in the cache text: null, text that is not JSON, or JSON
// that is not an array give the empty list; a malformed item throws.
std::vector<Announcement> parseCachedAnnouncements(const std::optional<std::string>& text);
// The cache text of a list.
std::string announcementsCacheText(const std::vector<Announcement>& items);

// "published_at": ISO 8601; a date alone is local midnight, a zone is
// honoured; none when it cannot be read.
std::optional<std::chrono::system_clock::time_point> parseFeedTime(std::string_view text);
// ISO 8601 in UTC with milliseconds and "Z" ("1970-01-01T00:00:00.000Z").
std::string formatFeedTime(std::chrono::system_clock::time_point instant);

}  // namespace tandrel
