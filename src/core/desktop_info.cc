/*
 * Reads the time zone and the power source from the environment and system files. Time-zone
 * detection goes from the most explicit source to the vaguest, falling back to an abbreviation
 * such as CET when the others give no name. The battery check walks the supply folders and lets
 * one online external supply outweigh a discharging battery.
 */
#include "core/desktop_info.h"

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "core/logging.h"

namespace tandrel {
namespace {

// None means the file could not be opened; a blank file gives an empty string.
std::optional<std::string> readTrimmed(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string currentZoneAbbreviation() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_zone ? local.tm_zone : "";
}

}  // namespace

std::string detectTimeZone() {
  const char* tz = std::getenv("TZ");
  return detectTimeZone(tz ? std::optional<std::string>(tz) : std::nullopt, "/etc/localtime");
}

std::string detectTimeZone(const std::optional<std::string>& tz,
                           const std::filesystem::path& localtime) {
  if (tz && !tz->empty()) {
    std::string name = *tz;
    if (const auto colon = name.find(':'); colon != std::string::npos) name.erase(colon, 1);
    return name;
  }
  std::error_code error;
  // Fails when the path is a plain file rather than a link, which leads to the abbreviation.
  const std::string target = std::filesystem::read_symlink(localtime, error).string();
  if (!error) {
    constexpr std::string_view marker = "zoneinfo/";
    // For example, ../usr/share/zoneinfo/Europe/Oslo gives Europe/Oslo.
    if (const auto at = target.find(marker); at != std::string::npos)
      return target.substr(at + marker.size());
  }
  return currentZoneAbbreviation();
}

std::optional<bool> isOnBatteryPower(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return std::nullopt;
  bool discharging = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto type = readTrimmed(entry.path() / "type");
    if (!type) continue;
    if (*type == "Mains" || type->starts_with("USB")) {
      // A missing online file compares unequal to "1" and so counts as offline. Returning at once
      // makes the result independent of folder order.
      if (readTrimmed(entry.path() / "online") == "1") return false;
    } else if (*type == "Battery") {
      if (readTrimmed(entry.path() / "status") == "Discharging") discharging = true;
    }
  }
  // Also false when no battery is listed.
  return discharging;
}

std::optional<bool> checkPowerSource() {
  try {
    return isOnBatteryPower("/sys/class/power_supply");
  } catch (const std::exception& error) {
    logger("PowerSource").info(std::string("power source unknown: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace tandrel
