/*
 * Turns generation rows and page state into the texts, icons, file lists and enabled states of the
 * AI studio. The functions keep nothing between calls: history and gallery helpers work on the
 * rows they are given, and the page structs answer from their own fields. Only received() changes
 * state, replacing the material and the title choice together so that chosenTitle() reads a
 * matching pair.
 */
#include "ai/ai_studio_models.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "ai/ai_service.h"
#include "core/text_cut.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"

namespace tandrel {

std::string formatUsd(double cost) { return fmt::format("${:.4f}", cost); }

HistoryIcon historyIconOf(std::string_view kind) {
  if (kind == "image") return {"image", true};
  if (kind == "video") return {"movie", true};
  if (kind == "tts") return {"record_voice_over", true};
  if (kind == "clips") return {"content_cut", false};
  return {"notes", false};
}

// The cost is formatted inline with the same four decimals as formatUsd, so a change of precision
// has to be made in both or rows and total will differ.
HistoryRowModel historyRowModel(const GenerationRow& row, const std::string& tokensWord) {
  // The local date-time text cut after the minutes; localtime_r keeps the
  // zone it read, where a GLib date-time looks the zone up on every call.
  const time_t seconds = static_cast<time_t>(row.createdAt.seconds());
  struct tm local {};
  if (row.createdAt.isUtc) {
    gmtime_r(&seconds, &local);
  } else {
    localtime_r(&seconds, &local);
  }
  // struct tm counts years from 1900 and months from 0, so 125 and 2 print as 2025-03.
  return {historyIconOf(row.kind), row.prompt,
          fmt::format("{} \u2022 {}/{} {} \u2022 ${:.4f} \u2022 {:04}-{:02}-{:02} {:02}:{:02}",
                      row.model, row.inputTokens, row.outputTokens, tokensWord, row.costUsd,
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min)};
}

std::string historyTotal(const std::vector<GenerationRow>& rows) {
  double total = 0.0;
  for (const auto& row : rows) total += row.costUsd;
  return formatUsd(total);
}

std::optional<std::string> PostTextPageState::chosenTitle() const {
  if (!material || material->titles.empty()) return std::nullopt;
  const auto count = static_cast<int>(material->titles.size());
  // An index outside the list falls back to the first title: with three titles, both -1 and 3 give
  // title 0.
  const int index = titleIndex < 0 || titleIndex >= count ? 0 : titleIndex;
  return material->titles[static_cast<std::size_t>(index)];
}

void PostTextPageState::received(PostMaterial fresh) {
  material = std::move(fresh);
  // The old index belonged to the previous list of titles and could select an unrelated one here.
  titleIndex = 0;
}

std::string joinHashtags(const std::vector<std::string>& hashtags) {
  std::string joined;
  for (const auto& tag : hashtags) {
    if (!joined.empty()) joined += ' ';
    joined += tag;
  }
  return joined;
}

bool ImagePageState::canGenerate() const { return !busy && !trimWhiteSpace(prompt).empty(); }

std::string ImagePageState::generateLabel(const AppLocalizations& texts) const {
  return inputImage ? texts.editImageAction() : texts.generate();
}

std::string inputImageChipName(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::vector<GenerationRow> imageResults(const std::vector<GenerationRow>& rows,
                                        const std::function<bool(const std::string&)>& fileExists) {
  std::vector<GenerationRow> images;
  for (const auto& row : rows) {
    // The order of the tests matters: the path is dereferenced only when set, and fileExists runs
    // only for image rows.
    if (row.kind == "image" && row.outputPath && fileExists(*row.outputPath)) images.push_back(row);
  }
  return images;
}

bool VideoPageState::canGenerate() const { return !trimWhiteSpace(prompt).empty(); }

int videoSecondsOf(double sliderValue) {
  // Must come before the clamp, which lets NaN through because its comparisons are all false;
  // lround has no defined result for it.
  if (std::isnan(sliderValue)) return kVideoMaxSeconds;
  // Clamping first keeps lround within a small range: 3.2 becomes 4, 5.5 rounds to 6 and 100
  // becomes 8.
  const double clamped =
      std::clamp(sliderValue, double{kVideoMinSeconds}, double{kVideoMaxSeconds});
  return static_cast<int>(std::lround(clamped));
}

std::string videoCostText(int seconds) { return fmt::format("${:.2f}", videoCostUsd(seconds)); }

std::string brollJobTitle(std::string_view prompt) {
  return "Veo: " + shortenWithEllipsis(prompt, 40);
}

std::string brollSourceTitle(std::string_view prompt) {
  return "[AI] " + std::string(firstCharacters(prompt, 50));
}

}  // namespace tandrel
