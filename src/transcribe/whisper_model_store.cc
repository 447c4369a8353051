/*
 * Looks up speech model files on disk by probing up to three folders in a fixed order.
 * findModelFile carries the rest: the installed state, the choice of a fallback model and the
 * right to delete all follow from which file it returns, so a change to its order or size test
 * shifts them too.
 */
#include "transcribe/whisper_model_store.h"

#include "core/tool_locator.h"
#include "transcribe/whisper_model_facts.h"

namespace tandrel {

namespace fs = std::filesystem;

WhisperModelFolders WhisperModelFolders::of(const ToolLocator& locator, fs::path userModelsDir) {
  WhisperModelFolders folders;
  // With no executable path the folder stays empty and is skipped; joining anyway would give the
  // relative path "models".
  if (!locator.executablePath.empty()) {
    folders.programModelsDir = fs::path(locator.executablePath).parent_path() / "models";
  }
  folders.userModelsDir = std::move(userModelsDir);
  if (!locator.currentDirectory.empty()) {
    folders.workingModelsDir = fs::path(locator.currentDirectory) / "third_party" / "models";
  }
  return folders;
}

WhisperModelStore::WhisperModelStore(std::shared_ptr<const HttpClient> client,
                                     WhisperModelFolders folders, std::string modelRepositoryUrl)
    : client_(std::move(client)),
      folders_(std::move(folders)),
      modelRepositoryUrl_(std::move(modelRepositoryUrl)) {}

WhisperModelStore::WhisperModelStore(std::shared_ptr<const HttpClient> client,
                                     fs::path userModelsDir, std::string modelRepositoryUrl)
    : WhisperModelStore(std::move(client), WhisperModelFolders{{}, std::move(userModelsDir), {}},
                        std::move(modelRepositoryUrl)) {}

std::optional<fs::path> WhisperModelStore::findModelFile(WhisperModel model) const {
  const auto name = whisperModelFileName(model);
  for (const auto* folder :
       {&folders_.programModelsDir, &folders_.userModelsDir, &folders_.workingModelsDir}) {
    if (folder->empty()) continue;
    // The regular-file test comes first because file_size throws for a missing file. A file of
    // exactly kIncompleteModelBytes still fails, and the search goes on to the next folder.
    auto file = *folder / name;
    // The throwing forms: a missing file is no error, an unreadable folder is.
    if (fs::is_regular_file(fs::status(file)) && fs::file_size(file) > kIncompleteModelBytes) {
      return file;
    }
  }
  return std::nullopt;
}

ModelState WhisperModelStore::stateOf(WhisperModel model) const {
  return findModelFile(model) ? ModelState::installed : ModelState::missing;
}

WhisperModel WhisperModelStore::pickInstalled(WhisperModel preferred) const {
  // With medium preferred and only base installed, this tries medium, small, then base, and
  // returns base.
  for (WhisperModel candidate :
       {preferred, WhisperModel::small, WhisperModel::base, WhisperModel::medium}) {
    if (findModelFile(candidate)) return candidate;
  }
  return preferred;
}

bool WhisperModelStore::isDeletable(WhisperModel model) const {
  const auto file = findModelFile(model);
  // The program folder is searched first, so a model found there is not deletable even if the user
  // folder holds a copy.
  return file && !folders_.userModelsDir.empty() && file->parent_path() == folders_.userModelsDir;
}

void WhisperModelStore::deleteModel(WhisperModel model) const {
  if (!isDeletable(model)) return;
  // This second lookup may come back empty if the file vanished after the check, hence the test
  // before removing.
  if (auto file = findModelFile(model)) fs::remove(*file);
}

std::string defaultModelRepositoryUrl() { return TANDREL_MODEL_REPOSITORY_URL; }

}  // namespace tandrel
