#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tandrel {

class Messenger;

// A named group of file extensions (without dot) the chooser offers.
struct FileTypeGroup {
  std::string label;
  std::vector<std::string> extensions;
  bool operator==(const FileTypeGroup&) const = default;
};

struct PickedFile {
  std::string path;
  std::string name;
  bool operator==(const PickedFile&) const = default;
};

// Every request also carries "title": the chooser's window title in the
// current language (without one the window would show the application id).

// Asks the file-chooser plug-in for one file. None when the user cancelled.
// Blocks until the dialog closes. The channel's method is "openFile" with
// "acceptedTypeGroups" ([{label, extensions}]), "initialDirectory" and
// "confirmButtonText" (both null here); it answers null or {path, name}.
std::optional<PickedFile> pickSingleFile(Messenger& messenger,
                                         const std::vector<FileTypeGroup>& groups = {});

// Asks the file-chooser plug-in for several files; empty when the user
// cancelled. Only one such chooser is open in the process: a call while one
// is open answers an empty list at once. Blocks until the dialog closes.
// The channel's method is "openFiles" with "acceptedTypeGroups",
// "initialDirectory" and "confirmButtonText" (as for "openFile"); it
// answers null or a list of {path, name}.
std::vector<PickedFile> pickFiles(Messenger& messenger, const std::vector<FileTypeGroup>& groups);

// Asks the file-chooser plug-in for one folder, starting in startFolder when
// given. None when the user cancelled. Blocks until the dialog closes. The
// channel's method is "getDirectoryPath" with "initialDirectory" (text or
// null); it answers null or the folder's path.
std::optional<std::string> pickDirectory(Messenger& messenger,
                                         const std::optional<std::string>& startFolder = {});
// Asks the file-chooser plug-in where to save a file. None when the user
// cancelled. Blocks until the dialog closes. The channel's method is
// "saveFile" with "acceptedTypeGroups" and "suggestedName"; it answers null
// or the chosen path. The chooser asks before a chosen existing file is
// replaced.
std::optional<std::string> pickSaveLocation(Messenger& messenger,
                                            const std::vector<FileTypeGroup>& groups,
                                            const std::string& suggestedName);

}  // namespace tandrel
