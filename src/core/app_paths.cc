/*
 * Works out where the application keeps its data and where work is stored by default, from
 * environment variables and the user's XDG directory settings. resolve() takes a copy of the
 * environment, picks the data folder, creates it and pairs it with the default work folder. The
 * other lookups only read, so they can be called without changing the disk.
 */
#include "core/app_paths.h"

#include <gio/gio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/app_failure.h"

extern char** environ;

namespace tandrel {
namespace fs = std::filesystem;

namespace {

const std::string* lookup(const std::map<std::string, std::string>& env, const char* key) {
  auto it = env.find(key);
  return it == env.end() ? nullptr : &it->second;
}

// stem() drops the last extension, so an executable "/opt/app/tool.bin" gives "tool". The fixed
// name stands in when the link can't be read.
std::string executableBaseName() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("tandrel") : exe.stem().string();
}

// The value of the first line `XDG_VIDEOS_DIR="..."` (anchored, no quote
// inside the value), or empty.
std::string videosDirValue(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  constexpr std::string_view prefix = "XDG_VIDEOS_DIR=\"";
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const auto close = line.find('"', prefix.size());
    // A line without a closing quote is passed over, and a later complete line can still supply
    // the value.
    if (close == std::string::npos) continue;
    return line.substr(prefix.size(), close - prefix.size());
  }
  return {};
}

}  // namespace

std::string currentApplicationName() {
  if (GApplication* app = g_application_get_default()) {
    if (const char* id = g_application_get_application_id(app)) return id;
  }
  return executableBaseName();
}

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    const auto eq = entry.find('=');
    // Splits at the first '=', so a value may itself contain '='. emplace keeps the first of two
    // entries with the same name.
    if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

AppPaths AppPaths::resolve() { return resolve(processEnvironment(), currentApplicationName()); }

AppPaths AppPaths::resolve(const std::map<std::string, std::string>& env,
                           const std::string& applicationId) {
  const fs::path dataDir = locateDataDir(env, applicationId);
  fs::create_directories(dataDir);
  return AppPaths(dataDir, defaultWorkFolder(env));
}

fs::path AppPaths::locateDataDir(const std::map<std::string, std::string>& env,
                                 const std::string& applicationId) {
  fs::path dataHome;
  // An empty XDG_DATA_HOME counts as unset and leads on to HOME.
  if (const auto* xdg = lookup(env, "XDG_DATA_HOME"); xdg && !xdg->empty()) {
    dataHome = *xdg;
  } else if (const auto* home = lookup(env, "HOME")) {
    dataHome = fs::path(*home) / ".local" / "share";
  } else {
    throw ValidationFailure("Unable to get application support directory");
  }
  fs::path dataDir = dataHome / applicationId;
  const fs::path legacy = dataHome / executableBaseName();
  std::error_code ec;
  // The folder named after the executable is used only while the one named after the application
  // id doesn't exist, so data already stored there stays in reach. Once the id's folder exists, it
  // wins.
  if (!fs::exists(dataDir, ec) && legacy != dataDir && fs::is_directory(legacy, ec)) {
    dataDir = legacy;
  }
  return dataDir;
}

fs::path AppPaths::defaultWorkFolder() { return defaultWorkFolder(processEnvironment()); }

fs::path AppPaths::defaultWorkFolder(const std::map<std::string, std::string>& env) {
  const auto* homeVar = lookup(env, "HOME");
  const std::string home = homeVar ? *homeVar : "/tmp";
  const auto* xdgConfig = lookup(env, "XDG_CONFIG_HOME");
  const fs::path configDir = xdgConfig ? fs::path(*xdgConfig) : fs::path(home) / ".config";

  std::string text;
  try {
    std::ifstream in(configDir / "user-dirs.dirs", std::ios::binary);
    // A missing or unreadable file leaves the text empty, which leads to "Videos" in the home
    // folder below.
    if (in) {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    }
  } catch (...) {
    text.clear();
  }

  fs::path videos = fs::path(home) / "Videos";
  std::string value = videosDirValue(text);
  // With HOME=/home/user, "$HOME/Clips" becomes "/home/user/Clips". Only the first occurrence is
  // replaced.
  if (const auto at = value.find("$HOME"); at != std::string::npos) value.replace(at, 5, home);
  if (!value.empty() && value.front() == '/') {
    const fs::path candidate = fs::path(value).lexically_normal();
    auto strip = [](fs::path p) {
      std::string s = p.lexically_normal().string();
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      return s;
    };
    // xdg-user-dirs points a disabled folder at the home folder itself, so such a value is not
    // taken as a videos folder. Stripping makes "/home/user/" and "/home/user" compare equal.
    if (strip(candidate) != strip(home)) {
      std::string s = candidate.string();
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      videos = s;
    }
  }
  return videos / "Quorvel";
}

}  // namespace tandrel
