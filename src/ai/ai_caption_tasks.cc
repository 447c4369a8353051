// The caption tasks of AiService: translation and highlight keywords.

#include <glib.h>

#include <nlohmann/json.hpp>

#include "ai/ai_service.h"
#include "ai/gemini_client.h"
#include "ai/translation_masker.h"
#include "core/app_failure.h"
#include "core/cache_key.h"
#include "core/generation_repository.h"
#include "core/trim_white_space.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr double kCaptionTranslationTemperature = 0.3;
constexpr double kCaptionKeywordTemperature = 0.2;
// Used twice: as the limit named in the prompt and as the cut applied to the answer, which may
// ignore the prompt.
constexpr size_t kMaxCaptionKeywords = 6;

// One transcript segment on its way to the model.
struct CaptionTranslationLine {
  size_t asset = 0;  // index into the segments by asset
  // What masking took out of the line, kept here so that restoreMaskedTokens can put it back into
  // the reply.
  std::vector<std::string> protectedTexts;
  // Points into the caller's segments, which must stay unchanged while the lines are in use.
  const TranscriptSegment* segment = nullptr;
  std::string masked;
};

// Measures text in UTF-16 units: "é" is two bytes but one unit, an emoji outside the basic plane
// four bytes but two units. Text that is not valid UTF-8 cannot be converted and counts by its
// bytes instead.
size_t captionUtf16Units(const std::string& text) {
  glong units = 0;
  gunichar2* converted =
      g_utf8_to_utf16(text.data(), static_cast<glong>(text.size()), nullptr, &units, nullptr);
  if (converted == nullptr) return text.size();
  g_free(converted);
  return static_cast<size_t>(units);
}

std::string captionSegmentText(const TranscriptSegment& segment) {
  std::string text;
  for (const TranscriptWord& word : segment.words) {
    if (!text.empty()) text += ' ';
    text += word.text;
  }
  return trimWhiteSpace(text);
}

// Each line carries a number as well as its text, so replies are matched by id and not by their
// order.
Json captionTranslationSchema() {
  const Json item = {
      {"type", "OBJECT"},
      {"properties", {{"id", {{"type", "INTEGER"}}}, {"text", {{"type", "STRING"}}}}},
      {"required", Json::array({"id", "text"})}};
  return {{"type", "OBJECT"},
          {"properties", {{"lines", {{"type", "ARRAY"}, {"items", item}}}}},
          {"required", Json::array({"lines"})}};
}

Json captionKeywordSchema() {
  return {{"type", "OBJECT"},
          {"properties", {{"keywords", {{"type", "ARRAY"}, {"items", {{"type", "STRING"}}}}}}},
          {"required", Json::array({"keywords"})}};
}

}  // namespace

// Flattens the segments of all assets into one list of masked lines, translates that list batch by
// batch, and sorts the results back by asset. Each batch is answered from a recorded generation
// when one has the same key, otherwise by the model.
CaptionTranslationResult AiService::translateCaptions(
    const GeminiClient& client, const CancelToken& cancel, const std::vector<std::string>& glossary,
    const std::string& language, const std::function<void(int, int)>& progress,
    const std::string& projectId, const SegmentsByAsset& segments) const {
  const TranslationMasker masker(glossary);
  std::vector<CaptionTranslationLine> lines;
  for (size_t asset = 0; asset < segments.size(); ++asset) {
    for (const TranscriptSegment& segment : segments[asset].second) {
      std::string text = captionSegmentText(segment);
      // A segment without text is dropped here: it is neither sent nor counted as untranslated,
      // and it has no counterpart in the result.
      if (text.empty()) continue;
      MaskedLine masked = masker.mask(text);
      lines.push_back(
          {asset, std::move(masked.protectedTexts), &segment, std::move(masked.masked)});
    }
  }
  std::vector<size_t> sizes;
  sizes.reserve(lines.size());
  // The masked text is measured because that is what gets sent. Sizes and lines share their
  // indexes, so the batches hold positions in lines.
  for (const auto& line : lines) sizes.push_back(captionUtf16Units(line.masked));
  const auto batches = batchTranslationLines(sizes);

  const std::string& model = client.models().textModel;
  const std::string system = translationSystemPrompt(language);
  CaptionTranslationResult result;
  std::vector<std::vector<TranscriptSegment>> translated(segments.size());
  const int total = static_cast<int>(batches.size());
  for (int j = 0; j < total; ++j) {
    // Batches finished before a cancel stay recorded, so a repeated run finds them by key and does
    // not pay for them again.
    if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
    const auto& batch = batches[static_cast<size_t>(j)];
    std::vector<std::string> masked;
    masked.reserve(batch.size());
    for (size_t index : batch) masked.push_back(lines[index].masked);
    const std::string user = buildTranslationRequest(language, masked);
    // The target language enters the key through both prompts. The project is not part of it, so
    // the same lines translated for another project are reused.
    const std::string key = cacheKeyOf(Json::array({"caption-tr", model, system, user}));
    Json reply;
    // A row without output text is treated as a miss. A hit adds nothing to costUsd.
    if (auto row = generations_->findByCacheKey(key); row && row->outputText) {
      reply = GeminiTextResult{*row->outputText, {}}.decodeJson();
    } else {
      const GeminiTextResult answer = client.generateJson(
          user, captionTranslationSchema(),
          {.temperature = kCaptionTranslationTemperature, .model = model, .system = system},
          cancel);
      reply = answer.decodeJson();
      const double cost = estimateGeminiCostUsd(model, answer.usage);
      // Invalid UTF-8 in the reply is replaced while dumping; the default handler would throw and
      // lose the record of a call already made.
      generations_->record(
          "text", model, projectId,
          "captions\u2192" + language + ": " + std::to_string(batch.size()) + " lines", cost,
          {.outputText = reply.dump(-1, ' ', false, Json::error_handler_t::replace),
           .inputTokens = answer.usage.promptTokens,
           .outputTokens = answer.usage.outputTokens,
           .cacheKey = key});
      result.costUsd += cost;
    }
    const auto parsed = parseTranslatedLines(reply, batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      const CaptionTranslationLine& line = lines[batch[i]];
      std::string text;
      if (auto found = parsed.find(static_cast<int>(i)); found != parsed.end()) {
        text = restoreMaskedTokens(found->second, line.protectedTexts);
      } else {
        // The model left this line out, so the caption keeps its original wording, taken from the
        // segment because the masked text has its protected parts removed.
        text = captionSegmentText(*line.segment);
        ++result.untranslated;
      }
      TranscriptSegment segment;
      // The translated segment keeps the original's start and end; only the words inside are timed
      // anew.
      segment.start = line.segment->start;
      segment.end = line.segment->end;
      segment.words = timeTranslatedWords(*line.segment, text);
      translated[line.asset].push_back(std::move(segment));
    }
    if (progress) progress(j + 1, total);
  }
  // Some missing lines are tolerated, but if every line fell back to its original there is no
  // translation to return. Input without text is no failure and gives an empty result.
  if (!lines.empty() && result.untranslated == static_cast<int>(lines.size())) {
    throw GeminiFailure(currentTexts().translationNoResult());
  }
  for (size_t asset = 0; asset < segments.size(); ++asset) {
    // Assets without a translated segment are left out, so the result can be shorter than the
    // input. Entries therefore have to be matched by their asset, not by position.
    if (!translated[asset].empty()) {
      result.segments.emplace_back(segments[asset].first, std::move(translated[asset]));
    }
  }
  return result;
}

// Unlike translateCaptions, this neither looks up nor records a generation, so each call goes to
// the model.
std::vector<std::string> AiService::extractCaptionKeywords(const GeminiClient& client,
                                                           const std::string& text) const {
  const std::string prompt = "Dari teks berikut, pilih maksimal " +
                             std::to_string(kMaxCaptionKeywords) +
                             " kata kunci (satu kata, huruf kecil) yang paling penting untuk "
                             "di-highlight di caption video:\n\n" +
                             text;
  const Json reply = client
                         .generateJson(prompt, captionKeywordSchema(),
                                       {.temperature = kCaptionKeywordTemperature,
                                        .model = client.models().textModel})
                         .decodeJson();
  std::vector<std::string> proposed;
  if (reply.is_object()) {
    // An object without "keywords" passes as an empty proposal, while a wrong type in the list or
    // its entries is rejected as an invalid answer.
    if (auto list = reply.find("keywords"); list != reply.end()) {
      if (!list->is_array()) failInvalidAnswer(reply, "\"keywords\" is not a list");
      for (const Json& entry : *list) {
        if (!entry.is_string()) failInvalidAnswer(reply, "a keyword is not a text");
        proposed.push_back(entry.get<std::string>());
      }
    }
  } else {
    failInvalidAnswer(reply, "the answer is not an object");
  }
  std::vector<std::string> keywords = cleanKeywords(proposed);
  // The check matters because resize would otherwise pad a shorter list with empty strings.
  if (keywords.size() > kMaxCaptionKeywords) keywords.resize(kMaxCaptionKeywords);
  return keywords;
}

}  // namespace tandrel
