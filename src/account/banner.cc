/*
 * Turns the service's banners from JSON into Banner values and back, and whole lists from and to
 * cache text. parseCachedBanners puts each element through bannerFromJson, and bannersCacheText
 * uses toJson, so both directions must agree on the keys and on the tone names, which share one
 * table.
 */
#include "account/banner.h"

#include <nlohmann/json.hpp>

#include "core/enum_names.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

constexpr EnumNameTable<BannerTone, 3> kToneNames{{
    {BannerTone::info, "info"},
    {BannerTone::promo, "promo"},
    {BannerTone::warning, "warning"},
}};

std::string bannerText(const Json& object, std::string_view key) {
  return readOr<std::string>(object, key, "");
}

}  // namespace

std::string_view bannerToneName(BannerTone tone) { return enumName(kToneNames, tone); }

Banner bannerFromJson(const Json& json) {
  const Json& object = requireObject(json, "banner");
  Banner banner;
  banner.id = requireKey<std::string>(object, "id");
  banner.title = bannerText(object, "title");
  banner.body = bannerText(object, "body");
  banner.linkUrl = bannerText(object, "link_url");
  banner.linkLabel = bannerText(object, "link_label");
  banner.imageUrl = bannerText(object, "image_url");
  if (auto tone = readOptional<std::string>(object, "tone")) {
    // An unknown tone shows as info, while a tone that is not text has already thrown in
    // readOptional.
    banner.tone = enumNamed(kToneNames, *tone).value_or(BannerTone::info);
  }
  // Without the key the user can close the banner; only an explicit false prevents it.
  banner.dismissible = readOr<bool>(object, "dismissible", true);
  return banner;
}

Json toJson(const Banner& banner) {
  Json out = reservedObject(8);
  out["id"] = banner.id;
  out["title"] = banner.title;
  out["body"] = banner.body;
  out["link_url"] = banner.linkUrl;
  out["link_label"] = banner.linkLabel;
  out["image_url"] = banner.imageUrl;
  out["tone"] = bannerToneName(banner.tone);
  out["dismissible"] = banner.dismissible;
  return out;
}

std::vector<Banner> parseCachedBanners(const std::optional<std::string>& text) {
  if (!text) return {};
  const Json json = Json::parse(*text, nullptr, false);
  // Unusable cache text counts as an empty cache, but a malformed element inside an array throws
  // below.
  if (json.is_discarded() || !json.is_array()) return {};
  std::vector<Banner> banners;
  banners.reserve(json.size());
  for (const auto& element : json) banners.push_back(bannerFromJson(element));
  return banners;
}

std::string bannersCacheText(const std::vector<Banner>& banners) {
  Json array = Json::array();
  for (const auto& banner : banners) array.push_back(toJson(banner));
  // dump throws when a text is not valid UTF-8.
  return array.dump();
}

}  // namespace tandrel
