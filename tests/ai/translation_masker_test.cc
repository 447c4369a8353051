/*
 * Checks the steps that carry caption lines through a translation: terms, handles and links become
 * numbered tokens, lines are grouped into batches, sent as JSON and read back, and the tokens
 * become text again. The number in a token is the index of its text in protectedTexts, which is
 * what ties mask to restoreMaskedTokens. Tables of inputs cover edge cases such as lost tokens and
 * malformed answers.
 */
#include "ai/translation_masker.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tandrel {
namespace {

const std::string kOpen = "\u27e6";
const std::string kClose = "\u27e7";
std::string tok(int n) { return kOpen + std::to_string(n) + kClose; }

TEST(TranslationMasker, MasksLongestTermsWholeWordsThenHandles) {
  struct Case {
    std::vector<std::string> terms;
    std::string line;
    std::string masked;
    // The texts as the line spells them, not as the term does, in token order.
    std::vector<std::string> protectedTexts;
  };
  // An empty term must add nothing, as an empty alternative would match everywhere. The term \E.*
  // would end a \Q…\E quotation early if it were only wrapped in one.
  for (const Case& c : std::vector<Case>{
           {{"Acme", " Acme Cloud ", ""},
            "acme cloud rocks #win",
            tok(0) + " rocks " + tok(1),
            {"acme cloud", "#win"}},
           {{"AI"}, "she said AI is fine", "she said " + tok(0) + " is fine", {"AI"}},
           {{"AI"}, "said", "said", {}},
           // Unicode letters bound words; case folds beyond ASCII.
           {{"école"}, "ÉCOLE, écoles", tok(0) + ", écoles", {"ÉCOLE"}},
           // Pattern characters in a term are literal.
           {{"C++ (v2)", "a.b"},
            "use c++ (v2) not axb",
            "use " + tok(0) + " not axb",
            {"c++ (v2)"}},
           {{"\\E.*"}, "x \\E.* y", "x " + tok(0) + " y", {"\\E.*"}},
           {{},
            "hi @tandrel.app and https://a.b/c?d=1 ok",
            "hi " + tok(0) + " and " + tok(1) + " ok",
            {"@tandrel.app", "https://a.b/c?d=1"}},
       }) {
    auto result = TranslationMasker(c.terms).mask(c.line);
    EXPECT_EQ(result.masked, c.masked) << c.line;
    EXPECT_EQ(result.protectedTexts, c.protectedTexts) << c.line;
  }
}

TEST(TranslationMasker, RestoresTokensTolerantlyAndKeepsLostOnes) {
  std::vector<std::string> kept = {"Acme", "#win"};
  struct Case {
    std::string translated;
    std::string restored;
  };
  // A token without a matching text is dropped and the blanks around it become one; texts whose
  // tokens are lost are appended in order. In the last case the number is too big for 64 bits and
  // counts as unknown.
  for (const Case& c : std::vector<Case>{
           {tok(1) + " hola " + tok(0), "#win hola Acme"},
           {"hola " + kOpen + " 0 " + kClose, "hola Acme #win"},
           {"hola  " + tok(7) + "\n amigos", "hola amigos Acme #win"},
           {"x " + kOpen + "99999999999999999999" + kClose + " y " + tok(0) + tok(1),
            "x y Acme#win"},
       }) {
    EXPECT_EQ(restoreMaskedTokens(c.translated, kept), c.restored) << c.translated;
  }
  // A long blank run inside a token is no danger to the matcher.
  std::string spaced = kOpen + std::string(200000, ' ') + "0" + kClose;
  EXPECT_EQ(restoreMaskedTokens(spaced, kept), "Acme #win");
}

TEST(TranslationMasker, BatchesByCountAndSize) {
  struct Case {
    std::vector<size_t> sizes;
    std::vector<size_t> batchLengths;
  };
  // Forty lines fill a batch. By size, 1750 + 1750 = 3500 still fits and one more starts a new
  // batch, while a line of 5000 is not split and goes alone.
  for (const Case& c : std::vector<Case>{
           {std::vector<size_t>(100, 20), {40, 40, 20}},
           {{2000, 2000, 2000}, {1, 1, 1}},
           {{5000}, {1}},
           {{10, 5000, 10}, {1, 1, 1}},
           {{1750, 1750, 1}, {2, 1}},
           {{}, {}},
       }) {
    std::vector<size_t> lengths;
    size_t next = 0;
    for (const auto& batch : batchTranslationLines(c.sizes)) {
      lengths.push_back(batch.size());
      for (size_t index : batch) EXPECT_EQ(index, next++);
    }
    EXPECT_EQ(lengths, c.batchLengths);
  }
}

TEST(TranslationMasker, RequestAndAnswer) {
  EXPECT_EQ(buildTranslationRequest("French", {"a \"b\"", tok(0)}),
            "Target language: French\nLines (JSON):\n[{\"id\":0,\"text\":\"a "
            "\\\"b\\\"\"},{\"id\":1,\"text\":\"" +
                tok(0) + "\"}]");
  EXPECT_TRUE(translationSystemPrompt("French").starts_with(
      "You translate short video captions (subtitles) into French.\n- Translate"));
  Json answer =
      Json::parse(R"({"lines":[{"id":0,"text":" un "},{"id":3,"text":"x"},{"id":1,"text":"  "},
      {"id":2,"text":"deux"},{"id":2,"text":"trois"},"odd",{"id":"1","text":"y"},{"id":-1,"text":"z"},
      {"id":1e300,"text":"w"},{"text":"v"}]})");
  EXPECT_EQ(parseTranslatedLines(answer, 3), (std::map<int, std::string>{{0, "un"}, {2, "trois"}}));
  EXPECT_TRUE(parseTranslatedLines(Json::parse(R"({"lines":{}})"), 3).empty());
  EXPECT_TRUE(parseTranslatedLines(Json::parse("[]"), 3).empty());
}

TEST(TranslationMasker, KeywordCleanUp) {
  // An entry with a blank inside is dropped, not joined or split; the rest is trimmed and
  // lower-cased beyond ASCII.
  EXPECT_EQ(cleanKeywords({" Motivasi ", "two words", "", "ÜBER"}),
            (std::vector<std::string>{"motivasi", "über"}));
}

}  // namespace
}  // namespace tandrel
