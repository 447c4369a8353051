#include "transcribe/whisper_model_store.h"

#include "transcribe/whisper_model_facts.h"

namespace tandrel {

WhisperModelStore::WhisperModelStore(std::shared_ptr<const HttpClient> client,
                                     std::filesystem::path userModelsDir,
                                     std::string modelRepositoryUrl)
    : client_(std::move(client)),
      userModelsDir_(std::move(userModelsDir)),
      modelRepositoryUrl_(std::move(modelRepositoryUrl)) {}

std::optional<std::filesystem::path> WhisperModelStore::findModelFile(WhisperModel model) const {
  auto file = userModelsDir_ / whisperModelFileName(model);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  auto size = std::filesystem::file_size(file, error);
  if (error || size <= kIncompleteModelBytes) return std::nullopt;
  return file;
}

}  // namespace tandrel
