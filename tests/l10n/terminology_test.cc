// Terminology of the translated texts: wherever the English text names one of
// the core editing terms, the language renders it one way. The English text
// decides which keys name a term, so a new message joins the check without
// touching this file. Texts the catalogue fixes word for word are exempt by
// key: they stay exactly as given even where they use another rendering.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tandrel {
namespace {

using nlohmann::json;

json loadTable(const std::string& name) {
  return json::parse(testing::readFile(std::string(TANDREL_L10N_DIR) + "/" + name + ".json"));
}

// The lower-case ASCII words of an English text, placeholders left out.
std::set<std::string> englishWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  bool inPlaceholder = false;
  auto flush = [&] {
    if (!word.empty()) words.insert(word);
    word.clear();
  };
  for (char c : text) {
    if (c == '{') inPlaceholder = true;
    if (!inPlaceholder && std::isalpha(static_cast<unsigned char>(c))) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      flush();
    }
    if (c == '}') inPlaceholder = false;
  }
  flush();
  return words;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct TermRule {
  const char* language;
  std::vector<std::string> englishWords;  // any of these in the English text names the term
  std::vector<std::string> required;      // the text holds one of these (ASCII case ignored)
  std::vector<std::string> forbidden;     // and none of these (exact)
  std::set<std::string> exempt;           // fixed texts and other senses of the word
};

const std::vector<TermRule>& termRules() {
  static const std::vector<TermRule> rules{
      {"ms", {"playhead"}, {"playhead"}, {"kepala main"}, {"cropDragHint"}},
      {"ms", {"keyframe", "keyframes"}, {"bingkai kunci"}, {"keyframe"}, {"windowKeyframeCount"}},
      {"pt", {"playhead"}, {"cursor"}, {"agulha"}, {"cropDragHint"}},
      // Segments of a reel against clips on the timeline.
      {"zh",
       {"segment", "segments"},
       {"分段"},
       {},
       {"segmentProgramNotFound", "aiAlternativesHint", "segmentListMultiSourceHint",
        "segmentsHeading", "facesAnalyzedProgress", "bulkClipSourceTagHint"}},
      {"ar",
       {"segment", "segments"},
       {"جز"},
       {},
       {"segmentProgramNotFound", "aiAlternativesHint", "segmentListMultiSourceHint",
        "segmentsHeading", "facesAnalyzedProgress", "bulkClipSourceTagHint"}},
      // Captions are not translations; the post's caption is a description.
      {"ar",
       {"caption", "captions"},
       {"تسمي"},
       {"الترجمة"},
       {"captionTranscribingClips", "setupModelDescription", "linkImportHelp", "onboardingAiBody",
        "companionCaptionTextFile", "noCaptionYet", "postCaption"}},
      {"ar",
       {"render", "rendering", "renders", "rendered"},
       {"صي"},
       {"العرض"},
       {"projectRendersFolder"}},
      {"pt",
       {"source", "sources"},
       {"orige"},
       {"fonte"},
       {"bulkLineUnknownSource", "bulkSourceNumbersStartAtOne", "linkImportHelp",
        "clipUpscaledHint", "sourcesUpscaledHint", "segmentListMultiSourceHint",
        "bulkClipSourceTagHint"}},
      {"es", {"font", "fonts"}, {"tipografía"}, {"uente"}, {}},
      {"es",
       {"video", "videos"},
       {},
       {"video ", "videos", "video."},
       {"drivePickerIntro", "deleteProjectDescription", "autoZoomDescription"}},
      {"fr", {"template", "templates"}, {"gabarit"}, {"modèle"}, {}},
      {"hi", {"undo"}, {"अनडू"}, {"Undo"}, {"deleteMediaClipsWarning"}},
      {"hi", {"failed"}, {}, {"फ़ेल"}, {"processFailedWithExitCode", "scopeFailed"}},
      {"nl",
       {"grade", "grading"},
       {},
       {"Grade", "Grading"},
       {"gradeAppliedToClips", "colorPageHint"}},
  };
  return rules;
}

TEST(Terminology, EachCoreTermHasOneRenderingPerLanguage) {
  const json english = loadTable("en");
  std::map<std::string, json> tables;
  for (const auto& rule : termRules()) {
    if (!tables.count(rule.language)) tables[rule.language] = loadTable(rule.language);
    const json& table = tables[rule.language];
    int named = 0;
    for (const auto& [key, englishText] : english.items()) {
      const auto words = englishWords(englishText.get<std::string>());
      const bool namesTerm = std::any_of(rule.englishWords.begin(), rule.englishWords.end(),
                                         [&](const std::string& w) { return words.count(w); });
      if (!namesTerm || rule.exempt.count(key)) continue;
      ++named;
      const std::string text = table.value(key, "");
      const std::string lower = asciiLower(text);
      if (!rule.required.empty()) {
        const bool rendered = std::any_of(rule.required.begin(), rule.required.end(),
                                          [&](const std::string& r) { return contains(lower, r); });
        EXPECT_TRUE(rendered) << rule.language << " " << key << " names \""
                              << rule.englishWords.front() << "\" without " << rule.required.front()
                              << ": " << text;
      }
      for (const auto& other : rule.forbidden) {
        // "translate captions" names both terms; the verb may stay.
        if (other == "الترجمة" && words.count("translate")) continue;
        EXPECT_FALSE(contains(text, other))
            << rule.language << " " << key << " renders \"" << rule.englishWords.front() << "\" as "
            << other << ": " << text;
      }
    }
    EXPECT_GT(named, 0) << rule.language << " " << rule.englishWords.front();
  }
}

// An inserted count followed by a plural noun reads wrong for some numbers
// (Arabic: outside 3 to 10; French: 0 and 1). Such texts use a label form
// ("Segments : {count}") or number forms. Abbreviated units ("{n} min",
// "{n} ث") are fine.
TEST(Terminology, CountsAreNotFollowedByAPluralNoun) {
  const json messages = loadTable("messages");
  const json arabic = loadTable("ar");
  const json french = loadTable("fr");
  const std::set<std::string> fixed{// texts the catalogue fixes
                                    "captionTranscribingClips", "deleteMediaClipsWarning",
                                    "windowKeyframeCount",      "gradeAppliedToClips",
                                    "filesImportedIntoProject", "fillerWordsCut",
                                    "multicamAngleCutsMade",    "remixResult",
                                    "aiAlternativesHint",       "reelExceedsPlatformLimit",
                                    "missedSchedulesCount",     "minutesCount",
                                    "bulkLineUnknownSource",    "aiInputTokensEstimate",
                                    "facesAnalyzedProgress",    "onboardingStepOfTotal"};
  for (const auto& message : messages) {
    const std::string key = message["key"];
    if (fixed.count(key)) continue;
    for (const auto& param : message["params"]) {
      if (param["type"] != "int") continue;
      const std::string placeholder = "{" + param["name"].get<std::string>() + "} ";
      const std::string pluralGroup = "{" + param["name"].get<std::string>() + ", plural,";
      for (const auto* table : {&arabic, &french}) {
        const std::string text = (*table)[key];
        // A text with number forms names the noun in the form the count needs.
        if (text.find(pluralGroup) != std::string::npos) continue;
        const auto at = text.find(placeholder);
        if (at == std::string::npos) continue;
        const std::string rest = text.substr(at + placeholder.size());
        const std::string next = rest.substr(0, rest.find_first_of(" ,.;:)…"));
        if (table == &arabic) {
          // An Arabic word (lead bytes 0xD8..0xDB) of more than one letter (two
          // bytes) is a noun, not an abbreviated unit.
          const bool arabicWord = !next.empty() && static_cast<unsigned char>(next[0]) >= 0xD8 &&
                                  static_cast<unsigned char>(next[0]) <= 0xDB;
          EXPECT_FALSE(arabicWord && next.size() > 2) << "ar " << key << ": " << text;
        } else {
          const bool plural = next.size() > 1 && (next.back() == 's' || next.back() == 'x');
          EXPECT_FALSE(plural) << "fr " << key << ": " << text;
        }
      }
    }
  }
}

// Chinese texts use full-width brackets around what follows Chinese text.
TEST(Terminology, ChineseBracketsAreFullWidth) {
  const json chinese = loadTable("zh");
  const std::set<std::string> fixed{"bypassAllGrades", "downloadAccessDenied",
                                    "splitAtPlayheadTooltip"};
  for (const auto& [key, value] : chinese.items()) {
    if (fixed.count(key)) continue;
    const std::string text = value;
    for (size_t at = text.find(" ("); at != std::string::npos; at = text.find(" (", at + 1)) {
      // A CJK ideograph is three bytes in UTF-8, led by 0xE4..0xE9.
      if (at >= 3) {
        const auto lead = static_cast<unsigned char>(text[at - 3]);
        EXPECT_FALSE(lead >= 0xE4 && lead <= 0xE9) << "zh " << key << ": " << text;
      }
    }
  }
}

// Messages that mean different things must not read the same in any language.
TEST(Terminology, DistinctMeaningsReadDistinctly) {
  const std::pair<const char*, const char*> pairs[] = {
      {"jobPause", "commandStop"},
      {"pausesSegmentsBeforeAfter", "sceneClipsBeforeAfter"},
      {"overlayBlendColorBurn", "overlayBlendColorDodge"},
      {"easePresetEaseIn", "easePresetEaseOut"},
      {"templateName", "aiModelNameField"},
      {"font", "aiSource"},
  };
  for (const char* code : {"ar", "en", "es", "fr", "hi", "id", "ms", "nl", "pt", "zh"}) {
    const json table = loadTable(code);
    for (const auto& [first, second] : pairs) {
      EXPECT_NE(table.value(first, ""), table.value(second, ""))
          << code << " " << first << " = " << second;
    }
  }
}

}  // namespace
}  // namespace tandrel
