#pragma once

#include <functional>
#include <string>

namespace tandrel {

// The two ways of showing a path, replaceable in tests.
struct RevealActions {
  // Asks the file manager to select the item with this URI; false when no
  // file manager answered.
  std::function<bool(const std::string& fileUri)> showItem;
  // Opens a folder with the desktop's default application; throws when the
  // opener cannot be started.
  std::function<void(const std::string& folder)> openFolder;
};

// The file manager's ShowItems call on the session bus, then "xdg-open".
RevealActions desktopRevealActions();

// Shows a file selected in its folder, or opens a folder. Falls back to
// opening the file's folder when no file manager takes the request. Throws
// ProcessFailure when "xdg-open" cannot be started. Blocks briefly (a D-Bus
// call); call it off the main thread.
void revealInFileManager(const std::string& path,
                         const RevealActions& actions = desktopRevealActions());

// "file://" URI of an absolute path, percent-encoded, with "'" as "%27".
std::string fileUriOf(const std::string& path);

}  // namespace tandrel
