/*
 * Checks date and clock formatting against fixed expected values. One test renders a single
 * instant through a list of skeletons in four locales, with the time zone pinned so that the day
 * and hour are predictable. The other checks the clock each locale prefers, then lets a desktop
 * setting override it. Both change environment variables of the running process, and do so before
 * the library that reads them is first used.
 */
#include "l10n/date_format.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

namespace tandrel {
namespace {

// 2024-03-05 20:07 UTC: already Wednesday the 6th at 03:07 in Jakarta.
const std::chrono::system_clock::time_point kInstant{std::chrono::seconds(1709669220)};

TEST(DateFormat, TheSkeletonsOfTheScreensInFourLanguages) {
  // ICU takes the zone once, at its first use.
  setenv("TZ", "Asia/Jakarta", 1);
  // Makes the C library reread TZ, which setenv alone doesn't guarantee.
  tzset();
  const std::vector<std::string> skeletons{"yMMMd", "yMMMMd", "yMd",  "yMMMM",
                                           "MMMd",  "E",      "EEEE", "Hm"};
  // Arabic digits and the right-to-left marks (U+200F) are CLDR's own.
  const std::map<std::string, std::vector<std::string>> expected{
      {"en_US",
       {"Mar 6, 2024", "March 6, 2024", "3/6/2024", "March 2024", "Mar 6", "Wed", "Wednesday",
        "03:07"}},
      {"id",
       {"6 Mar 2024", "6 Maret 2024", "6/3/2024", "Maret 2024", "6 Mar", "Rab", "Rabu", "03.07"}},
      {"ar",
       {"٦ مارس ٢٠٢٤", "٦ مارس ٢٠٢٤", "٦\u200F/٣\u200F/٢٠٢٤", "مارس ٢٠٢٤", "٦ مارس", "الأربعاء",
        "الأربعاء", "٠٣:٠٧"}},
      {"zh",
       {"2024年3月6日", "2024年3月6日", "2024/3/6", "2024年3月", "3月6日", "周三", "星期三",
        "03:07"}},
  };
  for (const auto& [locale, texts] : expected) {
    // Skeletons and texts pair up by index, so a new skeleton needs a text at the same position in
    // all four lists; for "id", index 7 pairs "Hm" with "03.07".
    for (size_t i = 0; i < skeletons.size(); ++i) {
      SCOPED_TRACE(locale + " " + skeletons[i]);
      EXPECT_EQ(formatDateSkeleton(kInstant, skeletons[i], locale), texts[i]);
    }
  }
}

TEST(DateFormat, TheTwentyFourHourClockFollowsTheDesktopElseTheLocale) {
  const struct {
    const char* locale;
    bool prefers24;
  } locales[] = {{"en_US", false}, {"id", true}, {"nl", true}, {"hi", false}};
  for (const auto& c : locales) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(localePrefers24HourClock(c.locale), c.prefers24);
  }

  // The desktop's choice, in a private settings store, wins over the locale.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // GIO picks its default backend once per process, so the variable has to be set before this
  // first settings object exists.
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  // Each format contradicts one of the two locales below: "12h" goes against "id", "24h" against
  // "en_US".
  for (const char* format : {"12h", "24h"}) {
    SCOPED_TRACE(format);
    g_settings_set_string(settings, "clock-format", format);
    const bool is24 = std::string_view(format) == "24h";
    EXPECT_EQ(desktopClockIs24Hour(), is24);
    EXPECT_EQ(use24HourClock("id"), is24);
    EXPECT_EQ(use24HourClock("en_US"), is24);
  }
  g_object_unref(settings);
}

}  // namespace
}  // namespace tandrel
