/*
 * Turns news feed items from JSON into Announcement values and back, and the feed's dates from
 * text into instants and back. Reading passes through announcementFromJson, for a lone item as for
 * each element of a cached list; toJson writes the same keys, so cache text made by
 * announcementsCacheText can be read by parseCachedAnnouncements. Nothing is kept between calls.
 */
#include "account/announcement.h"

#include <fmt/format.h>
#include <glib.h>

#include <nlohmann/json.hpp>

#include "core/enum_names.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

// Read in both directions: by name when parsing, by value when writing. Changing a text makes
// items cached under the old one fall back to the default kind.
constexpr EnumNameTable<AnnouncementKind, 2> kKindNames{{
    {AnnouncementKind::announcement, "announcement"},
    {AnnouncementKind::video, "video"},
}};
constexpr EnumNameTable<VideoSource, 3> kSourceNames{{
    {VideoSource::none, "none"},
    {VideoSource::youtube, "youtube"},
    {VideoSource::upload, "upload"},
}};

std::string itemText(const Json& object, std::string_view key) {
  return readOr<std::string>(object, key, "");
}

// A media address beginning with "/" is a path of the service.
std::string media(const Json& object, std::string_view key, const std::string& baseUrl) {
  std::string value = itemText(object, key);
  // Cached items are read without a base, so an address completed before caching stays as it was
  // stored.
  if (value.starts_with('/')) value = baseUrl + value;
  return value;
}

template <class E, size_t N>
E named(const Json& object, std::string_view key, const EnumNameTable<E, N>& names, E fallback) {
  const auto name = readOptional<std::string>(object, key);
  if (!name) return fallback;
  // A name missing from the table gives the same fallback as a missing key, so a new kind from the
  // service does not reject the item.
  return enumNamed(names, *name).value_or(fallback);
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string_view announcementKindName(AnnouncementKind kind) { return enumName(kKindNames, kind); }

std::string_view videoSourceName(VideoSource source) { return enumName(kSourceNames, source); }

std::optional<std::chrono::system_clock::time_point> parseFeedTime(std::string_view text) {
  std::string iso(text);
  // A date alone: midnight local time.
  if (iso.size() == 10 && iso[4] == '-' && iso[7] == '-' && isDigits(iso.substr(0, 4)) &&
      isDigits(iso.substr(5, 2)) && isDigits(iso.substr(8, 2))) {
    // GLib's parser wants a time part: "2024-05-01" becomes "2024-05-01T00:00:00", which names no
    // zone and so is read in the local one.
    iso += "T00:00:00";
  }
  // c_str() ends at the first NUL, so without this check only the front of such a text would be
  // parsed.
  if (iso.empty() || iso.find('\0') != std::string::npos) return std::nullopt;
  GTimeZone* local = g_time_zone_new_local();
  GDateTime* parsed = g_date_time_new_from_iso8601(iso.c_str(), local);
  g_time_zone_unref(local);
  if (!parsed) return std::nullopt;
  const int64_t us = g_date_time_to_unix(parsed) * 1000000 + g_date_time_get_microsecond(parsed);
  g_date_time_unref(parsed);
  return std::chrono::system_clock::time_point(std::chrono::microseconds(us));
}

std::string formatFeedTime(std::chrono::system_clock::time_point instant) {
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  // Rounds down, also before 1970: -1 ms gives second -1 and 999 ms left over, where plain
  // division would give second 0 and -1 ms.
  const int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  // GLib returns null outside the years 1 to 9999.
  if (!utc) return "1970-01-01T00:00:00.000Z";
  std::string out = fmt::format(
      "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", g_date_time_get_year(utc),
      g_date_time_get_month(utc), g_date_time_get_day_of_month(utc), g_date_time_get_hour(utc),
      g_date_time_get_minute(utc), g_date_time_get_second(utc), ms - seconds * 1000);
  g_date_time_unref(utc);
  return out;
}

Announcement announcementFromJson(const Json& json, const std::string& baseUrl) {
  const Json& object = requireObject(json, "announcement");
  Announcement item;
  item.id = requireKey<std::string>(object, "id");
  item.kind = named(object, "kind", kKindNames, AnnouncementKind::announcement);
  item.title = itemText(object, "title");
  item.body = itemText(object, "body");
  item.excerpt = itemText(object, "excerpt");
  item.videoSource = named(object, "video_source", kSourceNames, VideoSource::none);
  item.videoUrl = media(object, "video_url", baseUrl);
  item.thumbnailUrl = media(object, "thumbnail_url", baseUrl);
  item.linkUrl = itemText(object, "link_url");
  item.linkLabel = itemText(object, "link_label");
  item.pinned = readOr<bool>(object, "pinned", false);
  if (auto published = readOptional<std::string>(object, "published_at")) {
    // An unreadable date ends as the epoch, like a missing one, instead of throwing.
    item.publishedAt = parseFeedTime(*published).value_or(std::chrono::system_clock::time_point{});
  }
  return item;
}

Json toJson(const Announcement& item) {
  Json out = reservedObject(12);
  out["id"] = item.id;
  out["kind"] = announcementKindName(item.kind);
  out["title"] = item.title;
  out["body"] = item.body;
  out["excerpt"] = item.excerpt;
  // Reading "" back finds no such name and falls back to none, so the value survives the round
  // trip.
  out["video_source"] = item.videoSource == VideoSource::none ? std::string_view()
                                                              : videoSourceName(item.videoSource);
  out["video_url"] = item.videoUrl;
  out["thumbnail_url"] = item.thumbnailUrl;
  out["link_url"] = item.linkUrl;
  out["link_label"] = item.linkLabel;
  out["pinned"] = item.pinned;
  // Anything finer than a millisecond is lost here, so a cached item may not compare equal to its
  // original.
  out["published_at"] = formatFeedTime(item.publishedAt);
  return out;
}

std::vector<Announcement> parseCachedAnnouncements(const std::optional<std::string>& text) {
  if (!text) return {};
  // The false turns parse exceptions off; bad text gives a discarded value instead.
  const Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return {};
  std::vector<Announcement> items;
  items.reserve(json.size());
  // One malformed element throws out of the whole call; the items read before it are lost too.
  for (const auto& element : json) items.push_back(announcementFromJson(element));
  return items;
}

std::string announcementsCacheText(const std::vector<Announcement>& items) {
  Json array = Json::array();
  for (const auto& item : items) array.push_back(toJson(item));
  return array.dump();
}

}  // namespace tandrel
