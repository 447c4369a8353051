#include "ai/ai_service.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "ai/gemini_client.h"
#include "core/app_failure.h"
#include "core/cache_key.h"
#include "core/generation_repository.h"
#include "core/part_file.h"

namespace tandrel {
namespace {

constexpr double kVideoUsdPerSecond = 0.15;

// Writes bytes to target through a part file beside it, creating the folder.
void writeGeneratedFile(const std::filesystem::path& target, const std::string& bytes) {
  try {
    std::filesystem::create_directories(target.parent_path());
    writeThroughPartFile(target, downloadPartPath(target), [&](const std::filesystem::path& part) {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) throw std::system_error(errno, std::generic_category(), part.string());
    });
  } catch (const std::exception& error) {
    throw FileSystemFailure(error.what(), target.string());
  }
}

}  // namespace

std::optional<GenerationRow> AiService::cachedFile(const std::string& key) const {
  auto row = generations_->findByCacheKey(key);
  if (!row || !row->outputPath) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*row->outputPath, error)) return std::nullopt;
  return row;
}

PostMaterial AiService::generatePostMaterial(const GeminiClient& client, PostPlatform platform,
                                             const std::string& projectId,
                                             const std::string& reelContent) const {
  std::string prompt = buildPostMaterialPrompt(platform, reelContent);
  const std::string& model = client.models().textModel;
  std::string key = cacheKeyOf(Json::array({"copy", model, prompt}));
  if (auto row = generations_->findByCacheKey(key); row && row->outputText) {
    return PostMaterial::fromJson(GeminiTextResult{*row->outputText, {}}.decodeJson());
  }
  GeminiTextResult result = client.generateJson(prompt, postMaterialSchema());
  Json answer = result.decodeJson();
  PostMaterial material = PostMaterial::fromJson(answer);
  generations_->record("text", model, projectId, prompt, estimateGeminiCostUsd(model, result.usage),
                       {.outputText = answer.dump(-1, ' ', false, Json::error_handler_t::replace),
                        .inputTokens = result.usage.promptTokens,
                        .outputTokens = result.usage.outputTokens,
                        .cacheKey = key});
  return material;
}

GenerationRow AiService::generateImage(const GeminiClient& client, const std::string& aspectRatio,
                                       const std::string* sourceImage, const std::string& projectId,
                                       const std::filesystem::path& projectRoot,
                                       const std::string& prompt) const {
  const std::string& model = client.models().imageModel;
  // The aspect ratio is part of an edit's key too: the request carries it,
  // so another ratio is another picture.
  std::string key = sourceImage != nullptr
                        ? cacheKeyOf(Json::array(
                              {"image-edit", model, prompt, sha256Hex(*sourceImage), aspectRatio}))
                        : cacheKeyOf(Json::array({"image", model, prompt, aspectRatio}));
  if (auto row = cachedFile(key)) return *row;
  GeminiMediaResult media = client.generateImage(prompt, aspectRatio, sourceImage);
  std::string extension = media.mimeType.find("jpeg") != std::string::npos ? "jpg" : "png";
  auto path = projectRoot / "generated" / ("ai_" + key.substr(0, 10) + "." + extension);
  writeGeneratedFile(path, media.bytes);
  return generations_->record("image", model, projectId, prompt,
                              estimateGeminiCostUsd(model, media.usage),
                              {.outputPath = path.string(),
                               .inputTokens = media.usage.promptTokens,
                               .outputTokens = media.usage.outputTokens,
                               .cacheKey = key});
}

GenerationRow AiService::generateVideo(const GeminiClient& client, const std::string& aspectRatio,
                                       const CancelToken& cancel,
                                       const std::function<void(const std::string&)>& status,
                                       const std::string& projectId,
                                       const std::filesystem::path& projectRoot,
                                       const std::string& prompt, int seconds) const {
  const std::string& model = client.models().videoModel;
  std::string key = cacheKeyOf(Json::array({"video", model, prompt, aspectRatio, seconds}));
  if (auto row = cachedFile(key)) return *row;
  auto report = [&](const std::string& text) {
    if (status) status(text);
  };
  report("Mengirim ke Veo\u2026");
  std::string operation = client.startVideo(prompt, aspectRatio, seconds);
  std::string address = client.pollVideo(operation, cancel, [&](std::chrono::milliseconds elapsed) {
    report("Veo memproses\u2026 " + std::to_string(elapsed.count() / 1000) + "s");
  });
  report("Mengunduh hasil\u2026");
  std::string bytes = client.downloadVideo(address);
  auto path = projectRoot / "source" / ("ai_broll_" + key.substr(0, 10) + ".mp4");
  writeGeneratedFile(path, bytes);
  return generations_->record("video", model, projectId, prompt, seconds * kVideoUsdPerSecond,
                              {.outputPath = path.string(), .cacheKey = key});
}

}  // namespace tandrel
