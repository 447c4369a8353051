#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/setting_enums.h"

namespace tandrel {

class HttpClient;

// Where the speech models are, and how to fetch them: the HTTP client, the
// user models folder (downloads go there) and the model repository's
// address. Immutable; thread-safe.
class WhisperModelStore {
 public:
  // A model file of this size or smaller (an interrupted copy) counts as
  // absent.
  static constexpr uintmax_t kIncompleteModelBytes = 1048576;

  WhisperModelStore(std::shared_ptr<const HttpClient> client, std::filesystem::path userModelsDir,
                    std::string modelRepositoryUrl);

  const std::shared_ptr<const HttpClient>& client() const { return client_; }
  const std::filesystem::path& userModelsDir() const { return userModelsDir_; }
  // Model files lie under its "/resolve/main/".
  const std::string& modelRepositoryUrl() const { return modelRepositoryUrl_; }

  // The model's file when it is larger than kIncompleteModelBytes.
  std::optional<std::filesystem::path> findModelFile(WhisperModel model) const;

 private:
  std::shared_ptr<const HttpClient> client_;
  std::filesystem::path userModelsDir_;
  std::string modelRepositoryUrl_;
};

}  // namespace tandrel
