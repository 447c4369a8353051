#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/setting_enums.h"

namespace tandrel {

class HttpClient;
struct ToolLocator;

enum class ModelState { missing, installed };

// The three folders a model file is looked for in, in this order. An empty
// path is a folder that is not searched.
struct WhisperModelFolders {
  // "models" beside the running executable.
  std::filesystem::path programModelsDir;
  // "models" in the data folder: downloads go there, deletes happen only there.
  std::filesystem::path userModelsDir;
  // "third_party/models" under the process's working folder.
  std::filesystem::path workingModelsDir;

  // The program and working folders from the locator (its executable and
  // working folder), the user folder as given.
  static WhisperModelFolders of(const ToolLocator& locator, std::filesystem::path userModelsDir);
};

// Where the speech models are, and how to fetch them: the HTTP client, the
// folders and the model repository's address. Every check looks at the disk
// at the moment of the call (nothing is cached). Immutable; thread-safe.
// The model repository of the release build (a build setting).
std::string defaultModelRepositoryUrl();

class WhisperModelStore {
 public:
  // A model file of this size or smaller (an interrupted copy) counts as
  // absent.
  static constexpr uintmax_t kIncompleteModelBytes = 1048576;

  WhisperModelStore(std::shared_ptr<const HttpClient> client, WhisperModelFolders folders,
                    std::string modelRepositoryUrl);
  // Only the user models folder is searched.
  WhisperModelStore(std::shared_ptr<const HttpClient> client, std::filesystem::path userModelsDir,
                    std::string modelRepositoryUrl);

  const std::shared_ptr<const HttpClient>& client() const { return client_; }
  const WhisperModelFolders& folders() const { return folders_; }
  const std::filesystem::path& userModelsDir() const { return folders_.userModelsDir; }
  // Model files lie under its "/resolve/main/".
  const std::string& modelRepositoryUrl() const { return modelRepositoryUrl_; }

  // The model's file in the first folder that holds one larger than
  // kIncompleteModelBytes. A folder that cannot be read throws
  // std::filesystem::filesystem_error.
  std::optional<std::filesystem::path> findModelFile(WhisperModel model) const;
  ModelState stateOf(WhisperModel model) const;
  // The first installed of: preferred, small, base, medium; the preferred
  // model itself (then missing) when none is.
  WhisperModel pickInstalled(WhisperModel preferred) const;
  // The found file lies in the user models folder.
  bool isDeletable(WhisperModel model) const;
  // Deletes the found file when it is deletable; else nothing. Blocks; a
  // failing delete throws std::filesystem::filesystem_error.
  void deleteModel(WhisperModel model) const;

 private:
  std::shared_ptr<const HttpClient> client_;
  WhisperModelFolders folders_;
  std::string modelRepositoryUrl_;
};

}  // namespace tandrel
