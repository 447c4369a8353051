/*
 * Prepares the request for reel cuts from a long transcript and turns the model's answer into
 * usable suggestions. On the way out, the transcript is split into overlapping windows, written as
 * timed lines and wrapped in a prompt with a matching schema; on the way back, the answer is
 * parsed, its ranges are fitted to the source and its words, and suggestions with similar hooks
 * are thinned out. Nothing here calls the model itself. The model reads and writes seconds, while
 * the ranges kept here are in milliseconds.
 */
#include "ai/reel_suggestion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ai/gemini_client.h"
#include "l10n/current_texts.h"
#include "transcribe/transcript.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

// Windows of 25 minutes start every 24.5 minutes, so neighbours share 30 seconds, and a passage of
// up to that length is whole in at least one of them.
constexpr int64_t kWindowMs = 1'500'000;
constexpr int64_t kWindowStepMs = 1'470'000;
// The prompt asks for hooks of 2–6 seconds; this lower floor lets a somewhat shorter one through.
constexpr int64_t kMinHookMs = 800;
constexpr int64_t kMinClipMs = 1'000;
// Times beyond this (about 31,700 years) are nonsense, not sources.
constexpr double kMaxSeconds = 1e12;

// The value is looked up in entry; answer is the whole reply and serves only the failure report.
std::string textOr(const Json& entry, const char* name, std::string fallback, const Json& answer) {
  auto it = entry.find(name);
  if (it == entry.end() || it->is_null()) return fallback;
  if (!it->is_string()) failInvalidAnswer(answer, std::string(name) + " is not a text");
  return it->get<std::string>();
}

std::optional<SourceRange> snapRange(const SourceRange& range, int64_t lengthMs,
                                     const WordIndex& words, int64_t minimum) {
  // The inner max keeps the bounds in order for a negative length, since std::clamp is undefined
  // when the upper bound is below the lower.
  int64_t start = std::clamp<int64_t>(range.start, 0, std::max<int64_t>(lengthMs, 0));
  int64_t end = std::clamp<int64_t>(range.end, 0, std::max<int64_t>(lengthMs, 0));
  if (!words.words().empty()) {
    start = words.snapStart(start);
    end = words.snapEnd(end);
  }
  // Checked last because clamping and snapping both move the ends. In a source of 5,500 ms without
  // words, 5,000–9,000 shrinks to 500 ms and is dropped; a range whose end lies before its start
  // goes the same way.
  if (end - start < minimum) return std::nullopt;
  return SourceRange{start, end};
}

}  // namespace

// "auto" is also tested for in aiLanguageChoiceLabel and outputLanguageClause, so it has to be
// changed in all of them together.
const std::vector<AiLanguageChoice> aiLanguageChoices = {
    {"auto", "Sama dengan transkrip"},
    {"Indonesian", "Bahasa Indonesia"},
    {"English", "English"},
    {"Malay", "Bahasa Melayu"},
    {"Arabic", "العربية"},
    {"Hindi", "हिन्दी"},
    {"Simplified Chinese", "简体中文"},
    {"Dutch", "Nederlands"},
    {"Spanish", "Español"},
    {"French", "Français"},
    {"Portuguese", "Português"},
};

std::string aiLanguageChoiceLabel(const AiLanguageChoice& choice) {
  // The fixed label of this entry is Indonesian, so the text of the current app language replaces
  // it; the other labels name each language in that language.
  if (choice.value == "auto") return currentTexts().aiLanguageSameAsTranscript();
  return std::string(choice.label);
}

std::vector<ReelSegment> ReelSuggestion::toSegments(const std::string& assetId) const {
  std::vector<ReelSegment> segments;
  segments.reserve(clips.size() + 1);
  // The hook goes first and is the only segment given a label. Ids are new on each call, so
  // converting the same suggestion twice gives distinct segments.
  segments.push_back({.id = newId(),
                      .assetId = assetId,
                      .type = SegmentType::hook,
                      .startMs = hook.start,
                      .endMs = hook.end,
                      .label = hookText});
  for (const SourceRange& clip : clips) {
    segments.push_back({.id = newId(),
                        .assetId = assetId,
                        .type = SegmentType::clip,
                        .startMs = clip.start,
                        .endMs = clip.end});
  }
  return segments;
}

std::string_view nameOf(ClipStyle style) {
  switch (style) {
    case ClipStyle::edukasi:
      return "edukasi";
    case ClipStyle::lucu:
      return "lucu";
    case ClipStyle::motivasi:
      return "motivasi";
    case ClipStyle::cerita:
      return "cerita";
    case ClipStyle::kontroversial:
      return "kontroversial";
  }
  return "";
}

// buildReelSelectionPrompt puts this description into the request, so rewording it changes what
// the model is told, not just what a reader sees.
std::string_view clipStyleLabel(ClipStyle style) {
  switch (style) {
    case ClipStyle::edukasi:
      return "edukasi (menjelaskan atau mengajarkan sesuatu dengan jelas)";
    case ClipStyle::lucu:
      return "lucu (momen kocak dan humor)";
    case ClipStyle::motivasi:
      return "motivasi (membangkitkan semangat dan inspirasi)";
    case ClipStyle::cerita:
      return "cerita (kisah yang runtut dengan awal, konflik, dan akhir)";
    case ClipStyle::kontroversial:
      return "kontroversial (opini berani yang memancing diskusi)";
  }
  return "";
}

// Title, hook text, reason and score carry over from the copy.
ReelSuggestion ReelSuggestion::withRanges(std::vector<SourceRange> newClips,
                                          SourceRange newHook) const {
  ReelSuggestion copy = *this;
  copy.clips = std::move(newClips);
  copy.hook = newHook;
  return copy;
}

std::optional<ReelSuggestion> ReelSuggestion::snapToWords(int64_t sourceLengthMs,
                                                          const WordIndex& words) const {
  auto snappedHook = snapRange(hook, sourceLengthMs, words, kMinHookMs);
  // The hook is indispensable: if it ends up too short, the whole suggestion is given up, whereas
  // a short clip merely drops out as long as another one remains.
  if (!snappedHook) return std::nullopt;
  std::vector<SourceRange> snappedClips;
  for (const SourceRange& clip : clips) {
    if (auto snapped = snapRange(clip, sourceLengthMs, words, kMinClipMs)) {
      snappedClips.push_back(*snapped);
    }
  }
  if (snappedClips.empty()) return std::nullopt;
  return withRanges(std::move(snappedClips), *snappedHook);
}

// States that times are in seconds, as toPromptLines writes them and parseSecondsRange reads them;
// a change of unit has to be made in all of these.
const char* const kReelSelectionSystemInstruction =
    "Kamu adalah editor video short-form (TikTok, Reels, Shorts) yang sangat berpengalaman. "
    "Tugasmu memilih potongan dari transkrip video panjang yang paling berpotensi viral. Gunakan "
    "HANYA timestamp yang ada di transkrip. Waktu dalam detik (desimal).";

std::string toPromptLines(const Transcript& transcript, int64_t fromMs,
                          std::optional<int64_t> toMs) {
  std::string lines;
  for (const auto& segment : transcript.segments) {
    // A segment that straddles a bound is written whole with its full times, while one that only
    // touches it is left out. Without toMs the lines run to the end of the transcript.
    if (segment.end <= fromMs || (toMs && segment.start >= *toMs)) continue;
    // A segment of 61,234–65,000 ms is written as [61.23-65.00], so a time the model copies can be
    // a few milliseconds off the stored one.
    lines += fmt::format("[{:.2f}-{:.2f}] ", static_cast<double>(segment.start) / 1000.0,
                         static_cast<double>(segment.end) / 1000.0);
    lines += segment.text();
    lines += '\n';
  }
  return lines;
}

std::string outputLanguageClause(const std::string& language) {
  if (language == "auto") return "dalam bahasa yang sama dengan transkrip/isi";
  return "dalam bahasa " + language;
}

std::string buildReelSelectionPrompt(const ReelSuggestionRequest& request,
                                     const std::string& transcriptLines, int count) {
  std::string prompt =
      "Pilih " + std::to_string(count) +
      " reel terbaik dari transkrip di bawah.\n\nAturan:\n- Setiap reel: 1 HOOK (2\u20136 detik, "
      "kalimat paling menarik: pertanyaan, klaim berani, angka, emosi) lalu ";
  // A target of 0 means free length and allows as many clips as a long reel: 60 seconds gives 1–4,
  // while 120 and 0 both give 1–8.
  prompt += request.targetSeconds > 0 && request.targetSeconds <= 90 ? "1\u20134" : "1\u20138";
  prompt += " CLIP berurutan yang membentuk cerita utuh dan masuk akal tanpa konteks lain.\n- ";
  if (request.targetSeconds != 0) {
    prompt += "Target durasi total sekitar " + std::to_string(request.targetSeconds) +
              " detik (boleh \u00b130%).";
  } else {
    prompt +=
        "Durasi bebas: ikuti panjang cerita yang utuh (boleh lebih dari 3 menit), jangan dipaksa "
        "pendek.";
  }
  prompt +=
      "\n- Hook boleh diambil dari bagian mana saja, clip harus koheren.\n- Mulai & akhiri di "
      "batas kalimat, jangan memotong kata.\n- Gaya konten: ";
  prompt += clipStyleLabel(request.style);
  prompt += ".";
  // An empty niche or instruction leaves out its whole line, so the model never sees a heading
  // with nothing after it.
  if (!request.niche.empty()) prompt += "\n- Niche: " + request.niche + ".";
  if (!request.instructions.empty()) prompt += "\n- Instruksi tambahan: " + request.instructions;
  prompt += "\n- Tulis title, hook_text, dan reason " + outputLanguageClause(request.language) +
            ".\n- viral_score 0\u2013100.\n\nTranskrip ([mulai-selesai] dalam detik):\n" +
            transcriptLines;
  return prompt;
}

Json reelSuggestionSchema() {
  Json range = {{"type", "OBJECT"},
                {"properties", {{"start", {{"type", "NUMBER"}}}, {"end", {{"type", "NUMBER"}}}}},
                {"required", Json::array({"start", "end"})}};
  // hook_text is described but not required; parseReelSuggestions reads its absence as an empty
  // text.
  Json reel = {{"type", "OBJECT"},
               {"properties",
                {{"title", {{"type", "STRING"}}},
                 {"hook_text", {{"type", "STRING"}}},
                 {"hook", range},
                 {"clips", {{"type", "ARRAY"}, {"items", range}}},
                 {"reason", {{"type", "STRING"}}},
                 {"viral_score", {{"type", "INTEGER"}}}}},
               {"required", Json::array({"title", "hook", "clips", "reason", "viral_score"})}};
  return {{"type", "OBJECT"},
          {"properties", {{"reels", {{"type", "ARRAY"}, {"items", reel}}}}},
          {"required", Json::array({"reels"})}};
}

// An unusable range gives nullopt instead of a failure, so that the caller can skip just that hook
// or clip. The order of start and end is not checked here.
std::optional<SourceRange> parseSecondsRange(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto start = value.find("start");
  auto end = value.find("end");
  if (start == value.end() || end == value.end() || !start->is_number() || !end->is_number()) {
    return std::nullopt;
  }
  double s = start->get<double>();
  double e = end->get<double>();
  // The limit also keeps the conversion below in range: 1e12 seconds are 1e15 ms, and int64_t
  // holds about 9.2e18. Casting a double that does not fit would be undefined behaviour.
  if (!std::isfinite(s) || !std::isfinite(e) || std::abs(s) > kMaxSeconds ||
      std::abs(e) > kMaxSeconds) {
    return std::nullopt;
  }
  // Rounded because many decimal fractions have no exact double, and plain truncation could lose a
  // millisecond.
  return SourceRange{static_cast<int64_t>(std::round(s * 1000)),
                     static_cast<int64_t>(std::round(e * 1000))};
}

// Tolerance depends on the level: an answer that is no object or has no reels gives an empty list,
// and an entry without a usable hook is skipped, but a field of the wrong type in an entry that
// has a hook fails the whole answer.
std::vector<ReelSuggestion> parseReelSuggestions(const Json& answer) {
  std::vector<ReelSuggestion> suggestions;
  if (!answer.is_object()) return suggestions;
  auto reels = answer.find("reels");
  if (reels == answer.end() || reels->is_null()) return suggestions;
  if (!reels->is_array()) failInvalidAnswer(answer, "reels is not a list");
  for (const Json& entry : *reels) {
    if (!entry.is_object()) continue;
    auto hookValue = entry.find("hook");
    auto hook = hookValue == entry.end() ? std::nullopt : parseSecondsRange(*hookValue);
    if (!hook) continue;
    ReelSuggestion suggestion;
    suggestion.hook = *hook;
    suggestion.title = textOr(entry, "title", "Reel", answer);
    suggestion.hookText = textOr(entry, "hook_text", "", answer);
    suggestion.reason = textOr(entry, "reason", "", answer);
    if (auto clips = entry.find("clips"); clips != entry.end() && !clips->is_null()) {
      if (!clips->is_array()) failInvalidAnswer(answer, "clips is not a list");
      for (const Json& clip : *clips) {
        // Clips that cannot be read are left out, even if none remains; such a suggestion is still
        // returned here, and snapToWords turns it down.
        if (auto range = parseSecondsRange(clip)) suggestion.clips.push_back(*range);
      }
    }
    if (auto score = entry.find("viral_score"); score != entry.end() && !score->is_null()) {
      if (!score->is_number()) failInvalidAnswer(answer, "viral_score is not a number");
      double value = score->get<double>();
      // A score beyond any sensible range counts as absent.
      if (std::isfinite(value) && std::abs(value) <= 1e9) {
        // The range check comes before the cast, which is undefined for a double that does not fit
        // an int. The fraction is cut off, so 87.9 gives 87, and 140 is clamped to 100.
        suggestion.viralScore = std::clamp(static_cast<int>(value), 0, 100);
      }
    }
    suggestions.push_back(std::move(suggestion));
  }
  return suggestions;
}

std::vector<std::pair<int64_t, int64_t>> transcriptChunkWindows(int64_t lengthMs) {
  // A length of zero still gives one window, {0, 0}, so the list is never empty.
  if (lengthMs <= kWindowMs) return {{0, lengthMs}};
  std::vector<std::pair<int64_t, int64_t>> windows;
  for (int64_t start = 0;; start += kWindowStepMs) {
    windows.emplace_back(start, std::min(lengthMs, start + kWindowMs));
    // Stopping at the first window that reaches the end avoids another one lying wholly inside it.
    // For 3,000,000 ms the windows are 0–1,500,000, 1,470,000–2,970,000 and 2,940,000–3,000,000.
    if (start + kWindowMs >= lengthMs) break;
  }
  return windows;
}

std::vector<ReelSuggestion> selectDistinctSuggestions(
    const std::vector<ReelSuggestion>& suggestions, size_t max) {
  std::vector<ReelSuggestion> sorted = suggestions;
  // Highest score first, so that of two similar hooks the better rated is kept; the stable sort
  // leaves equal scores in the order they came.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.viralScore > b.viralScore; });
  std::vector<ReelSuggestion> kept;
  for (const auto& candidate : sorted) {
    if (kept.size() >= max) break;
    bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const ReelSuggestion& other) {
      // Only hooks are compared, so two kept suggestions may share clips. Candidates are checked
      // against kept ones alone: similarity to a suggestion already dropped does not count.
      return other.hook.overlapRatio(candidate.hook) > 0.5;
    });
    if (!duplicate) kept.push_back(candidate);
  }
  return kept;
}

}  // namespace tandrel
