/*
 * Maps each posting platform to its stored name, label, colour and upload page. Names are
 * translated in both directions through one table, while the other three come from switches in
 * which `other` breaks out to the fallback return. Only the label of `other` depends on the
 * current language.
 */
#include "account/schedule_platform.h"

#include "core/enum_names.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// These texts are what stored rows hold, so changing one would make existing rows read back as
// `other`.
constexpr EnumNameTable<SchedulePlatform, 4> kNames{{
    {SchedulePlatform::tiktok, "tiktok"},
    {SchedulePlatform::instagram, "instagram"},
    {SchedulePlatform::youtube, "youtube"},
    {SchedulePlatform::other, "other"},
}};

}  // namespace

const std::vector<SchedulePlatform>& schedulePlatforms() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<SchedulePlatform> all{
      SchedulePlatform::tiktok, SchedulePlatform::instagram, SchedulePlatform::youtube,
      SchedulePlatform::other};
  return all;
}

std::string_view schedulePlatformName(SchedulePlatform platform) {
  return enumName(kNames, platform);
}

SchedulePlatform schedulePlatformByName(std::string_view name) {
  // The unknown text is not kept: converting the result back to a name gives "other".
  return enumNamed(kNames, name).value_or(SchedulePlatform::other);
}

std::string schedulePlatformLabel(SchedulePlatform platform) {
  switch (platform) {
    case SchedulePlatform::tiktok:
      return "TikTok";
    case SchedulePlatform::instagram:
      return "Instagram";
    case SchedulePlatform::youtube:
      return "YouTube";
    case SchedulePlatform::other:
      break;
  }
  return currentTexts().schedulePlatformOther();
}

uint32_t schedulePlatformColor(SchedulePlatform platform) {
  switch (platform) {
    case SchedulePlatform::tiktok:
      return 0x25F4EE;
    case SchedulePlatform::instagram:
      return 0xE1306C;
    case SchedulePlatform::youtube:
      return 0xFF3B30;
    case SchedulePlatform::other:
      break;
  }
  return 0x8E8E93;
}

std::optional<std::string> schedulePlatformUploadPage(SchedulePlatform platform) {
  switch (platform) {
    case SchedulePlatform::tiktok:
      return "https://www.tiktok.com/upload";
    case SchedulePlatform::instagram:
      return "https://www.instagram.com/";
    case SchedulePlatform::youtube:
      return "https://studio.youtube.com/";
    case SchedulePlatform::other:
      break;
  }
  return std::nullopt;
}

}  // namespace tandrel
