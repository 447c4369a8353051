/*
 * Drives caption translation from its plain helpers up to the service that sends lines to a
 * scripted model over a local HTTP server. The first tests call free functions with no server:
 * glossary parsing, line position, word timing and the choice of segments for a reel. The service
 * tests share a fixture whose handler must be set before a call, because the call talks to the
 * server at once. Requests, recorded rows and progress pile up for the length of one test, so
 * later counts in a test include its earlier steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "ai/ai_service.h"
#include "ai/gemini_client.h"
#include "ai/reel_caption_translation.h"
#include "ai/translation_masker.h"
#include "ai_harness.h"
#include "caption_translation_fakes.h"
#include "core/app_failure.h"
#include "core/cache_key.h"
#include "l10n/current_texts.h"
#include "timeline/reel.h"
#include "transcribe/transcript.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;
using testing::spokenSegment;

// Only the times of a word, so the timing tables can leave out text and confidence. The equality
// and printing functions below let gtest compare whole vectors and show a mismatch as ranges such
// as 0..400.
struct WordTimes {
  int64_t start;
  int64_t end;
};

std::vector<WordTimes> timesOf(const std::vector<TranscriptWord>& words) {
  std::vector<WordTimes> times;
  for (const auto& word : words) times.push_back({word.start, word.end});
  return times;
}

bool operator==(const WordTimes& a, const WordTimes& b) {
  return a.start == b.start && a.end == b.end;
}

void PrintTo(const WordTimes& t, std::ostream* out) { *out << t.start << ".." << t.end; }

// The segment's bounds are set apart from its words and not checked against them. The tests use
// this to leave silence after the last word, or to make a segment overlap a cut that none of its
// words touch.
TranscriptSegment segmentOf(int64_t start, int64_t end,
                            std::vector<std::tuple<int64_t, int64_t, std::string>> words) {
  TranscriptSegment segment;
  segment.start = start;
  segment.end = end;
  std::vector<TranscriptWord> list;
  for (auto& [s, e, t] : words) list.push_back({s, e, t, std::nullopt});
  segment.words = std::move(list);
  return segment;
}

// One asset "a" with the segments.
SegmentsByAsset onAsset(std::vector<TranscriptSegment> segments) {
  return {{"a", std::move(segments)}};
}

TEST(CaptionTranslationText, GlossaryAndSecondLinePosition) {
  // Commas, semicolons and line breaks all separate terms. Blanks around a term are trimmed and
  // empty pieces dropped, so "\r\n" adds no empty term between X and Y.
  EXPECT_EQ(parseGlossary("Kopiku, Tandrel;\n  ;X\r\nY,"),
            (std::vector<std::string>{"Kopiku", "Tandrel", "X", "Y"}));
  EXPECT_TRUE(parseGlossary(" , ;\n").empty());
  // The second line goes 0.1 below the first while there is room and 0.1 above it otherwise: 0.8
  // still gives 0.9, but 0.9 turns back to 0.8.
  const std::pair<double, double> positions[] = {
      {0.72, 0.82}, {0.9, 0.8}, {0.8, 0.9}, {0.99, 0.89}, {0.05, 0.15}};
  for (auto [y, expected] : positions) EXPECT_NEAR(translationLineY(y), expected, 1e-9) << y;
}

// Translated words have no times of their own, so they are laid over the voiced time of the source
// words. When the counts match they take those times one to one; otherwise the time is shared by
// weight, with a floor of 40 ms a word and the segment's end as the limit.
TEST(CaptionTranslationText, TranslatedWordsShareTheVoicedTime) {
  const struct {
    const char* name;
    TranscriptSegment segment;
    std::string text;
    std::vector<WordTimes> expected;
  } cases[] = {
      {"as many words as voiced ones take their times",
       segmentOf(0, 1000, {{100, 300, "a"}, {300, 300, "silent"}, {300, 500, "b"}}),
       "x y",
       {{100, 300}, {300, 500}}},
      {"by weight (code points + 2)",
       segmentOf(0, 1000, {{0, 1000, "a"}}),
       "aa bbbb",
       {{0, 400}, {400, 1000}}},
      {"across a pause",
       segmentOf(0, 600, {{0, 100, "a"}, {500, 600, "b"}}),
       "a b c",
       {{0, 67}, {67, 533}, {533, 600}}},
      {"wide characters count once",
       segmentOf(0, 900, {{0, 900, "a"}}),
       "\u00e9\u00e9 bbbb",
       {{0, 360}, {360, 900}}},
      {"at least 40 ms until the segment ends",
       segmentOf(0, 60, {{0, 60, "a"}}),
       "a b c d",
       {{0, 40}, {40, 60}, {60, 60}, {60, 60}}},
      {"the floor may reach past the last word to the segment's end",
       segmentOf(0, 500, {{0, 60, "a"}}),
       "a b c d",
       {{0, 40}, {40, 80}, {80, 120}, {120, 160}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timesOf(timeTranslatedWords(c.segment, c.text)), c.expected) << c.name;
  }
  const auto words = timeTranslatedWords(segmentOf(0, 1000, {{0, 1000, "a"}}), "aa bbbb");
  EXPECT_EQ(words[1].text, "bbbb");
  // The translation brings no recognition score, so the confidence stays absent rather than copied
  // from a source word.
  EXPECT_FALSE(words[1].confidence.has_value());
  EXPECT_TRUE(timeTranslatedWords(segmentOf(0, 1000, {{0, 1000, "a"}}), "  ").empty());

  // Words of zero length: the translation spreads over the whole segment.
  const auto spread =
      timeTranslatedWords(segmentOf(1000, 2000, {{1500, 1500, "x"}, {1700, 1700, "y"}}), "aa bb");
  // An ASSERT, because front(), back() and the indexes below need the two words to exist.
  ASSERT_EQ(spread.size(), 2u);
  EXPECT_EQ(spread.front().start, 1000);
  EXPECT_EQ(spread.back().end, 2000);
  EXPECT_EQ(spread[0].end, spread[1].start);
}

// Segments are chosen by their own bounds, not by the times of their words, and sharing only an
// edge with a cut is no overlap.
TEST(CaptionTranslationText, SegmentsOfTheReelOverlapItsCutsStrictly) {
  Reel reel;
  reel.segments = std::vector<ReelSegment>{
      {.id = "s1", .assetId = "a", .startMs = 1000, .endMs = 2000},
      {.id = "s2", .assetId = "none", .startMs = 0, .endMs = 5000},
      {.id = "s3", .assetId = "a", .startMs = 4000, .endMs = 4500},
      {.id = "s4", .assetId = "b", .startMs = 0, .endMs = 100},
  };
  Transcript a;
  a.segments = std::vector<TranscriptSegment>{
      segmentOf(0, 1000, {{0, 1000, "touches"}}),      // ends where the cut starts
      segmentOf(900, 1100, {{900, 1100, "inside"}}),   // overlaps s1
      segmentOf(1500, 1600, {}),                       // no words
      segmentOf(3000, 4100, {{3000, 3500, "late"}}),   // overlaps s3, words outside
      segmentOf(4500, 5000, {{4500, 5000, "after"}}),  // starts where s3 ends
  };
  Transcript b;
  b.segments = std::vector<TranscriptSegment>{segmentOf(200, 300, {{200, 300, "outside"}})};
  // Cut s2 names an asset with no transcript and adds nothing. Asset b has a transcript, but its
  // only segment, 200..300, lies past the cut 0..100, so b is missing from the result instead of
  // being present with an empty list.
  const auto taken = transcriptSegmentsForReel(reel, {{"a", a}, {"b", b}});
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].first, "a");
  ASSERT_EQ(taken[0].second.size(), 2u);
  EXPECT_EQ(taken[0].second[0].text(), "inside");
  // The segment 3000..4100 overlaps s3 by 100 ms and is kept whole, although its word ends at
  // 3500, before the cut begins at 4000.
  EXPECT_EQ(taken[0].second[1].text(), "late");
}

// Here single words are tested against the cuts, not whole segments. "lewat" runs from 500 to 1200
// and crosses the clip's end at 1000, so it is left out, while "kait" begins exactly at its cut's
// start and counts. The hook comes last in the reel but first in the text.
TEST(CaptionTranslationText, KeywordTextIsTheWordsInsideTheCutsHooksFirst) {
  Reel reel;
  reel.segments = std::vector<ReelSegment>{
      {.id = "c", .assetId = "a", .type = SegmentType::clip, .startMs = 0, .endMs = 1000},
      {.id = "x", .assetId = "none", .type = SegmentType::clip, .startMs = 0, .endMs = 1000},
      {.id = "h", .assetId = "a", .type = SegmentType::hook, .startMs = 2000, .endMs = 3000},
  };
  Transcript a;
  a.segments = std::vector<TranscriptSegment>{
      segmentOf(0, 3000, {{0, 500, "satu"}, {500, 1200, "lewat"}, {2000, 2500, "kait"}})};
  // The lookup may return null for an asset without a transcript; the cut "x" then adds no words.
  const auto text = captionKeywordText(
      reel, [&](const std::string& id) -> const Transcript* { return id == "a" ? &a : nullptr; });
  EXPECT_EQ(text, "kait satu");
}

class CaptionTranslationService : public ::testing::Test {
 protected:
  // Fixes the target language to English and the project to "p1", so two calls with equal segments
  // and glossary build equal requests. Each progress report is appended to progress_, which is not
  // cleared between calls.
  CaptionTranslationResult translate(const SegmentsByAsset& segments,
                                     const std::vector<std::string>& glossary = {},
                                     const CancelToken& cancel = {}) {
    return h_.service.translateCaptions(
        h_.client, cancel, glossary, "English",
        [this](int done, int total) { progress_.emplace_back(done, total); }, "p1", segments);
  }

  testing::AiHarness h_;
  std::vector<std::pair<int, int>> progress_;
};

TEST_F(CaptionTranslationService, LinesGoInBatchesOf40AndOfSize) {
  h_.server.handle(testing::kFlashGeneratePath,
                   testing::translatingModel([](int, const auto& t) { return "en " + t; }));
  std::vector<TranscriptSegment> many;
  for (int i = 0; i < 41; ++i)
    many.push_back(spokenSegment(i * 1000, {"kata" + std::to_string(i)}));
  const auto result = translate(onAsset(many));
  auto requests = h_.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(testing::requestedLines(requests[0]).size(), 40u);
  EXPECT_EQ(testing::requestedLines(requests[1]).size(), 1u);
  // Progress is told once after each batch, and the total of 2 is already known at the first
  // report.
  EXPECT_EQ(progress_, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  ASSERT_EQ(result.segments.size(), 1u);
  ASSERT_EQ(result.segments[0].second.size(), 41u);
  EXPECT_EQ(result.segments[0].second[40].text(), "en kata40");
  EXPECT_EQ(result.segments[0].second[40].start, 40000);
  EXPECT_EQ(result.untranslated, 0);
  // Each scripted reply reports 1000 input and 100 output tokens. At 0.3 and 2.5 dollars per
  // million that is 0.0003 + 0.00025 = 0.00055 a request, and 0.0011 for both.
  EXPECT_NEAR(result.costUsd, 2 * (1000 / 1e6 * 0.3 + 100 / 1e6 * 2.5), 1e-12);

  // Each request: the system text, temperature 0.3 and the lines schema.
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["systemInstruction"]["parts"][0]["text"], translationSystemPrompt("English"));
  EXPECT_EQ(body["generationConfig"]["temperature"], 0.3);
  EXPECT_EQ(body["generationConfig"]["responseSchema"]["required"], Json::array({"lines"}));
  EXPECT_EQ(body["generationConfig"]["responseSchema"]["properties"]["lines"]["items"]["required"],
            Json::array({"id", "text"}));

  // Lines of 2,000 characters: one batch each.
  const std::string longWord(2000, 'x');
  progress_.clear();
  // The added "y" and "z" make three different request texts, so no batch can be answered from the
  // record of another.
  translate(onAsset({spokenSegment(0, {longWord}), spokenSegment(1000, {longWord + "y"}),
                     spokenSegment(2000, {longWord + "z"})}));
  // The server's list still holds the two requests of the first run: 2 + 3.
  EXPECT_EQ(h_.server.requests().size(), 5u);
  EXPECT_EQ(progress_.back(), std::make_pair(3, 3));
}

TEST_F(CaptionTranslationService, ARepeatedRunIsAnsweredFromTheRecords) {
  h_.server.handle(testing::kFlashGeneratePath,
                   testing::translatingModel([](int, const auto& t) { return "en " + t; }));
  const auto segments = onAsset({spokenSegment(0, {"halo", "semua"}), spokenSegment(1000, {"ya"})});
  const auto first = translate(segments);
  const auto rows = h_.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, "text");
  EXPECT_EQ(rows[0].model, "gemini-2.5-flash");
  EXPECT_EQ(rows[0].projectId, "p1");
  // The row's prompt is a short summary with the line count, not the text that was sent.
  EXPECT_EQ(rows[0].prompt, "captions\u2192English: 2 lines");
  EXPECT_EQ(rows[0].inputTokens, 1000);
  EXPECT_EQ(rows[0].outputTokens, 100);
  const std::string user = buildTranslationRequest("English", {"halo semua", "ya"});
  // The key covers a fixed tag, the model, the system text and the user text. A change to the
  // wording of either text therefore gives new keys, and earlier records no longer match.
  EXPECT_EQ(rows[0].cacheKey, cacheKeyOf(Json::array({"caption-tr", "gemini-2.5-flash",
                                                      translationSystemPrompt("English"), user})));
  EXPECT_GT(first.costUsd, 0);

  const auto second = translate(segments);
  // The handler is still in place, so a second request would have been answered and counted; the
  // count of 1 proves the result came from the record.
  EXPECT_EQ(h_.server.requests().size(), 1u);
  EXPECT_EQ(h_.rows().size(), 1u);
  EXPECT_EQ(second.costUsd, 0);
  EXPECT_EQ(second.segments, first.segments);
}

TEST_F(CaptionTranslationService, ProtectedTermsComeBackAndLostOnesAreAppended) {
  h_.server.handle(testing::kFlashGeneratePath,
                   testing::translatingModel([](int, const std::string& masked) {
                     // Tokens are numbered in the order the terms occur in the line. The glossary
                     // entry is trimmed and matched without regard to case, and the hashtag is
                     // protected without being in the glossary.
                     EXPECT_EQ(masked, "beli \u27e60\u27e7 di \u27e61\u27e7 sekarang");
                     return "buy \u27e60\u27e7 now";  // token 1 lost
                   }));
  const auto result = translate(
      onAsset({spokenSegment(0, {"beli", "kopiku", "di", "#promo", "sekarang"})}), {" Kopiku "});
  // Token 0 turns back into "kopiku" as it was spoken, not as the glossary spells it. Token 1 is
  // missing from the reply, so its term goes to the end of the line.
  EXPECT_EQ(result.segments[0].second[0].text(), "buy kopiku now #promo");
}

TEST_F(CaptionTranslationService, UnusableLinesKeepTheirWordsAndCount) {
  // Line 1 missing, line 2 answered under an id out of range and empty.
  h_.server.handle(testing::kFlashGeneratePath, [](const FakeHttpServer::Request&) {
    Json lines = Json::array({{{"id", 0}, {"text", "one"}},
                              {{"id", 7}, {"text", "seven"}},
                              {{"id", 2}, {"text", "  "}},
                              {{"id", 3}, {"text", "three"}}});
    return FakeHttpServer::Response{200, testing::geminiJsonReply({{"lines", lines}})};
  });
  const auto result =
      translate(onAsset({spokenSegment(0, {"satu"}), spokenSegment(1000, {"dua"}),
                         spokenSegment(2000, {"tiga", "lagi"}), spokenSegment(3000, {"empat"})}));
  EXPECT_EQ(result.untranslated, 2);
  const auto& lines = result.segments[0].second;
  EXPECT_EQ(lines[0].text(), "one");
  EXPECT_EQ(lines[1].text(), "dua");
  EXPECT_EQ(lines[2].text(), "tiga lagi");
  EXPECT_EQ(lines[2].words[1].start, 2500) << "source words keep their times";
  EXPECT_EQ(lines[3].text(), "three");

  // Every line unusable: the run fails, the call stays recorded.
  h_.server.handle(testing::kFlashGeneratePath,
                   testing::translatingModel([](int, const auto&) { return std::string(); }));
  try {
    // A new text, so the call reaches the server instead of being answered from the first run's
    // record.
    translate(onAsset({spokenSegment(0, {"lain"})}));
    FAIL() << "no translation at all must fail";
  } catch (const GeminiFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().translationNoResult());
  }
  // One row from each run: the reply was parsed and paid for, so it is recorded even though none
  // of its lines could be used.
  EXPECT_EQ(h_.rows().size(), 2u);
}

TEST_F(CaptionTranslationService, EmptyTextsMakeNoRequest) {
  const auto result = translate(onAsset({spokenSegment(0, {"", " "})}));
  EXPECT_EQ(result.costUsd, 0);
  EXPECT_EQ(result.untranslated, 0);
  // A segment with only blank text is left out of the result and is not counted as untranslated.
  EXPECT_TRUE(result.segments.empty());
  EXPECT_TRUE(h_.server.requests().empty());
}

TEST_F(CaptionTranslationService, FailuresKeepTheBatchesAlreadyPaid) {
  std::vector<TranscriptSegment> many;
  // 45 lines make two batches, 40 and 5, so a failure can fall between them.
  for (int i = 0; i < 45; ++i) many.push_back(spokenSegment(i * 1000, {"w" + std::to_string(i)}));

  // Not JSON.
  h_.server.serveStatus(testing::kFlashGeneratePath, 200,
                        R"({"candidates":[{"content":{"parts":[{"text":"not json"}]}}]})");
  EXPECT_THROW(translate(onAsset({many[0]})), GeminiFailure);
  // A reply that cannot be parsed leaves no row, unlike a parsed one without usable lines.
  EXPECT_TRUE(h_.rows().empty());

  // An HTTP 500 on the second batch.
  auto calls = std::make_shared<std::atomic<int>>(0);
  h_.server.handle(testing::kFlashGeneratePath, [calls](const FakeHttpServer::Request& r) {
    // Every call after the first fails, so retries of the second batch fail as well.
    if (++*calls > 1) return FakeHttpServer::Response{500, "{}"};
    return testing::translatingModel([](int, const auto& t) { return t; })(r);
  });
  EXPECT_THROW(translate(onAsset(many)), GeminiFailure);
  ASSERT_EQ(h_.rows().size(), 1u);
  EXPECT_GT(h_.rows()[0].costUsd, 0);

  // Cancelled after the first batch: CancelledFailure, the first row stays.
  h_.server.handle(testing::kFlashGeneratePath,
                   testing::translatingModel([](int, const auto& t) { return "c " + t; }));
  // The progress callback cancels this token after the first batch, before the second is sent.
  // Asking for French changes the request text, so the first batch is not answered from the
  // English row.
  const CancelToken cancel;
  const auto requestsBefore = h_.server.requests().size();
  EXPECT_THROW(
      h_.service.translateCaptions(
          h_.client, cancel, {}, "French", [&](int, int) { cancel.cancel(); }, "p1", onAsset(many)),
      CancelledFailure);
  EXPECT_EQ(h_.server.requests().size(), requestsBefore + 1);
  // The row from the failed run above plus the one batch finished before the cancel.
  EXPECT_EQ(h_.rows().size(), 2u);
}

TEST_F(CaptionTranslationService, KeywordsAreSixSingleLowerCaseWords) {
  h_.server.serveStatus(testing::kFlashGeneratePath, 200,
                        testing::geminiJsonReply(
                            {{"keywords", Json::array({"Jualan", "harga murah", "", "promo",
                                                       "diskon", "ongkir", "gratis", "cepat"})}}));
  // The empty entry and the one of two words are dropped before the limit of six applies. Cutting
  // the list to six first would leave only four keywords.
  EXPECT_EQ(h_.service.extractCaptionKeywords(h_.client, "isi video"),
            (std::vector<std::string>{"jualan", "promo", "diskon", "ongkir", "gratis", "cepat"}));
  const auto requests = h_.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(testing::requestPrompt(requests[0]),
            "Dari teks berikut, pilih maksimal 6 kata kunci (satu kata, huruf kecil) yang paling "
            "penting untuk di-highlight di caption video:\n\nisi video");
  EXPECT_EQ(body["generationConfig"]["temperature"], 0.2);
  EXPECT_FALSE(body.contains("systemInstruction"));
  // Keyword calls write no row, so the loop below can repeat the text "x" and still reach the
  // server each time.
  EXPECT_TRUE(h_.rows().empty());

  // A missing list means no keywords, but a list of the wrong shape is a failure.
  const std::pair<Json, bool> replies[] = {
      {Json::object(), true},                          // missing: none
      {{{"keywords", "promo"}}, false},                // not a list
      {{{"keywords", Json::array({"a", 3})}}, false},  // not texts
  };
  for (const auto& [reply, ok] : replies) {
    h_.server.serveStatus(testing::kFlashGeneratePath, 200, testing::geminiJsonReply(reply));
    if (ok) {
      EXPECT_TRUE(h_.service.extractCaptionKeywords(h_.client, "x").empty()) << reply.dump();
    } else {
      EXPECT_THROW(h_.service.extractCaptionKeywords(h_.client, "x"), GeminiFailure)
          << reply.dump();
    }
  }
}

}  // namespace
}  // namespace tandrel
