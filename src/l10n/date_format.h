#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// An instant in the local time zone, in the form a locale uses for the date
// skeleton (ICU/CLDR skeleton letters: "yMMMd", "yMd", "MMMd", "E", "EEEE",
// "Hm", ...): the locale's best pattern for the skeleton, then formatted.
// `dateLocale` is a locale tag as dateLocaleOf gives it. Formatters are made
// once per (locale, skeleton) and kept. ICU is loaded on first use, off the
// start-up path. Thread-safe. Throws std::runtime_error when ICU cannot be
// loaded or refuses the skeleton.
std::string formatDateSkeleton(std::chrono::system_clock::time_point instant,
                               std::string_view skeleton, const std::string& dateLocale);
// The same for wall-clock fields: the instant is read in UTC, so a local date
// and time carried as UTC fields come out as they are, whatever zone ICU
// took as its default when it was loaded.
std::string formatDateSkeletonUtc(std::chrono::system_clock::time_point instant,
                                  std::string_view skeleton, const std::string& dateLocale);

// Whether times of day show on a 24-hour clock: the desktop's
// "clock-format" when its schema is installed, else the locale's own
// preference.
bool use24HourClock(const std::string& dateLocale);
// The desktop's choice ("org.gnome.desktop.interface" "clock-format"); none
// when that schema is not installed.
std::optional<bool> desktopClockIs24Hour();
// The locale's own preference: its best pattern for the skeleton "j" uses a
// 0-23 or 1-24 hour.
bool localePrefers24HourClock(const std::string& dateLocale);

}  // namespace tandrel
