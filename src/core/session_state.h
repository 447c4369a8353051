#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// Two small files in the data folder: "session.lock" exists while the
// application runs (so a start that finds it knows the previous run did not
// quit), and "last_route.txt" holds the location last shown.
class SessionState {
 public:
  explicit SessionState(std::filesystem::path dataDir);

  // The route to offer reopening (none after a clean quit, or when the last
  // route is empty or "/projects"), then writes a fresh lock. A last route
  // that cannot be read counts as none and is logged; failing to write the
  // lock throws.
  std::optional<std::string> begin();
  // Deletes the lock when it exists; errors are logged, never thrown.
  void end();
  // Replaces "last_route.txt"; file-system errors are ignored.
  void saveLastRoute(const std::string& location);

  std::filesystem::path lockFile() const { return dataDir_ / "session.lock"; }
  std::filesystem::path lastRouteFile() const { return dataDir_ / "last_route.txt"; }

 private:
  std::filesystem::path dataDir_;
};

}  // namespace tandrel
