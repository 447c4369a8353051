/*
 * Runs the AI tasks for reel suggestions, post texts, pictures and videos, and records what they
 * cost as generation rows. Post texts, pictures and videos first build a cache key from their
 * inputs and look for an earlier answer; reel suggestions are recorded without a key and are asked
 * for anew each time. Pictures and videos share reusedAnswer, which also brings files over from
 * other projects. Results live in the generation repository, while the claims on running videos
 * are shared by the whole process.
 */
#include "ai/ai_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "ai/gemini_client.h"
#include "ai/generated_file.h"
#include "core/app_failure.h"
#include "core/cache_key.h"
#include "core/generation_repository.h"
#include "core/part_file.h"
#include "l10n/current_texts.h"
#include "transcribe/transcript.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

constexpr double kVideoUsdPerSecond = 0.15;
// The output cannot be counted before it exists, so the estimate assumes this much per reel: 3
// reels count as 900 tokens.
constexpr int kEstimatedOutputTokensPerReel = 300;

const std::string& suggestionModel(const GeminiClient& client, bool usePro) {
  return usePro ? client.models().proModel : client.models().textModel;
}

// The unsigned char parameter is needed because std::isspace is undefined for negative values,
// which UTF-8 bytes become where char is signed. Empty text counts as blank.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

// The record's summary of what was asked.
std::string suggestionSummary(const MediaAsset& asset, const ReelSuggestionRequest& request) {
  return "clips:" + asset.title + ":" + std::string(nameOf(request.style)) + ":" +
         std::to_string(request.targetSeconds) + "s " + request.instructions;
}

Json candidatesJson(const std::vector<ReelSuggestion>& suggestions) {
  Json list = Json::array();
  for (const auto& suggestion : suggestions) {
    list.push_back({{"title", suggestion.title},
                    {"score", suggestion.viralScore},
                    {"hook", Json::array({suggestion.hook.start, suggestion.hook.end})}});
  }
  return list;
}

// The error_code overload does not throw, so a row whose file was deleted or cannot be examined
// simply reads as having no file.
bool namesRegularFile(const std::optional<std::string>& path) {
  std::error_code error;
  return path && std::filesystem::is_regular_file(*path, error);
}

// Copies a file into target through a part file beside it.
void copyGeneratedFile(const std::filesystem::path& from, const std::filesystem::path& target) {
  try {
    std::filesystem::create_directories(target.parent_path());
    // Overwriting is allowed for the part file because one left behind by an interrupted copy
    // would otherwise make copy_file fail.
    writeThroughPartFile(target, downloadPartPath(target), [&](const std::filesystem::path& part) {
      std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing);
    });
  } catch (const std::exception& error) {
    throw FileSystemFailure(error.what(), target.string());
  }
}

// Holds a video cache key while its generation runs. Waiting for a key
// another thread holds ends with CancelledFailure when cancel is set.
class VideoKeyClaim {
 public:
  VideoKeyClaim(std::string key, const CancelToken& cancel) : key_(std::move(key)) {
    std::unique_lock lock(mutex());
    // Checked again after each wake-up, since another waiter may have taken the key first or the
    // release may have been for a different key.
    while (claimed().contains(key_)) {
      if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
      // Nothing here signals the condition when cancel is set, so the timeout bounds how long a
      // cancelled request goes on waiting to about 200 ms.
      released().wait_for(lock, std::chrono::milliseconds(200));
    }
    claimed().insert(key_);
  }
  // Runs on failure as well, so a generation that throws does not block its key for good.
  ~VideoKeyClaim() {
    {
      std::lock_guard lock(mutex());
      claimed().erase(key_);
    }
    // All waiters share one condition whatever their key, so waking just one could pick a thread
    // that waits for another video.
    released().notify_all();
  }
  // A copy would release the key while the original still relies on it.
  VideoKeyClaim(const VideoKeyClaim&) = delete;
  VideoKeyClaim& operator=(const VideoKeyClaim&) = delete;

 private:
  // Guards claimed().
  static std::mutex& mutex() {
    // The function-local statics make the claims common to all AiService objects in the process.
    static std::mutex instance;
    return instance;
  }
  static std::set<std::string>& claimed() {
    static std::set<std::string> keys;
    return keys;
  }
  static std::condition_variable& released() {
    static std::condition_variable instance;
    return instance;
  }

  std::string key_;
};

}  // namespace

// A linear price: 8 seconds come to 1.20 USD.
double videoCostUsd(int seconds) { return seconds * kVideoUsdPerSecond; }

// Checks and reads through one descriptor, so the file found to be regular is the very file that
// is read, even if the path is replaced meanwhile.
std::string readImageInputFile(const std::string& path) {
  const auto failed = [&](int error) -> FileSystemFailure {
    return FileSystemFailure(currentTexts().imageReadFailed(),
                             path + ": " + std::generic_category().message(error));
  };
  // Without O_NONBLOCK opening a FIFO waits for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw failed(errno);
  // Closes the descriptor on the throwing paths below too.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw failed(errno);
  // Refuses directories, devices and FIFOs. No system call failed here, so EINVAL is supplied just
  // to give the failure a reason text.
  if (!S_ISREG(info.st_mode)) throw failed(EINVAL);
  std::string bytes;
  // The size is only a hint for the allocation; the loop reads to the end, so a file that grows or
  // shrinks meanwhile is handled. A negative size would turn into a huge unsigned one.
  bytes.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
  std::array<char, std::size_t{64} * 1024> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any data arrived; nothing is lost by trying again.
      if (errno == EINTR) continue;
      throw failed(errno);
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

// Looks for an earlier result with this key whose file still exists. Returns nothing when there is
// none, and the caller then generates.
std::optional<GenerationRow> AiService::reusedAnswer(
    const std::string& kind, const std::string& key, const std::string& projectId,
    const std::string& prompt,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& copyTarget) const {
  // The key does not name the project: an answer another project holds is
  // copied here, so that it shows in this project's results and history and
  // this project's files never point into another project's folder.
  const auto rows = generations_->rowsByCacheKey(key);
  // This pass has to finish before the next starts: otherwise a foreign row listed first would be
  // copied although the project has its own result further down.
  for (const auto& row : rows) {
    if (row.projectId == projectId && namesRegularFile(row.outputPath)) return row;
  }
  for (const auto& row : rows) {
    if (!namesRegularFile(row.outputPath)) continue;
    const std::filesystem::path from(*row.outputPath);
    const auto path = copyTarget(from);
    copyGeneratedFile(from, path);
    // Costs 0 because nothing was bought. The copy carries the same key, so the next request from
    // this project is met by the first loop.
    return generations_->record(kind, row.model, projectId, prompt, 0,
                                {.outputPath = path.string(), .cacheKey = key});
  }
  return std::nullopt;
}

// Asks for candidates window by window, then fits all of them to word boundaries and picks the
// distinct ones from the whole set, so the final choice is made across windows.
ReelSuggestionBatch AiService::suggestReels(const GeminiClient& client, const MediaAsset& asset,
                                            const CancelToken& cancel,
                                            const std::function<void(int, int)>& progress,
                                            const ReelSuggestionRequest& request,
                                            const Transcript& transcript, bool usePro) const {
  const std::string& model = suggestionModel(client, usePro);
  auto windows = transcriptChunkWindows(asset.durationMs);
  int total = static_cast<int>(windows.size());
  std::vector<ReelSuggestion> candidates;
  double cost = 0;
  for (int i = 0; i < total; ++i) {
    auto [from, to] = windows[static_cast<size_t>(i)];
    std::string lines = toPromptLines(transcript, from, to);
    // A window without speech is not worth a paid call.
    if (isBlank(lines)) continue;
    int count = request.count;
    // A single window is asked for exactly the requested number. With several, each is asked for
    // its share plus one spare, as later steps can drop candidates.
    if (total > 1) {
      // ceil(window × count ÷ duration) + 1, in integers.
      int64_t share = (to - from) * request.count;
      // For a window of 600000 ms in 1500000 ms and 5 reels, share is 3000000; (3000000 + 1499999)
      // / 1500000 gives 2, and the spare makes 3.
      count = static_cast<int>((share + asset.durationMs - 1) / asset.durationMs) + 1;
    }
    GeminiTextResult result = client.generateJson(
        buildReelSelectionPrompt(request, lines, count), reelSuggestionSchema(),
        {.temperature = 0.4, .model = model, .system = kReelSelectionSystemInstruction}, cancel);
    auto found = parseReelSuggestions(result.decodeJson());
    // Each window's call is paid on its own: it is recorded now, so a later
    // failure does not hide it from the history and the cost.
    double windowCost = estimateGeminiCostUsd(model, result.usage);
    generations_->record("clips", model, asset.projectId, suggestionSummary(asset, request),
                         windowCost,
                         {.outputText = candidatesJson(found).dump(),
                          .inputTokens = result.usage.promptTokens,
                          .outputTokens = result.usage.outputTokens});
    cost += windowCost;
    candidates.insert(candidates.end(), found.begin(), found.end());
    if (progress) progress(i + 1, total);
  }
  WordIndex words(transcript);
  std::vector<ReelSuggestion> snapped;
  for (const auto& candidate : candidates) {
    // A candidate that yields no usable range is dropped here.
    if (auto usable = candidate.snapToWords(asset.durationMs, words)) snapped.push_back(*usable);
  }
  // Without the lower bound of 0, a negative count would become a huge limit when converted to
  // size_t.
  auto kept = selectDistinctSuggestions(snapped, static_cast<size_t>(std::max(request.count, 0)));
  if (kept.empty()) throw GeminiFailure(currentTexts().aiNoValidCandidates());
  return {std::move(kept), cost};
}

// The service counts the input tokens of one prompt over the whole transcript, and the output is
// assumed from the reel count. suggestReels may split the same transcript into several prompts, so
// its real cost can differ.
SuggestionEstimate AiService::estimateSuggestionCost(const GeminiClient& client,
                                                     const Transcript& transcript,
                                                     const ReelSuggestionRequest& request,
                                                     bool usePro) const {
  const std::string& model = suggestionModel(client, usePro);
  int tokens = client.countTokens(
      buildReelSelectionPrompt(request, toPromptLines(transcript), request.count), model);
  GeminiUsage usage{tokens, request.count * kEstimatedOutputTokensPerReel};
  return {tokens, estimateGeminiCostUsd(model, usage)};
}

PostMaterial AiService::generatePostMaterial(const GeminiClient& client, PostPlatform platform,
                                             const std::string& projectId,
                                             const std::string& reelContent) const {
  std::string prompt = buildPostMaterialPrompt(platform, reelContent);
  const std::string& model = client.models().textModel;
  // Platform and reel content are covered by the prompt, and the project is left out, so equal
  // requests from different projects share one answer.
  std::string key = cacheKeyOf(Json::array({"copy", model, prompt}));
  if (auto row = generations_->findByCacheKey(key); row && row->outputText) {
    // Wrapping the stored text lets it pass through the same decoding as a fresh reply.
    return PostMaterial::fromJson(GeminiTextResult{*row->outputText, {}}.decodeJson());
  }
  GeminiTextResult result = client.generateJson(prompt, postMaterialSchema());
  Json answer = result.decodeJson();
  // Built before recording: if the answer is rejected here, nothing is stored under the key and
  // the next request asks the model again.
  PostMaterial material = PostMaterial::fromJson(answer);
  generations_->record("text", model, projectId, prompt, estimateGeminiCostUsd(model, result.usage),
                       {.outputText = answer.dump(-1, ' ', false, Json::error_handler_t::replace),
                        .inputTokens = result.usage.promptTokens,
                        .outputTokens = result.usage.outputTokens,
                        .cacheKey = key});
  return material;
}

// A null sourceImage asks for a new picture; otherwise it holds the bytes of the picture to edit,
// which enter the key as a hash.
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
  if (auto row =
          reusedAnswer("image", key, projectId, prompt, [&](const std::filesystem::path& from) {
            // The extension comes from the file found, because the key does not tell whether the
            // service answered with JPEG or PNG.
            return projectRoot / "generated" /
                   ("ai_" + key.substr(0, 10) + from.extension().string());
          })) {
    return *row;
  }
  GeminiMediaResult media = client.generateImage(prompt, aspectRatio, sourceImage);
  // Any type that does not mention jpeg is stored as png.
  std::string extension = media.mimeType.find("jpeg") != std::string::npos ? "jpg" : "png";
  auto path = projectRoot / "generated" / ("ai_" + key.substr(0, 10) + "." + extension);
  // Written before it is recorded, so a failed write leaves no row that names a missing file.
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
  // One generation per key at a time: a second request of the same video
  // waits and is then answered from the first, instead of paying again and
  // writing the same file at once.
  const VideoKeyClaim claim(key, cancel);
  // The name depends on the key alone, so a copied video and a generated one end up at the same
  // place in the project.
  auto path = projectRoot / "source" / ("ai_broll_" + key.substr(0, 10) + ".mp4");
  if (auto row = reusedAnswer("video", key, projectId, prompt,
                              [&](const std::filesystem::path&) { return path; })) {
    return *row;
  }
  auto report = [&](const std::string& text) {
    if (status) status(text);
  };
  report("Mengirim ke Veo\u2026");
  std::string operation = client.startVideo(prompt, aspectRatio, seconds);
  std::string address = client.pollVideo(operation, cancel, [&](std::chrono::milliseconds elapsed) {
    // Whole seconds, rounded down: 12900 ms is shown as 12s.
    report("Veo memproses\u2026 " + std::to_string(elapsed.count() / 1000) + "s");
  });
  report("Mengunduh hasil\u2026");
  client.downloadVideo(address, path, cancel);
  // Reached only after the download has succeeded. The cost follows from the requested length,
  // since no token usage is at hand for videos.
  return generations_->record("video", model, projectId, prompt, videoCostUsd(seconds),
                              {.outputPath = path.string(), .cacheKey = key});
}

}  // namespace tandrel
