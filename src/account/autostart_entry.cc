#include "account/autostart_entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <glib.h>

#include "core/app_failure.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

const char* envOrNull(const char* name) { return std::getenv(name); }

// The reason is the system's own text of the error (translated by the C
// library).
[[noreturn]] void fail(const std::error_code& error, const fs::path& path) {
  throw FileSystemFailure(currentTexts().launchAtLoginFileFailed(path.string(), error.message()));
}

}  // namespace

AutostartEntry AutostartEntry::current() {
  AutostartEntry entry;
  std::error_code error;
  entry.executable = fs::read_symlink("/proc/self/exe", error).string();
  const char* home = envOrNull("HOME");
  entry.home = home ? home : "";
  if (const char* config = envOrNull("XDG_CONFIG_HOME")) entry.configHome = config;
  return entry;
}

fs::path AutostartEntry::file() const {
  const fs::path base = configHome && !configHome->empty() ? fs::path(*configHome)
                        : home.empty()                     ? fs::path(".config")
                                                           : fs::path(home) / ".config";
  return base / "autostart" / "com.osterlin.tandrel.desktop";
}

std::string escapeAutostartExec(const std::string& path) {
  std::string quoted;
  for (const char c : path) {
    // Quoted-argument escape of the Exec value, then the key file's own
    // escape of every backslash: a backslash in the path becomes four, so
    // the launcher gets the backslash back rather than an escape such as
    // "\s" (a blank).
    if (c == '\\') {
      quoted += "\\\\\\";
    } else if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
    }
    quoted += c;
  }
  std::string out;
  for (const char c : quoted) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string AutostartEntry::text() const {
  for (const char c : executable) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Shown escaped: the raw character would break the message's line.
      gchar* shown = g_strescape(executable.c_str(), nullptr);
      std::string text = currentTexts().launchAtLoginPathRefused(shown);
      g_free(shown);
      throw FileSystemFailure(text);
    }
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quorvel\n"
         "Exec=\"" +
         escapeAutostartExec(executable) +
         "\" --hidden\n"
         "Icon=com.osterlin.tandrel\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

void AutostartEntry::apply(bool launchAtLogin) const {
  const fs::path target = file();
  std::error_code error;
  if (!launchAtLogin) {
    fs::remove(target, error);
    if (error) fail(error, target);
    return;
  }
  const std::string content = text();
  fs::create_directories(target.parent_path(), error);
  if (error) fail(error, target.parent_path());
  const fs::path temporary = target.string() + ".part";
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) {
      const std::error_code cause(errno ? errno : EIO, std::generic_category());
      out.close();
      fs::remove(temporary, error);
      fail(cause, temporary);
    }
  }
  fs::rename(temporary, target, error);
  if (error) {
    const std::error_code cause = error;
    fs::remove(temporary, error);
    fail(cause, target);
  }
}

}  // namespace tandrel
