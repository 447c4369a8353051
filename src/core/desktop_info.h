#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// The machine's time-zone name: TZ (without a leading ":"), else the zone
// that the /etc/localtime link points to, else the current abbreviation.
std::string detectTimeZone();
// The same from explicit inputs (tests).
std::string detectTimeZone(const std::optional<std::string>& tz,
                           const std::filesystem::path& localtime);

// Whether the machine runs on battery, from a power-supply folder laid out
// like /sys/class/power_supply: true when a battery discharges and no mains
// or USB supply is online; none when the folder does not exist. Throws on
// read errors.
std::optional<bool> isOnBatteryPower(const std::filesystem::path& folder);
// isOnBatteryPower of /sys/class/power_supply; any failure is logged on
// "PowerSource" and answers none.
std::optional<bool> checkPowerSource();

}  // namespace tandrel
