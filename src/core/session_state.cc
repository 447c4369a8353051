/*
 * Tells whether the previous run ended cleanly and, if not, which route to reopen. Call begin at
 * start, before this run's first saveLastRoute, or it would read the new route instead of the old
 * one. A call to end on quitting removes the lock that the next begin looks for.
 */
#include "core/session_state.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/logging.h"
#include "core/trim_white_space.h"

namespace tandrel {
namespace {

// An empty file gives an empty string, not none; none means it could not be opened or read.
std::optional<std::string> readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so an error such as a full disk shows up in the check below.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

SessionState::SessionState(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

std::optional<std::string> SessionState::begin() {
  std::optional<std::string> restored;
  std::error_code error;
  if (std::filesystem::exists(lockFile(), error) &&
      std::filesystem::exists(lastRouteFile(), error)) {
    if (auto text = readText(lastRouteFile())) {
      // Trimming comes before the comparison, so "/projects" followed by a line break is still not
      // offered.
      std::string route = trimWhiteSpace(*text);
      if (!route.empty() && route != "/projects") restored = std::move(route);
    } else {
      logger("Session").warning("cannot read " + lastRouteFile().string() + "; no route to reopen");
    }
  }
  // Written only after the check above, since this run's own lock would otherwise look like one
  // left behind. The time in it is not read back here; only the file's existence counts.
  if (!writeText(lockFile(), formatLogTime(std::chrono::system_clock::now()))) {
    throw std::runtime_error("Cannot write " + lockFile().string());
  }
  return restored;
}

void SessionState::end() {
  std::error_code error;
  // A lock that is already gone is not an error for remove, so nothing is logged then.
  std::filesystem::remove(lockFile(), error);
  if (error)
    logger("Session").warning("cannot delete " + lockFile().string() + ": " + error.message());
}

void SessionState::saveLastRoute(const std::string& location) {
  writeText(lastRouteFile(), location);
}

}  // namespace tandrel
