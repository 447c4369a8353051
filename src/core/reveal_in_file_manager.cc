/*
 * Shows a path in the desktop's file manager, trying the most precise way first. A folder is
 * opened directly; any other path is made absolute, turned into a URI and offered to showItem, and
 * only a false answer leads to opening the parent folder. Both steps arrive as functions in
 * RevealActions, so the choice between them is separate from the D-Bus and process code.
 */
#include "core/reveal_in_file_manager.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "core/app_failure.h"
#include "core/logging.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Limits the wait for the ShowItems reply, which blocks the calling thread; connecting to the bus
// is not covered by it.
constexpr int kDbusTimeoutMs = 5000;

// The arguments travel as typed D-Bus values, not as text for a command
// line, so no path can change what is called.
bool showItemOverDbus(const std::string& uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    logger("FileManager").fine(std::string("no session bus: ") + error->message);
    g_error_free(error);
    return false;
  }
  const char* uris[] = {uri.c_str(), nullptr};
  // "^as" reads a C string array up to its null entry, which is why uris ends in nullptr. The call
  // takes over the floating argument variant, so only the reply and the bus are released here.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kDbusTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    logger("FileManager").fine(std::string("ShowItems failed: ") + error->message);
    g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

// The folder is one argv entry and no shell is involved, so spaces or quotes in it need no
// escaping. The call returns once the process has started; a later failure inside the opener is
// not noticed.
void openWithXdgOpen(const std::string& folder) {
  const char* argv[] = {"xdg-open", folder.c_str(), nullptr};
  GError* error = nullptr;
  const auto flags =
      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, nullptr,
                     &error)) {
    // Copied first, because freeing the error also frees its message.
    const std::string details = error->message;
    g_error_free(error);
    throw ProcessFailure(currentTexts().couldNotRun("xdg-open"), details);
  }
}

}  // namespace

RevealActions desktopRevealActions() { return {showItemOverDbus, openWithXdgOpen}; }

std::string fileUriOf(const std::string& path) {
  std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr),
                                               g_free);
  std::string text = uri ? uri.get() : "file://" + path;
  for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at))
    text.replace(at, 1, "%27");
  return text;
}

void revealInFileManager(const std::string& path, const RevealActions& actions) {
  std::error_code error;
  // With the error code overload a missing or unreadable path does not throw; it counts as not
  // being a folder.
  const bool isFolder = std::filesystem::is_directory(path, error);
  if (isFolder) {
    actions.openFolder(path);
    return;
  }
  if (actions.showItem(fileUriOf(std::filesystem::absolute(path).string()))) return;
  actions.openFolder(std::filesystem::path(path).parent_path().string());
}

}  // namespace tandrel
