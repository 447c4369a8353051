/*
 * Checks how reels are picked from a transcript: prompt text, answer parsing, windows, word
 * snapping and ranking are called directly first, then the service runs against a fake HTTP
 * server. The service tests build a transcript by hand, let the server give a canned model reply,
 * and compare the returned batch or failure, the prompts sent and the rows recorded. Times are
 * milliseconds in transcripts and ranges but seconds in prompts and model answers, so expected
 * values differ by a factor of 1000. The last test covers the text drawn from an assembled reel.
 */
#include "ai/reel_suggestion.h"

#include "ai/reel_content.h"
#include "timeline/reel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "ai/ai_service.h"
#include "ai/gemini_client.h"
#include "ai_harness.h"
#include "core/db/app_database.h"
#include "core/generation_repository.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "transcribe/transcript.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// Splits the span evenly among the words. The last word takes the segment's own end, so the
// remainder of the integer division is not lost. With 1230, 4500 and two words the step is 1635,
// giving 1230-2865 and 2865-4500. The list must not be empty, because its size is the divisor.
TranscriptSegment segment(int64_t start, int64_t end, std::vector<std::string> texts) {
  std::vector<TranscriptWord> words;
  int64_t step = (end - start) / static_cast<int64_t>(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    int64_t from = start + step * static_cast<int64_t>(i);
    words.push_back({from, i + 1 == texts.size() ? end : from + step, texts[i], std::nullopt});
  }
  return {start, end, SharedList<TranscriptWord>(std::move(words))};
}

Transcript transcriptOf(std::vector<TranscriptSegment> segments) {
  Transcript transcript;
  transcript.segments = SharedList<TranscriptSegment>(std::move(segments));
  return transcript;
}

TEST(ReelSuggestion, PromptLinesAndPromptTexts) {
  auto transcript =
      transcriptOf({segment(1230, 4500, {"halo", "semua"}), segment(5000, 6000, {"x"})});
  EXPECT_EQ(toPromptLines(transcript), "[1.23-4.50] halo semua\n[5.00-6.00] x\n");
  // Bounds touch without overlapping: a segment ending exactly at the lower bound is left out, and
  // so, in the next check, is one starting exactly at the upper bound.
  EXPECT_EQ(toPromptLines(transcript, 4500), "[5.00-6.00] x\n");
  EXPECT_EQ(toPromptLines(transcript, 0, 5000), "[1.23-4.50] halo semua\n");

  struct Case {
    int targetSeconds;
    std::string language;
    std::string clips;
    std::string duration;
    std::string clause;
  };
  for (const Case& c : std::vector<Case>{
           {90, "auto", "1\u20134", "Target durasi total sekitar 90 detik (boleh \u00b130%).",
            "dalam bahasa yang sama dengan transkrip/isi"},
           {91, "English", "1\u20138", "Target durasi total sekitar 91 detik",
            "dalam bahasa English"},
           {0, "auto", "1\u20138", "Durasi bebas: ikuti panjang cerita yang utuh",
            "dalam bahasa yang sama"},
       }) {
    ReelSuggestionRequest request{.targetSeconds = c.targetSeconds, .language = c.language};
    std::string prompt = buildReelSelectionPrompt(request, "LINES", 4);
    EXPECT_TRUE(prompt.starts_with("Pilih 4 reel terbaik dari transkrip di bawah.\n\nAturan:\n"));
    EXPECT_NE(prompt.find(") lalu " + c.clips + " CLIP berurutan"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("tanpa konteks lain.\n- " + c.duration), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("- Tulis title, hook_text, dan reason " + c.clause), std::string::npos);
    EXPECT_TRUE(prompt.ends_with(
        ".\n- viral_score 0\u2013100.\n\nTranskrip ([mulai-selesai] dalam detik):\nLINES"));
    EXPECT_EQ(prompt.find("Niche"), std::string::npos);
  }
  // The optional lines must land between the duration rule and the writing rule. The loop above
  // checks that no niche line appears when none is set.
  ReelSuggestionRequest extra{.niche = "kuliner", .instructions = "fokus resep"};
  std::string prompt = buildReelSelectionPrompt(extra, "", 3);
  EXPECT_NE(prompt.find(".\n- Niche: kuliner.\n- Instruksi tambahan: fokus resep\n- Tulis"),
            std::string::npos)
      << prompt;
}

TEST(ReelSuggestion, ParsingAnswers) {
  // The first, second and last entries survive. The others lack a hook or its end, are not
  // objects, or have a start too large to be a time in milliseconds; each is skipped without
  // failing its neighbours.
  auto parsed = parseReelSuggestions(Json::parse(R"({"reels":[
      {"title":"A","hook":{"start":1.2345,"end":3},"clips":[{"start":4,"end":9.5},{"start":1}],"reason":"r","viral_score":140,"hook_text":"h"},
      {"hook":{"start":0,"end":2},"clips":[],"viral_score":-3},
      {"hook":{"start":0},"clips":[]},
      {"clips":[]},
      "odd",
      {"hook":{"start":1e300,"end":2},"clips":[]},
      {"hook":{"start":0,"end":2},"viral_score":1e300}
  ]})"));
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0].title, "A");
  // 1.2345 s is 1234.5 ms, which rounds up to 1235.
  EXPECT_EQ(parsed[0].hook, (SourceRange{1235, 3000}));
  // The clip without an end is dropped alone; the reel keeps its other clip.
  EXPECT_EQ(parsed[0].clips, (std::vector<SourceRange>{{4000, 9500}}));
  EXPECT_EQ(parsed[0].viralScore, 100);
  EXPECT_EQ(parsed[0].hookText, "h");
  EXPECT_EQ(parsed[1].title, "Reel");
  EXPECT_EQ(parsed[1].viralScore, 0);
  // An absurdly large score becomes 0, whereas 140 in the first entry is clamped to 100.
  EXPECT_EQ(parsed[2].viralScore, 0);
  EXPECT_TRUE(parseReelSuggestions(Json::parse("[]")).empty());
  EXPECT_TRUE(parseReelSuggestions(Json::parse("{}")).empty());
  // A wrongly typed reels, title or clips field fails the whole answer, while a missing one is
  // tolerated.
  for (std::string bad :
       {R"({"reels":{}})", R"({"reels":[{"hook":{"start":0,"end":1},"title":5}]})",
        R"({"reels":[{"hook":{"start":0,"end":1},"clips":"x"}]})"}) {
    EXPECT_THROW(parseReelSuggestions(Json::parse(bad)), GeminiFailure) << bad;
  }
}

TEST(ReelSuggestion, WindowsSnappingAndRanking) {
  EXPECT_EQ(transcriptChunkWindows(1'200'000),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 1'200'000}}));
  // A window spans 1,500,000 ms and starts 30,000 ms before the previous one ends, so starts
  // advance by 1,470,000. Speech at a seam is thus seen by both neighbours. The last window is cut
  // at the end of the source.
  EXPECT_EQ(transcriptChunkWindows(3'600'000),
            (std::vector<std::pair<int64_t, int64_t>>{
                {0, 1'500'000}, {1'470'000, 2'970'000}, {2'940'000, 3'600'000}}));
  // One millisecond past a full window is enough to open a second, which is then only 30,001 ms
  // long.
  EXPECT_EQ(transcriptChunkWindows(1'500'001),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 1'500'000}, {1'470'000, 1'500'001}}));

  // The words are a 1000-1500, b 1500-2000 and c 3000-4000. A word's end is exclusive, so 1500
  // already belongs to b, and 2500 lies in the silence between b and c.
  WordIndex words(transcriptOf({segment(1000, 2000, {"a", "b"}), segment(3000, 4000, {"c"})}));
  EXPECT_EQ(words.indexAt(1500), 1);
  EXPECT_EQ(words.indexAt(2500), -1);
  EXPECT_EQ(words.snapStart(2700), 3000);  // next word within 400 ms
  EXPECT_EQ(words.snapStart(2500), 2500);
  EXPECT_EQ(words.snapEnd(2300), 2000);  // previous word within 400 ms
  EXPECT_EQ(words.snapEnd(3100), 4000);

  // The hook widens to the outer edges of a and b. The first clip starts 100 ms before c and ends
  // inside it, so it becomes c exactly; the second lies past the 4500 ms source and is dropped.
  ReelSuggestion s{.hook = {1200, 1900}, .clips = {{2900, 3500}, {5000, 5100}}};
  auto snapped = s.snapToWords(4500, words);
  ASSERT_TRUE(snapped.has_value());
  EXPECT_EQ(snapped->hook, (SourceRange{1000, 2000}));
  EXPECT_EQ(snapped->clips, (std::vector<SourceRange>{{3000, 4000}}));
  // This hook lies in the silence, more than 400 ms from the nearest word on either side. The
  // whole suggestion is given up, although its clip is usable.
  EXPECT_FALSE(
      (ReelSuggestion{.hook = {2100, 2500}, .clips = {{3000, 4000}}}.snapToWords(4500, words)));

  std::vector<ReelSuggestion> ranked = {
      {.title = "low", .hook = {5000, 6000}, .viralScore = 10},
      {.title = "top", .hook = {0, 2000}, .viralScore = 90},
      {.title = "dup", .hook = {500, 2000}, .viralScore = 80},
      {.title = "half", .hook = {1000, 3000}, .viralScore = 70},
  };
  std::vector<std::string> titles;
  // Candidates are taken by falling score, whatever their input order. "dup" shares all of its
  // 1500 ms with "top" and goes; "half" shares 1000 of its 2000 ms and stays.
  for (const auto& kept : selectDistinctSuggestions(ranked, 3)) titles.push_back(kept.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"top", "half", "low"}));
}

// A harness with a 60-minute source.
struct SuggestHarness : testing::AiHarness {
  MediaAsset asset;

  SuggestHarness() {
    asset.id = "a1";
    asset.projectId = "p1";
    asset.title = "Talk";
    asset.durationMs = 3'600'000;
  }
  std::vector<std::string> prompts() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) {
      out.push_back(Json::parse(request.body)["contents"][0]["parts"][0]["text"]);
    }
    return out;
  }
};

// The model's answer is itself JSON carried as a string in the reply's text part, hence the two
// dumps. The hook lasts 2 s and one 2 s clip follows it. The token counts are fixed because the
// cost check below is computed from them.
std::string answerWithHookAt(double seconds, int score) {
  Json answer = {
      {"reels",
       Json::array({{{"title", "T"},
                     {"hook", {{"start", seconds}, {"end", seconds + 2}}},
                     {"clips", Json::array({{{"start", seconds + 2}, {"end", seconds + 4}}})},
                     {"reason", ""},
                     {"viral_score", score}}})}};
  Json reply = {
      {"candidates",
       Json::array({{{"content", {{"parts", Json::array({{{"text", answer.dump()}}})}}}}})},
      {"usageMetadata", {{"promptTokenCount", 1000}, {"candidatesTokenCount", 100}}}};
  return reply.dump();
}

TEST(ReelSuggestion, SuggestReelsWindowsSkipsEmptyOnesAndRecordsEachCall) {
  SuggestHarness h;
  std::atomic<int> calls = 0;
  h.server.handle(
      "/v1beta/models/gemini-2.5-pro:generateContent", [&](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response{200, answerWithHookAt(calls++ == 0 ? 10 : 3000, 50)};
      });
  // Speech in the first and the last window only.
  auto transcript = transcriptOf({segment(10'000, 14'000, {"a", "b", "c", "d"}),
                                  segment(3'000'000, 3'004'000, {"e", "f", "g", "h"})});
  std::vector<std::pair<int, int>> progress;
  auto batch = h.service.suggestReels(
      h.client, h.asset, {}, [&](int done, int total) { progress.emplace_back(done, total); },
      ReelSuggestionRequest{.count = 3}, transcript, true);
  // The silent middle window makes no call and no progress report of its own, yet still counts as
  // done: the report jumps from 1 to 3 of 3.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {3, 3}}));
  auto prompts = h.prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(prompts[0].starts_with("Pilih 3 reel")) << prompts[0];
  EXPECT_TRUE(prompts[1].starts_with("Pilih 2 reel")) << prompts[1];
  auto body = Json::parse(h.server.requests()[0].body);
  EXPECT_EQ(body["generationConfig"]["temperature"], 0.4);
  EXPECT_EQ(body["systemInstruction"]["parts"][0]["text"], kReelSelectionSystemInstruction);
  ASSERT_EQ(batch.suggestions.size(), 2u);
  // The answer puts the hook at 10-12 s. Words here last 1000 ms, so 12,000 is the first instant
  // of "c" and the end moves on to 13,000.
  EXPECT_EQ(batch.suggestions[0].hook,
            (SourceRange{10'000, 13'000}));  // out point inside a word: its end
  // Input and output tokens are priced per million: 0.00125 + 0.001 = 0.00225 for a call, 0.0045
  // for the two.
  double perCall = 1000 / 1e6 * 1.25 + 100 / 1e6 * 10.0;
  EXPECT_DOUBLE_EQ(batch.costUsd, 2 * perCall);
  EXPECT_EQ(h.rows().size(), 2u);
  auto rows = h.rows();
  EXPECT_EQ(rows[0].prompt, "clips:Talk:edukasi:45s ");
  EXPECT_EQ(rows[0].kind, "clips");
  EXPECT_EQ(rows[0].cacheKey, std::nullopt);
}

TEST(ReelSuggestion, AFailureAtTheThirdWindowLeavesTheFirstTwoRecorded) {
  SuggestHarness h;
  std::atomic<int> calls = 0;
  h.server.handle("/v1beta/models/gemini-2.5-flash:generateContent",
                  [&](const FakeHttpServer::Request&) {
                    if (calls++ < 2) return FakeHttpServer::Response{200, answerWithHookAt(10, 50)};
                    return FakeHttpServer::Response{400, R"({"error":{"message":"bad"}})"};
                  });
  // Each of the three windows holds speech, so all of them are requested and the third gets the
  // error.
  auto transcript =
      transcriptOf({segment(10'000, 14'000, {"a", "b"}), segment(2'000'000, 2'004'000, {"c", "d"}),
                    segment(3'000'000, 3'004'000, {"e", "f"})});
  EXPECT_THROW(h.service.suggestReels(h.client, h.asset, {}, nullptr, {}, transcript, false),
               GeminiFailure);
  // The rows for the answered calls outlive the exception, so usage already spent stays on record.
  EXPECT_EQ(h.rows().size(), 2u);
}

TEST(ReelSuggestion, NothingUsableFailsAfterRecording) {
  SuggestHarness h;
  h.asset.durationMs = 60'000;
  h.server.serveStatus("/v1beta/models/gemini-2.5-flash:generateContent", 200,
                       answerWithHookAt(100, 50));  // beyond the source
  auto transcript = transcriptOf({segment(1000, 2000, {"a"})});
  try {
    h.service.suggestReels(h.client, h.asset, {}, nullptr, {}, transcript, false);
    // Without this line a run that throws nothing would pass the message check unnoticed.
    FAIL() << "no failure";
  } catch (const GeminiFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().aiNoValidCandidates());
  }
  EXPECT_EQ(h.rows().size(), 1u);
}

TEST(ReelSuggestion, EstimateAddsThreeHundredTokensPerReel) {
  SuggestHarness h;
  h.server.serveStatus("/v1beta/models/gemini-2.5-pro:countTokens", 200, R"({"totalTokens":1000})");
  auto transcript = transcriptOf({segment(1000, 2000, {"a"})});
  auto estimate = h.service.estimateSuggestionCost(h.client, transcript, {.count = 5}, true);
  EXPECT_EQ(estimate.tokens, 1000);
  // The output side is assumed rather than counted: 5 reels at 300 tokens make 1500. The tokens
  // field reports only the 1000 counted for the prompt.
  EXPECT_DOUBLE_EQ(estimate.costUsd, 1000 / 1e6 * 1.25 + 1500 / 1e6 * 10.0);
  auto body = Json::parse(h.server.requests().at(0).body);
  EXPECT_TRUE(
      body["contents"][0]["parts"][0]["text"].get<std::string>().ends_with("[1.00-2.00] a\n"));
}

TEST(ReelContent, WordsWhollyInsideEachSegmentHooksFirst) {
  auto talk = transcriptOf({segment(0, 4000, {"one", "two", "three", "four"})});
  Reel reel;
  reel.segments = SharedList<ReelSegment>(std::vector<ReelSegment>{
      {.id = "c", .assetId = "a1", .type = SegmentType::clip, .startMs = 1000, .endMs = 3000},
      {.id = "x", .assetId = "none", .type = SegmentType::clip, .startMs = 0, .endMs = 1000},
      {.id = "h", .assetId = "a1", .type = SegmentType::hook, .startMs = 500, .endMs = 1999},
      {.id = "e", .assetId = "a1", .type = SegmentType::clip, .startMs = 3500, .endMs = 3900},
  });
  auto text = reelContentText(reel, [&](const std::string& id) -> std::optional<Transcript> {
    if (id == "a1") return talk;
    return std::nullopt;
  });
  // One line per segment, hook first, joined by newlines. The hook 500-1999 cuts into "one" and
  // misses the end of "two" by 1 ms, so its line is empty; the clip 1000-3000 holds "two three";
  // the segment without a transcript and the one inside "four" add empty lines.
  EXPECT_EQ(text, "\ntwo three\n\n");
}
}  // namespace
}  // namespace tandrel
