/*
 * Opens the platform's file dialogs by sending one request over the file-chooser channel and
 * turning the JSON answer into paths. Each public function makes its own channel, invokes one
 * method with a localized title, and works on the answer once invoke returns. A cancelled dialog
 * comes back as an empty optional or an empty list. The state shared between calls is an atomic
 * flag that keeps a second several-files chooser from opening.
 */
#include "core/file_picker.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "core/method_channel.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Starts from an explicit array, so no groups are sent as [] and not as null, which is what a
// default json value would be.
nlohmann::json typeGroupsJson(const std::vector<FileTypeGroup>& groups) {
  nlohmann::json typeGroups = nlohmann::json::array();
  for (const auto& group : groups)
    typeGroups.push_back({{"label", group.label}, {"extensions", group.extensions}});
  return typeGroups;
}

// Set while the several-files chooser is open.
std::atomic<bool> severalFilesChooserOpen{false};

}  // namespace

std::optional<PickedFile> pickSingleFile(Messenger& messenger,
                                         const std::vector<FileTypeGroup>& groups) {
  const auto typeGroups = typeGroupsJson(groups);
  const MethodChannel channel(messenger, channels::kFileChooser);
  const auto answer = channel.invoke("openFile", {{"acceptedTypeGroups", typeGroups},
                                                  {"initialDirectory", nullptr},
                                                  {"confirmButtonText", nullptr},
                                                  {"title", currentTexts().chooseFile()}});
  // Null is the cancel. Any other answer needs both text fields, since at() and get() throw
  // without them.
  if (answer.is_null()) return std::nullopt;
  return PickedFile{answer.at("path").get<std::string>(), answer.at("name").get<std::string>()};
}

std::vector<PickedFile> pickFiles(Messenger& messenger, const std::vector<FileTypeGroup>& groups) {
  // The exchange sets the flag and reads its former value in one step, so of two threads calling
  // together only one goes on. A refused call leaves before the guard below exists and so cannot
  // clear the flag of the open chooser.
  if (severalFilesChooserOpen.exchange(true)) return {};
  // Clears the flag on every way out, also when invoke or a malformed entry throws. Otherwise
  // later calls would keep answering an empty list.
  struct OpenFlag {
    ~OpenFlag() { severalFilesChooserOpen = false; }
  } clearOnReturn;
  const MethodChannel channel(messenger, channels::kFileChooser);
  const auto answer = channel.invoke("openFiles", {{"acceptedTypeGroups", typeGroupsJson(groups)},
                                                   {"initialDirectory", nullptr},
                                                   {"confirmButtonText", nullptr},
                                                   {"title", currentTexts().chooseFiles()}});
  std::vector<PickedFile> files;
  if (!answer.is_array()) return files;
  for (const auto& file : answer)
    files.push_back({file.at("path").get<std::string>(), file.at("name").get<std::string>()});
  return files;
}

std::optional<std::string> pickDirectory(Messenger& messenger,
                                         const std::optional<std::string>& startFolder) {
  const MethodChannel channel(messenger, channels::kFileChooser);
  // Both branches are wrapped as json to give the conditional one type. Without a start folder the
  // key is still sent, as null.
  const auto answer = channel.invoke(
      "getDirectoryPath",
      {{"initialDirectory", startFolder ? nlohmann::json(*startFolder) : nlohmann::json(nullptr)},
       {"title", currentTexts().chooseFolder()}});
  if (!answer.is_string()) return std::nullopt;
  return answer.get<std::string>();
}

std::optional<std::string> pickSaveLocation(Messenger& messenger,
                                            const std::vector<FileTypeGroup>& groups,
                                            const std::string& suggestedName) {
  const MethodChannel channel(messenger, channels::kFileChooser);
  const auto answer = channel.invoke("saveFile", {{"acceptedTypeGroups", typeGroupsJson(groups)},
                                                  {"suggestedName", suggestedName},
                                                  {"title", currentTexts().saveFileAs()}});
  if (answer.is_null()) return std::nullopt;
  return answer.get<std::string>();
}

}  // namespace tandrel
