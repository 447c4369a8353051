#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/post_material.h"
#include "core/db/row_records.h"

// What the AI studio's pages show, decided from their state alone (no GTK).

namespace tandrel {

class AppLocalizations;

// US dollars with exactly four decimals after "$": "$0.0012".
std::string formatUsd(double cost);

// The icon font's ligature of a history row's kind, and whether it is drawn
// outlined.
struct HistoryIcon {
  std::string name;
  bool outlined = false;
  bool operator==(const HistoryIcon&) const = default;
};
HistoryIcon historyIconOf(std::string_view kind);

// One row of the generations history.
struct HistoryRowModel {
  HistoryIcon icon;
  std::string title;  // the prompt
  // "model • 1234/56 tokens • $0.0012 • 2025-03-07 18:42", the time local
  // and cut to the minute.
  std::string subtitle;
  bool operator==(const HistoryRowModel&) const = default;
};
HistoryRowModel historyRowModel(const GenerationRow& row, const std::string& tokensWord);
// The sum of the rows' costs from 0.0, as formatUsd writes it.
std::string historyTotal(const std::vector<GenerationRow>& rows);

// The posting text page's state.
struct PostTextPageState {
  std::optional<std::string> reelId;
  PostPlatform platform = PostPlatform::tiktok;
  std::optional<PostMaterial> material;
  int titleIndex = 0;
  bool busy = false;

  // A reel is chosen and no generation runs.
  bool canGenerate() const { return reelId.has_value() && !busy; }
  // The held material has hook text.
  bool canAddHookText() const { return material && !material->hookText.empty(); }
  // The title at the title index; none without material or titles.
  std::optional<std::string> chosenTitle() const;
  // A new material, its first title chosen.
  void received(PostMaterial fresh);
};
// The hashtags joined by single spaces.
std::string joinHashtags(const std::vector<std::string>& hashtags);

// The aspect ratios the image page offers, in order.
inline constexpr std::string_view kImageAspectRatios[] = {"9:16", "1:1", "16:9"};

// The image page's state.
struct ImagePageState {
  std::string prompt;
  std::string aspectRatio = "9:16";
  std::optional<std::string> inputImage;
  bool busy = false;

  // Not busy, and the trimmed prompt is not empty.
  bool canGenerate() const;
  // The generate label, or the edit label while an input image is set.
  std::string generateLabel(const AppLocalizations& texts) const;
};
// The part of a path after its last "/" or "\".
std::string inputImageChipName(std::string_view path);
// The rows of kind "image" whose output path is set and names a file
// (fileExists), in the given order.
std::vector<GenerationRow> imageResults(const std::vector<GenerationRow>& rows,
                                        const std::function<bool(const std::string&)>& fileExists);

// The aspect ratios the video page offers, in order.
inline constexpr std::string_view kVideoAspectRatios[] = {"9:16", "16:9"};
inline constexpr int kVideoMinSeconds = 4;
inline constexpr int kVideoMaxSeconds = 8;

// The video page's state. The page has no busy state: every confirmed
// generate queues one more job.
struct VideoPageState {
  std::string prompt;
  std::string aspectRatio = "9:16";
  int seconds = kVideoMaxSeconds;

  // The trimmed prompt is not empty.
  bool canGenerate() const;
};
// The seconds a slider value stands for: the nearest whole number, clamped
// to 4..8 (a value that is not a number gives 8).
int videoSecondsOf(double sliderValue);
// "$1.20": the estimated cost of a video of that length, two decimals.
std::string videoCostText(int seconds);
// The generation job's title: "Veo: " and the prompt, cut after 40
// characters with "…".
std::string brollJobTitle(std::string_view prompt);
// The new source's title: "[AI] " and the prompt's first 50 characters.
std::string brollSourceTitle(std::string_view prompt);

}  // namespace tandrel
