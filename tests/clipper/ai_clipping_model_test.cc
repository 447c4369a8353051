/*
 * Tests the AI clipping page's model, first on its own and then with a real database, the AI
 * service and a fake Gemini server. The plain tests cover ticking, warnings and limits without any
 * services. Flow wires the services for the rest: generate() checks access, loads transcripts,
 * sends one request per transcribed source and reports back through hooks on the main loop. The
 * tests therefore have to pump that loop with runMainLoopUntil before they look at a result. The
 * last test checks how a suggestion becomes a stored reel.
 */
#include "clipper/ai_clipping_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "../ai/ai_harness.h"
#include "../core/db_test_support.h"
#include "ai/gemini_client.h"
#include "ai/reel_from_suggestion.h"
#include "core/app_failure.h"
#include "core/db/db_session.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript_store.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

MediaAsset aiSource(const std::string& id, int64_t durationMs, const std::string& title = "") {
  MediaAsset asset = testing::sampleAsset(id, "p1");
  asset.durationMs = durationMs;
  asset.title = title.empty() ? "Video " + id : title;
  return asset;
}

ReelSuggestion aiSuggestion(const std::string& title, SourceRange hook,
                            std::vector<SourceRange> clips, std::string hookText = "",
                            int score = 60) {
  ReelSuggestion s;
  s.title = title;
  s.hook = hook;
  s.clips = std::move(clips);
  s.hookText = std::move(hookText);
  s.viralScore = score;
  return s;
}

// Spreads the texts evenly over the range: 1000 to 20000 with four texts gives steps of 4750, so
// the words start at 1000, 5750, 10500 and 15250. At least one text is required, as the step
// divides by their number. A remainder of the division leaves a short gap before the end.
Transcript spokenTranscript(int64_t start, int64_t end, const std::vector<std::string>& texts) {
  std::vector<TranscriptWord> words;
  const int64_t step = (end - start) / static_cast<int64_t>(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const int64_t from = start + step * static_cast<int64_t>(i);
    words.push_back({from, from + step, texts[i], std::nullopt});
  }
  Transcript transcript;
  transcript.segments =
      SharedList<TranscriptSegment>({{start, end, SharedList<TranscriptWord>(std::move(words))}});
  return transcript;
}

std::vector<std::string> idsOf(const std::vector<MediaAsset>& assets) {
  std::vector<std::string> out;
  for (const MediaAsset& asset : assets) out.push_back(asset.id);
  return out;
}

// The page's model without a database: every call answers at once.
std::shared_ptr<AiClippingModel> plainModel(AiClippingMode mode = AiClippingMode::standalone,
                                            std::optional<std::string> sourceId = {}) {
  // The services are left at their defaults, so tests on this model keep to paths that need none,
  // such as generate() without a transcribed selection.
  return std::make_shared<AiClippingModel>(mode, sourceId, AiClippingServices{});
}

TEST(AiClippingModel, SelectionFollowsTheSourcesAndTheUser) {
  const std::vector<MediaAsset> assets{aiSource("a", 60'000), aiSource("b", 30'000),
                                       aiSource("img", 0)};
  // openedOn is the source the page was opened for, ticks are the user's clicks in order, and
  // selected is what must still be ticked after the sources have been set a second time.
  struct Case {
    const char* name;
    AiClippingMode mode;
    std::optional<std::string> openedOn;
    std::set<std::string> transcribed;
    std::vector<std::pair<std::string, bool>> ticks;
    std::vector<std::string> selected;
  };
  const std::vector<Case> cases{
      {"one transcribed source is ticked", AiClippingMode::standalone, {}, {"a"}, {}, {"a"}},
      {"unticking leaves it empty for good",
       AiClippingMode::standalone,
       {},
       {"a"},
       {{"a", false}},
       {}},
      {"two transcribed sources tick nothing", AiClippingMode::standalone, {}, {"a", "b"}, {}, {}},
      {"a source without duration never counts",
       AiClippingMode::standalone,
       {},
       {"a", "img"},
       {},
       {"a"}},
      {"opened on a source keeps exactly it", AiClippingMode::standalone, "b", {"a"}, {}, {}},
      {"opened on a source, unticked, stays empty",
       AiClippingMode::standalone,
       "a",
       {"a"},
       {{"a", false}},
       {}},
      {"several ticks in standalone mode",
       AiClippingMode::standalone,
       {},
       {"a", "b"},
       {{"a", true}, {"b", true}},
       {"a", "b"}},
      {"a second tick unticks the first on the clipping screen",
       AiClippingMode::clippingScreen,
       {},
       {"a", "b"},
       {{"a", true}, {"b", true}},
       {"b"}},
  };
  for (const Case& c : cases) {
    auto model = plainModel(c.mode, c.openedOn);
    model->setSources(assets, c.transcribed);
    for (const auto& [id, ticked] : c.ticks) model->setTicked(id, ticked);
    // A later list update does not bring an automatic choice back.
    model->setSources(assets, c.transcribed);
    std::vector<std::string> selected;
    for (const MediaAsset& asset : model->sources()) {
      if (model->isSelected(asset.id)) selected.push_back(asset.id);
    }
    // This row is checked apart from the table's list because the source stays ticked although it
    // cannot be requested, so being selected and being requestable have to be told apart.
    if (c.openedOn == "b") {
      // "b" has no transcript: ticked, but nothing to request.
      EXPECT_TRUE(model->isSelected("b")) << c.name;
      EXPECT_FALSE(model->isSelected("a")) << c.name;
      EXPECT_FALSE(model->canRequest()) << c.name;
      continue;
    }
    EXPECT_EQ(selected, c.selected) << c.name;
  }
}

TEST(AiClippingModel, WarningsNumbersAndTickingClearTheEstimateLine) {
  auto model = plainModel();
  model->setSources({aiSource("a", 60'000), aiSource("b", 30'000, "https://x.test/v")}, {"a"});
  EXPECT_EQ(model->sourceNumberLabel(model->sources()[0]), "[1] Video a");
  EXPECT_EQ(model->selectionWarning(), std::nullopt);

  model->setTicked("b", true);
  // Now just the source without a transcript is ticked, so the warning asks to wait. Ticking "a"
  // again below changes it to a note that one source is skipped.
  model->setTicked("a", false);
  EXPECT_EQ(model->selectionWarning(), currentTexts().waitForTranscriptThenFind());
  EXPECT_FALSE(model->canRequest());
  model->setTicked("a", true);
  EXPECT_EQ(model->selectionWarning(), currentTexts().untranscribedSourcesSkipped(1));
  EXPECT_EQ(idsOf(model->transcribedSelectedSources()), std::vector<std::string>{"a"});

  auto single = plainModel();
  // The source of duration 0 is not counted, which leaves a single one, and a single source gets
  // no number.
  single->setSources({aiSource("a", 60'000), aiSource("img", 0)}, {"a"});
  EXPECT_EQ(single->sourceNumberLabel(single->sources()[0]), std::nullopt);

  // Generate without a transcribed selection asks for one and stays.
  single->setTicked("a", false);
  single->generate();
  EXPECT_EQ(single->errorText(), currentTexts().aiPickTranscribedSource());
  EXPECT_EQ(single->phase(), AiClippingPhase::params);

  auto clipping = plainModel(AiClippingMode::clippingScreen);
  // The upper limit depends on the mode: 7 is cut to 3 on the clipping screen, while 12 is cut to
  // 10 in standalone mode.
  clipping->setCount(7);
  EXPECT_EQ(clipping->count(), 3);
  model->setCount(12);
  EXPECT_EQ(model->count(), 10);
  model->setNiche("  bisnis \n");
  EXPECT_EQ(model->request().niche, "bisnis");
}

TEST(SuggestionCard, ScoreToneTotalAndChips) {
  // The scores lie on both sides of each limit: green starts at 75, orange at 50, and anything
  // lower is plain.
  for (const auto& [score, tone] : std::vector<std::pair<int, ScoreTone>>{{75, ScoreTone::green},
                                                                          {74, ScoreTone::orange},
                                                                          {50, ScoreTone::orange},
                                                                          {49, ScoreTone::plain}}) {
    EXPECT_EQ(scoreTone(score), tone) << score;
  }
  // The hook counts towards the total: 4000 + 10000 + 15000 = 29000 ms.
  const auto s = aiSuggestion("T", {5'000, 9'000}, {{20'000, 30'000}, {60'000, 75'000}});
  EXPECT_EQ(suggestionTotalMs(s), 29'000);
  EXPECT_EQ(formatTimecode(suggestionTotalMs(s), false), "00:29");
  EXPECT_EQ(suggestionChipTexts(s),
            (std::vector<std::string>{"HOOK 00:05\u201300:09", "CLIP 1 00:20\u201300:30",
                                      "CLIP 2 01:00\u201301:15"}));
}

// A project with two transcribed sources and a source without transcript in
// a database file, the AI service over it and a fake Gemini server.
struct Flow : testing::AiHarness {
  // Both repositories share the harness's database, so what the model saves can be read back by
  // the test.
  std::shared_ptr<ReelRepository> reels = std::make_shared<ReelRepository>(db);
  std::shared_ptr<TranscriptRepository> transcripts = std::make_shared<TranscriptRepository>(db);
  std::vector<MediaAsset> assets{aiSource("a1", 60'000, "First"), aiSource("a2", 90'000, "Second"),
                                 aiSource("a3", 30'000, "Third")};
  // The client talks to the fake server and its sleep hook does nothing, so pauses taken through
  // it cost the tests no time. A test may replace this member to simulate refused access.
  AiAccess access{
      .ok = true,
      .message = "",
      .client = std::make_shared<GeminiClient>(
          "k", AiModels{}, nullptr,
          GeminiClientOptions{.baseUrl = server.url(), .sleep = [](std::chrono::milliseconds) {}})};
  // Holds each progress text once per change; the changed hook drops a text equal to the one
  // before it.
  std::vector<std::string> progressLines;
  std::vector<AiClippingPhase> phases;  // at every change
  std::vector<std::string> messages;
  std::vector<std::string> opened;
  int closes = 0;
  // Atomic, so the count holds whichever thread createReel is called on.
  std::atomic<int> creates = 0;

  // get() waits for each save, so both transcripts are stored before the test goes on. "a3"
  // deliberately gets none.
  Flow() {
    db->run([&](DbSession& s) {
      for (const MediaAsset& asset : assets) s.insert(asset);
    });
    saveTranscript(*transcripts, "a1", spokenTranscript(1'000, 20'000, {"a", "b", "c", "d"})).get();
    saveTranscript(*transcripts, "a2", spokenTranscript(1'000, 20'000, {"e", "f", "g", "h"})).get();
  }

  // The lambdas capture this, so the Flow has to outlive the models built from them. Tests declare
  // the Flow first, which destroys their own reference to the model earlier.
  AiClippingServices services() {
    return AiClippingServices{
        .checkAccess =
            [this](std::function<void(AiAccess)> done) {
              // The answer comes from the main loop and not from within the call, so a test sees
              // it only after pumping the loop. access is read at that moment, not when the check
              // was asked for.
              postToMain([this, done = std::move(done)] { done(access); });
            },
        .loadTranscripts =
            [this](const std::vector<MediaAsset>& sources) {
              return selectedSourceTranscripts(*transcripts, sources);
            },
        .suggest =
            [this](const GeminiClient& client, const MediaAsset& asset, const CancelToken& cancel,
                   const std::function<void(int, int)>& progress,
                   const ReelSuggestionRequest& request, const Transcript& transcript,
                   bool usePro) {
              return service.suggestReels(client, asset, cancel, progress, request, transcript,
                                          usePro);
            },
        .estimate =
            [this](const GeminiClient& client, const Transcript& transcript,
                   const ReelSuggestionRequest& request, bool usePro) {
              return service.estimateSuggestionCost(client, transcript, request, usePro);
            },
        .usePro = [] { return false; },
        .createReel =
            [this](const MediaAsset& asset, const ReelSuggestion& s) {
              // Counted before the reel is created, so the number stands for calls and shows a
              // second call even if it had failed.
              ++creates;
              return createReelFromSuggestion(*reels, "p1", asset, s);
            },
    };
  }

  std::shared_ptr<AiClippingModel> open(AiClippingMode mode = AiClippingMode::standalone) {
    auto model = std::make_shared<AiClippingModel>(mode, std::nullopt, services());
    // The model holds the hooks, so a shared_ptr captured in them would form a cycle and keep the
    // model alive for good.
    std::weak_ptr<AiClippingModel> weak = model;
    model->setHooks(
        {.changed =
             [this, weak] {
               const auto m = weak.lock();
               if (m) phases.push_back(m->phase());
               if (m && m->progressText() &&
                   (progressLines.empty() || progressLines.back() != *m->progressText()))
                 progressLines.push_back(*m->progressText());
             },
         .close = [this] { ++closes; },
         .openReel = [this](const std::string& id) { opened.push_back(id); },
         .message = [this](const std::string& text) { messages.push_back(text); },
         .use = {}});
    // With two transcribed sources nothing is ticked automatically, so each test chooses its own
    // selection.
    model->setSources(assets, {"a1", "a2"});
    return model;
  }

  // Counts rows in the database instead of asking the model, so a reel that was reported but not
  // stored would show.
  int reelCount() const {
    return static_cast<int>(db->run([](DbSession& s) { return s.selectRows<ReelRow>(); }).size());
  }
};

// A generateContent answer with one reel whose hook starts at `hookSeconds`.
std::string answer(const std::string& title, double hookSeconds) {
  // Times are in seconds here, while the model works in milliseconds. A hook at 2 runs to 5 and
  // the clip from 10 to 15, both within the stored transcripts' 1 to 20 seconds.
  const Json reels = {
      {"reels", Json::array({{{"title", title},
                              {"hook", {{"start", hookSeconds}, {"end", hookSeconds + 3}}},
                              {"clips", Json::array({{{"start", 10.0}, {"end", 15.0}}})},
                              {"reason", "r"},
                              {"hook_text", "Lihat ini"},
                              {"viral_score", 80}}})}};
  // The reels travel as JSON text inside the reply's JSON, hence the two dumps. The token counts
  // are the ones kCallCost is worked out from, so the two have to change together.
  const Json reply = {
      {"candidates",
       Json::array({{{"content", {{"parts", Json::array({{{"text", reels.dump()}}})}}}}})},
      {"usageMetadata", {{"promptTokenCount", 1000}, {"candidatesTokenCount", 100}}}};
  return reply.dump();
}

// Flow's usePro returns false, which is why the requests arrive at the flash model's paths.
const std::string kGenerate = "/v1beta/models/gemini-2.5-flash:generateContent";
const std::string kCount = "/v1beta/models/gemini-2.5-flash:countTokens";
const double kCallCost = 1000 / 1e6 * 0.3 + 100 / 1e6 * 2.5;

// Lets a held fake-server answer go when the test ends, also on a failed
// assertion (the server waits for its handlers).
struct ReleaseAtEnd {
  // The guard has to be declared after the Flow. Locals are destroyed in reverse order, so the
  // flag is set before the server's destructor starts waiting for the held handler.
  std::atomic<bool>& flag;
  ~ReleaseAtEnd() { flag = true; }
};

// Returns false if the phase is not reached before the limit runs out. It succeeds at once when
// the model is already in that phase, so after an earlier run generated() is the one to use.
bool settles(const std::shared_ptr<AiClippingModel>& model, AiClippingPhase phase) {
  return runMainLoopUntil([&] { return model->phase() == phase; }, 10'000);
}

// Presses Generate and waits until that run has ended in `phase`.
bool generated(Flow& f, const std::shared_ptr<AiClippingModel>& model,
               AiClippingPhase phase = AiClippingPhase::results) {
  // Remembers where this run's phases begin. It is kept as an index because the vector grows
  // during the wait, which could invalidate an iterator.
  const size_t before = f.phases.size();
  model->generate();
  return runMainLoopUntil(
      [&] {
        // A results phase left from the run before must not count, so a running phase has to
        // appear after the remembered position first. This relies on the changed hook set by
        // Flow::open.
        const auto running = std::find(f.phases.begin() + static_cast<std::ptrdiff_t>(before),
                                       f.phases.end(), AiClippingPhase::running);
        return running != f.phases.end() && model->phase() == phase && f.phases.back() == phase;
      },
      10'000);
}

TEST(AiClippingFlow, TwoSourcesAnswerInOrderWithNumberedProgress) {
  Flow f;
  std::atomic<int> calls = 0;
  f.server.handle(kGenerate, [&](const FakeHttpServer::Request&) {
    // Only the first call answers "one", so the titles show whether the first request belonged to
    // the first source.
    return FakeHttpServer::Response{200, answer(calls++ == 0 ? "one" : "two", 2)};
  });
  auto model = f.open();
  model->setTicked("a1", true);
  model->setTicked("a2", true);
  model->setTicked("a3", true);  // no transcript: left out
  ASSERT_TRUE(generated(f, model));
  ASSERT_EQ(model->results().size(), 2u);
  EXPECT_EQ(model->results()[0].suggestion.title, "one");
  EXPECT_EQ(model->results()[0].asset.id, "a1");
  EXPECT_EQ(model->results()[1].asset.id, "a2");
  EXPECT_EQ(f.server.requests().size(), 2u);
  const auto& t = currentTexts();
  ASSERT_FALSE(f.progressLines.empty());
  // The total is 2 although three sources are ticked, because the one without a transcript is left
  // out before the numbering.
  EXPECT_EQ(f.progressLines.front(),
            t.aiSourceProgress(1, 2, "First") + "\n" + t.aiReadingTranscript());
  EXPECT_EQ(f.progressLines.back(), t.aiSourceProgress(2, 2, "Second") + "\n" + t.aiPartDone(1, 1));

  // A second run adds its cost to the first one's.
  ASSERT_TRUE(generated(f, model));
  // Two runs over two sources make four answers, 4 * 0.00055 = 0.0022.
  EXPECT_NEAR(model->costTotal(), 4 * kCallCost, 1e-12);
  EXPECT_EQ(model->costText(), t.aiSessionCost(formatUsd(4 * kCallCost)));
}

TEST(AiClippingFlow, AnErrorOnTheSecondSourceKeepsEarlierResultsAndTheFirstCost) {
  Flow f;
  f.server.serveStatus(kGenerate, 200, answer("kept", 2));
  auto model = f.open();
  model->setTicked("a1", true);
  ASSERT_TRUE(generated(f, model));
  const double before = model->costTotal();

  // The counter starts anew for the second run: its first source succeeds and its second one is
  // refused with status 400.
  std::atomic<int> calls = 0;
  f.server.handle(kGenerate, [&](const FakeHttpServer::Request&) {
    if (calls++ == 0) return FakeHttpServer::Response{200, answer("lost", 2)};
    return FakeHttpServer::Response{400, R"({"error":{"message":"bad request"}})"};
  });
  model->setTicked("a2", true);
  model->generate();
  // Waits for the error text instead of using generated(), since this run ends in the parameter
  // phase and not with results.
  ASSERT_TRUE(runMainLoopUntil([&] { return model->errorText().has_value(); }, 10'000));
  EXPECT_EQ(model->phase(), AiClippingPhase::params);
  EXPECT_NE(model->errorText()->find("bad request"), std::string::npos) << *model->errorText();
  EXPECT_EQ(calls.load(), 2);  // not retried
  // The result "lost" is dropped with its failed run, and the card from the earlier run stays.
  ASSERT_EQ(model->results().size(), 1u);
  EXPECT_EQ(model->results()[0].suggestion.title, "kept");
  // The answered request was paid for even though its result is dropped, so exactly one call is
  // added.
  EXPECT_NEAR(model->costTotal(), before + kCallCost, 1e-12);
}

TEST(AiClippingFlow, RefusedAccessSendsNothing) {
  for (const std::string refusal :
       {"Fitur AI dimatikan di Settings.", "Isi API key Gemini di Settings."}) {
    Flow f;
    // There is no client to send with, so both generate() and estimate() have to stop at the
    // refusal. The first shows it as the error, the second in the estimate line.
    f.access = AiAccess{.ok = false, .message = refusal, .client = nullptr};
    auto model = f.open();
    model->setTicked("a1", true);
    model->generate();
    ASSERT_TRUE(runMainLoopUntil([&] { return model->errorText().has_value(); }, 5000));
    EXPECT_EQ(model->errorText(), refusal);
    model->estimate();
    ASSERT_TRUE(runMainLoopUntil([&] { return model->estimateText().has_value(); }, 5000));
    EXPECT_EQ(model->estimateText(), refusal);
    EXPECT_EQ(model->phase(), AiClippingPhase::params);
    EXPECT_TRUE(f.server.requests().empty());
  }
}

TEST(AiClippingFlow, EstimateSumsTokensAndCostsOverTheSources) {
  Flow f;
  std::atomic<int> calls = 0;
  f.server.handle(kCount, [&](const FakeHttpServer::Request&) {
    return FakeHttpServer::Response{
        200, calls++ == 0 ? R"({"totalTokens":1001})" : R"({"totalTokens":2})"};
  });
  auto model = f.open();
  model->setTicked("a1", true);
  model->setTicked("a2", true);
  model->estimate();
  model->estimate();  // ignored while the first runs
  // The line shows an interim text while counting, so having a value is not enough to end the
  // wait.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        return model->estimateText() && *model->estimateText() != currentTexts().aiCalculating();
      },
      10'000));
  EXPECT_EQ(calls.load(), 2);
  // 1003 input tokens at 0.3 per million are 0.0003009, and 1800 assumed output tokens at 2.5 per
  // million are 0.0045, together 0.0048009.
  const double cost = (1001 + 2) / 1e6 * 0.3 + 2 * 3 * 300 / 1e6 * 2.5;
  EXPECT_EQ(model->estimateText(), currentTexts().aiInputTokensEstimate(1003, formatUsd(cost)));
  // An estimate is not spending, so the session's total stays at 0.
  EXPECT_EQ(model->costTotal(), 0);
}

TEST(AiClippingFlow, ALateCancellationOfAnOlderRunLeavesTheNewRunAlone) {
  Flow f;
  std::atomic<bool> release = false;
  std::atomic<int> calls = 0;
  f.server.handle(kGenerate, [&](const FakeHttpServer::Request&) {
    if (calls++ == 0) {
      // The first run's request hangs until the test lets it go.
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return FakeHttpServer::Response{500, R"({"error":{"message":"late"}})"};
    }
    return FakeHttpServer::Response{200, answer("second", 2)};
  });
  const ReleaseAtEnd guard{release};
  auto model = f.open();
  model->setTicked("a1", true);
  model->generate();
  // Cancelling before the request has arrived would let the second run take the held answer, so
  // the test waits for the first call.
  ASSERT_TRUE(runMainLoopUntil([&] { return calls.load() == 1; }, 10'000));
  model->cancel();
  EXPECT_EQ(model->phase(), AiClippingPhase::params);
  ASSERT_TRUE(generated(f, model));
  // The old run now ends with status 500. The wait below has a condition that is never true, so it
  // pumps the loop for its full time and gives that late ending a chance to do harm.
  release = true;
  // Whatever the first run ends with, it arrives after the second's results.
  runMainLoopUntil([] { return false; }, 300);
  EXPECT_EQ(model->phase(), AiClippingPhase::results);
  EXPECT_EQ(model->errorText(), std::nullopt);
  ASSERT_EQ(model->results().size(), 1u);
  EXPECT_EQ(model->results()[0].suggestion.title, "second");
}

TEST(AiClippingFlow, CancelAloneShowsTheCancellationAsTheError) {
  Flow f;
  std::atomic<bool> release = false;
  f.server.handle(kGenerate, [&](const FakeHttpServer::Request&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return FakeHttpServer::Response{200, answer("late", 2)};
  });
  const ReleaseAtEnd guard{release};
  auto model = f.open();
  model->setTicked("a1", true);
  model->generate();
  // The request has to be on its way first, so that the cancellation meets a run in progress.
  ASSERT_TRUE(runMainLoopUntil([&] { return !f.server.requests().empty(); }, 10'000));
  model->cancel();
  EXPECT_EQ(model->phase(), AiClippingPhase::params);
  // The server is still holding its answer here, so the error has to come from the cancellation
  // itself and not from a reply.
  ASSERT_TRUE(runMainLoopUntil([&] { return model->errorText().has_value(); }, 10'000));
  release = true;
  EXPECT_EQ(model->phase(), AiClippingPhase::params);
  EXPECT_TRUE(model->results().empty());
}

TEST(AiClippingCards, SaveOpenDismissAndUse) {
  Flow f;
  // Set before open(), which hands the assets to the model. The source without a proxy path falls
  // back to its local file.
  f.assets[1].proxyPath = "/p/proxy.mp4";
  std::atomic<int> calls = 0;
  f.server.handle(kGenerate, [&](const FakeHttpServer::Request&) {
    return FakeHttpServer::Response{200, answer("r" + std::to_string(calls++), 2)};
  });
  auto model = f.open();
  model->setTicked("a1", true);
  model->setTicked("a2", true);
  ASSERT_TRUE(generated(f, model));
  ASSERT_EQ(model->results().size(), 2u);
  // Cards are addressed by key, because saving or dismissing one shifts the positions of the
  // others.
  const int first = model->results()[0].key;
  const int second = model->results()[1].key;
  const std::string secondTitle = model->results()[1].suggestion.title;

  // Preview: hook first, the local file without a proxy, else the proxy.
  const auto plan = model->preview(first);
  ASSERT_TRUE(plan.has_value());
  EXPECT_TRUE(model->playerShown());
  EXPECT_EQ(plan->path, f.assets[0].localPath);
  // One range for the hook and one for the single clip in the answer.
  ASSERT_EQ(plan->ranges.size(), 2u);
  EXPECT_EQ(plan->ranges[0], model->results()[0].suggestion.hook);
  EXPECT_EQ(model->preview(second)->path, "/p/proxy.mp4");

  // A double click on Save makes one reel; a card dismissed meanwhile does
  // not make the save remove another one.
  model->save(second);
  EXPECT_TRUE(model->cardBusy(second));
  // The card is still busy with the first save, so this call has to be ignored; creates below
  // would otherwise be 2.
  model->save(second);
  model->dismiss(first);
  ASSERT_TRUE(runMainLoopUntil([&] { return !model->cardBusy(second); }, 5000));
  EXPECT_EQ(f.creates.load(), 1);
  EXPECT_EQ(f.reelCount(), 1);
  EXPECT_TRUE(model->results().empty());
  EXPECT_EQ(f.messages, std::vector<std::string>{currentTexts().reelCreatedNamed(secondTitle)});

  // Saving both cards of a run makes two reels.
  ASSERT_TRUE(generated(f, model));
  // A card leaves the list only once its save has finished, so position 1 still names the other
  // card on the next line.
  model->save(model->results()[0].key);
  model->save(model->results()[1].key);
  ASSERT_TRUE(runMainLoopUntil([&] { return model->results().empty(); }, 5000));
  EXPECT_EQ(f.reelCount(), 3);
  EXPECT_EQ(f.creates.load(), 3);

  // Open creates, closes and goes to the new reel.
  ASSERT_TRUE(generated(f, model));
  // One reel from the double click, two from the run before and this one make the four counted
  // below.
  model->open(model->results()[0].key);
  ASSERT_TRUE(runMainLoopUntil([&] { return !f.opened.empty(); }, 5000));
  EXPECT_EQ(f.closes, 1);
  EXPECT_FALSE(model->shown());
  EXPECT_EQ(f.reelCount(), 4);
}

TEST(AiClippingCards, UseHandsTheSuggestionBackAndCloses) {
  for (const bool replace : {true, false}) {
    Flow f;
    f.server.serveStatus(kGenerate, 200, answer("u", 2));
    auto model = f.open(AiClippingMode::clippingScreen);
    std::optional<std::pair<std::string, bool>> used;
    // Replaces the hooks set by open(), including the one that records phases. generated() would
    // therefore never see the run, and settles() is enough for a first run.
    model->setHooks({.changed = {},
                     .close = [&] { ++f.closes; },
                     .openReel = {},
                     .message = {},
                     .use = [&](const MediaAsset& asset, const ReelSuggestion&,
                                bool r) { used.emplace(asset.id, r); }});
    model->setTicked("a2", true);
    model->generate();
    ASSERT_TRUE(settles(model, AiClippingPhase::results));
    model->use(model->results()[0].key, replace);
    EXPECT_EQ(used, std::make_pair(std::string("a2"), replace));
    EXPECT_EQ(f.closes, 1);
    // Handing a suggestion back leaves the reel to the receiver, so nothing may be stored here.
    EXPECT_EQ(f.reelCount(), 0);
  }
}

TEST(AiRecords, SuggestionBecomesAReelWithItsHookTitle) {
  Flow f;
  MediaAsset proxied = f.assets[0];
  proxied.proxyPath = "/p/proxy.mp4";
  // With a hook text the reel gets a title overlay, and with an empty one it gets none. The hook
  // segment's label equals the text in both cases.
  for (const std::string hookText : {"Lihat ini", ""}) {
    const auto s =
        aiSuggestion("Judul", {5'000, 9'000}, {{20'000, 30'000}, {60'000, 75'000}}, hookText);
    const std::string id = createReelFromSuggestion(*f.reels, "p1", proxied, s);
    const auto reel = loadReel(*f.reels, id).get();
    ASSERT_TRUE(reel.has_value());
    EXPECT_EQ(reel->title, "Judul");
    const auto& segments = reel->segments;
    // One hook and two clips make three segments, with the hook in front.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].type, SegmentType::hook);
    EXPECT_EQ(segments[0].label, hookText);
    EXPECT_EQ((std::pair{segments[1].startMs, segments[2].endMs}), (std::pair{20'000L, 75'000L}));
    EXPECT_NE(segments[1].id, segments[2].id);
    for (const auto& segment : segments) {
      EXPECT_EQ(segment.assetId, "a1");
      EXPECT_FALSE(segment.manualCrop);
      EXPECT_EQ((std::pair{segment.cropX, segment.cropY}), (std::pair{0.5, 0.5}));
    }
    const auto composition = decodeReelComposition(f.reels->loadComposition(id).get());
    if (hookText.empty()) {
      EXPECT_TRUE(composition.texts.empty());
      continue;
    }
    ASSERT_EQ(composition.texts.size(), 1u);
    // The overlay lasts as long as the hook: 9000 - 5000 = 4000 ms.
    TextOverlay expected = hookTextOverlay("Lihat ini", 4'000);
    // Both ids are taken from the stored overlay, so the comparison below covers the remaining
    // fields.
    expected.id = composition.texts[0].id;
    expected.trackId = composition.texts[0].trackId;
    EXPECT_EQ(composition.texts[0], expected);
    EXPECT_EQ(expected.style.font, "Arial Black");
    EXPECT_TRUE(expected.style.upperCase);
  }
  // Fresh ids on every call.
  const auto s = aiSuggestion("x", {0, 1000}, {{2000, 3000}});
  EXPECT_NE(s.toSegments("a")[0].id, s.toSegments("a")[0].id);

  // Transcripts load in the given order; a source without one is skipped.
  const auto pairs =
      selectedSourceTranscripts(*f.transcripts, {f.assets[1], f.assets[2], f.assets[0]});
  // Asked for as a2, a3, a1: the middle source has no transcript, and the other two keep their
  // order.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first.id, "a2");
  EXPECT_EQ(pairs[1].first.id, "a1");
}

}  // namespace
}  // namespace tandrel
