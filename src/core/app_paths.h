#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "core/export.h"

namespace tandrel {

// The application's folders. Derived names are computed when asked for;
// nothing here creates folders except resolve(), which makes the data folder.
class AppPaths {
 public:
  AppPaths(std::filesystem::path dataDir, std::filesystem::path defaultWorkDir)
      : dataDir_(std::move(dataDir)), defaultWorkDir_(std::move(defaultWorkDir)) {}

  // Resolves the data folder from XDG_DATA_HOME / HOME and the application id
  // and computes the default work folder. Throws ValidationFailure
  // "Unable to get application support directory" when there is no home.
  static AppPaths resolve();
  // Same, from an explicit environment (tests).
  static AppPaths resolve(const std::map<std::string, std::string>& env,
                          const std::string& applicationId);
  // The data folder resolve() would use, without creating anything. Throws
  // as resolve() does.
  TANDREL_EXPORT static std::filesystem::path locateDataDir(
      const std::map<std::string, std::string>& env, const std::string& applicationId);

  // The folder "Quorvel" inside the user's videos folder (user-dirs.dirs), or
  // "Videos" in HOME; "/tmp" stands for a missing HOME.
  static std::filesystem::path defaultWorkFolder();
  static std::filesystem::path defaultWorkFolder(const std::map<std::string, std::string>& env);

  const std::filesystem::path& dataDir() const { return dataDir_; }
  const std::filesystem::path& defaultWorkDir() const { return defaultWorkDir_; }

  std::filesystem::path databaseFile() const { return dataDir_ / "tandrel.sqlite"; }
  std::filesystem::path logsDir() const { return dataDir_ / "logs"; }
  std::filesystem::path binDir() const { return dataDir_ / "bin"; }
  // Where speech models are downloaded to (and the only folder they are
  // deleted from).
  std::filesystem::path modelsDir() const { return dataDir_ / "models"; }
  std::filesystem::path fontsDir() const { return dataDir_.string() + "/fonts"; }
  std::filesystem::path stickersDir() const { return dataDir_.string() + "/stickers"; }
  std::filesystem::path audioDir() const { return dataDir_.string() + "/audio"; }
  // Waveforms of media files that are not analysed sources.
  std::filesystem::path wavesCacheDir() const { return dataDir_ / "cache" / "waves"; }
  std::filesystem::path sessionLockFile() const { return dataDir_ / "session.lock"; }
  std::filesystem::path lastRouteFile() const { return dataDir_ / "last_route.txt"; }

  bool operator==(const AppPaths&) const = default;

 private:
  std::filesystem::path dataDir_;
  std::filesystem::path defaultWorkDir_;
};

// The running application's id ("com.osterlin.tandrel" under the runner), or
// the base name of the executable when no GLib application is registered.
std::string currentApplicationName();

// The process environment as a map (for the resolve functions).
TANDREL_EXPORT std::map<std::string, std::string> processEnvironment();

}  // namespace tandrel
