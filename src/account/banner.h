#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"

namespace tandrel {

enum class BannerTone { info, promo, warning };

// A short message of the cloud service shown on the project list.
struct Banner {
  std::string id{};
  std::string title{};
  std::string body{};
  std::string linkUrl{};
  std::string linkLabel{};
  std::string imageUrl{};
  BannerTone tone = BannerTone::info;
  bool dismissible = true;
  bool operator==(const Banner&) const = default;
};

std::string_view bannerToneName(BannerTone tone);

// Strict on types ("id" text; text keys text or null; "dismissible" a
// boolean or null; "tone" text or null, unknown names give info); throws
// JsonReadError. No address is changed.
Banner bannerFromJson(const Json& json);
// All eight keys.
Json toJson(const Banner& banner);

// As parseCachedAnnouncements.
std::vector<Banner> parseCachedBanners(const std::optional<std::string>& text);
std::string bannersCacheText(const std::vector<Banner>& banners);

}  // namespace tandrel
