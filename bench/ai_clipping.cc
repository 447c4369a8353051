// The AI clipping page on the current X display (make bench runs it under
// Xvfb), against a fake Gemini server on 127.0.0.1:
// - AnswerToCards: from the server's answer for the last of three sources
//   (ten reels each) to the first frame painted with the results view and
//   its 30 suggestion cards. Each iteration is a "Generate again", so the
//   previous run's cards go as the new ones come.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "clipper/ui/ai_clipping_page.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/shell_providers.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "transcribe/transcript.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

constexpr const char* kBenchClipGenerate = "/v1beta/models/gemini-2.5-flash:generateContent";
constexpr int kBenchClipSources = 3;
constexpr int kBenchClipReels = 10;
constexpr int64_t kBenchClipLengthMs = 600'000;

// Ten reels 50 s apart, each a 2 s hook and a 10 s clip on word edges.
std::string benchClipAnswer() {
  nlohmann::json reels = nlohmann::json::array();
  // Reel i starts at 10 + 50·i seconds. The first has its hook at 10–12 s and its clip at 20–30 s;
  // the last starts at 460 s and its clip ends at 480 s, inside the 600 s source. Scores rise from
  // 40 to 85.
  for (int i = 0; i < kBenchClipReels; ++i) {
    const double at = 10.0 + 50.0 * i;
    reels.push_back({{"title", "Reel " + std::to_string(i + 1)},
                     {"hook", {{"start", at}, {"end", at + 2}}},
                     {"clips", nlohmann::json::array({{{"start", at + 10}, {"end", at + 20}}})},
                     {"reason", "A clear point with a strong opening line."},
                     {"hook_text", "Lihat ini dulu"},
                     {"viral_score", 40 + 5 * i}});
  }
  // The reels are dumped to a string and placed in the reply's text part, so the body is JSON that
  // holds JSON as text and has to be parsed twice.
  const nlohmann::json text = {{"reels", reels}};
  const nlohmann::json reply = {
      {"candidates",
       nlohmann::json::array(
           {{{"content", {{"parts", nlohmann::json::array({{{"text", text.dump()}}})}}}}})},
      {"usageMetadata", {{"promptTokenCount", 1000}, {"candidatesTokenCount", 100}}}};
  return reply.dump();
}

// A word every second over the whole source.
std::string benchClipTranscript() {
  std::vector<TranscriptWord> words;
  // Makes 600 words that touch each other, the last one ending exactly at 600,000 ms. Because they
  // start on whole seconds, the whole-second times in benchClipAnswer fall on word edges.
  for (int64_t at = 0; at < kBenchClipLengthMs; at += 1'000) {
    words.push_back({at, at + 1'000, "kata", std::nullopt});
  }
  TranscriptSegment segment;
  segment.start = 0;
  segment.end = kBenchClipLengthMs;
  segment.words = std::move(words);
  Transcript transcript;
  transcript.segments = std::vector<TranscriptSegment>{segment};
  return transcript.toJsonText();
}

// Project p1 with three transcribed sources in a fresh database, the access
// check allowing a client of the fake server, and a window to open from.
struct ClipBenchFixture {
  ClipBenchFixture() {
    // A writable array and not a pointer to a literal, since mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/bench-ai-clipping-XXXXXX";
    dir = mkdtemp(pattern);
    auto db = AppDatabase::open(dir / "t.sqlite");
    db->run([&](DbSession& s) {
      Project project;
      project.id = "p1";
      project.name = "P";
      project.rootPath = dir.string();
      project.storageTarget = "local";
      project.createdAt = DateTime::now();
      project.updatedAt = DateTime::now();
      s.insert(project);
      const std::string transcript = benchClipTranscript();
      // The ids a1 to a3 are the ones BM_AnswerToCards ticks later, so both loops must keep the
      // same numbering.
      for (int i = 1; i <= kBenchClipSources; ++i) {
        MediaAsset asset;
        asset.id = "a" + std::to_string(i);
        asset.projectId = "p1";
        asset.sourceType = "local";
        asset.title = "Source " + std::to_string(i);
        // Only the path is stored; the fixture writes no media file there.
        asset.localPath = (dir / (asset.id + ".mp4")).string();
        asset.durationMs = kBenchClipLengthMs;
        asset.createdAt = DateTime::now();
        s.insert(asset);
        TranscriptRow row;
        row.assetId = asset.id;
        row.source = "whisper";
        row.data = transcript;
        row.updatedAt = DateTime::now();
        s.insert(row);
      }
    });
    server.handle(kBenchClipGenerate, [this](const testing::FakeHttpServer::Request&) {
      // The counter is raised before the test, so the third, sixth and ninth requests match: the
      // last answer of each three-source run. The time is taken just before the response is
      // returned, which makes it the start of the measured span.
      if (++requests % kBenchClipSources == 0) {
        lastAnswerNs = Clock::now().time_since_epoch().count();
      }
      return testing::FakeHttpServer::Response{200, answer};
    });
    auto client = std::make_shared<const GeminiClient>(
        "k", AiModels{}, nullptr, GeminiClientOptions{.baseUrl = server.url()});
    container = std::make_unique<Container>(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db),
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        initialSettingsProvider.overrideWithValue(std::map<std::string, std::string>{}),
        aiAccessProvider.overrideWithValue(aiAccessFor(true, client)),
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
    anchor = Gtk::make_managed<Gtk::Label>("anchor");
    window->add(*anchor);
    window->show_all();
  }
  // The queue is disposed while the container can still hand it out, then the window goes and its
  // pending events run. The folder is removed last, after the container that was given the
  // database.
  ~ClipBenchFixture() {
    container->read(jobQueueProvider)->dispose();
    window.reset();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    container.reset();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  testing::FakeHttpServer server;
  std::string answer = benchClipAnswer();
  // The server's handler writes this counter and the time below while the benchmark's main loop
  // reads them, hence the atomics.
  std::atomic<int> requests = 0;
  // A steady_clock tick count, which the benchmark subtracts from another reading of the same
  // clock and treats as nanoseconds.
  std::atomic<int64_t> lastAnswerNs = 0;
  std::unique_ptr<Container> container;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Label* anchor = nullptr;
};

// Runs main-loop turns until done() holds, testing it before each turn. With nothing pending it
// sleeps 200 µs instead of blocking, so it still notices changes that raise no event and can still
// time out. After 30 seconds it throws; what() is called only then, so its text describes the
// state at the timeout.
void benchClipRunUntil(const std::function<bool()>& done,
                       const std::function<std::string()>& what) {
  const auto limit = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > limit) throw std::runtime_error("timed out waiting for " + what());
    if (!Gtk::Main::events_pending()) {
      g_usleep(200);
      continue;
    }
    Gtk::Main::iteration(false);
  }
}

void BM_AnswerToCards(benchmark::State& state) {
  setCurrentTexts(AppLocalizations::forLocale("en"));
  ClipBenchFixture fixture;
  benchClipRunUntil([&] { return fixture.anchor->get_mapped(); },
                    [] { return std::string("the window"); });
  AiClippingPage* page =
      openAiClipping(*fixture.anchor, *fixture.container, "p1", std::nullopt, nullptr, {});
  // The page must have loaded its three sources before they can be ticked by id below.
  benchClipRunUntil([&] { return page->get_mapped() && page->model().sources().size() == 3u; },
                    [] { return std::string("the page's sources"); });
  for (int i = 1; i <= kBenchClipSources; ++i)
    page->model().setTicked("a" + std::to_string(i), true);
  page->model().setCount(kBenchClipReels);
  int paints = 0;
  bench::countPaints(*page, &paints);
  for (auto _ : state) {
    // Fixed before the click: 3 for the first iteration, 6 for the second. The phase may still be
    // results from the previous run, so the request count is what shows that this run's answers
    // were given.
    const int answered = fixture.requests + kBenchClipSources;
    // The button is fetched anew on each test and may be null, so a pointer kept from an earlier
    // iteration must not be used.
    benchClipRunUntil(
        [&] { return page->generateButton() && page->generateButton()->get_sensitive(); },
        [] { return std::string("Generate"); });
    page->generateButton()->clicked();
    benchClipRunUntil(
        [&] {
          // A run that ends back at the parameters with an error text is reported at once with
          // that text, instead of waiting out the 30 seconds.
          if (page->model().phase() == AiClippingPhase::params && page->model().errorText()) {
            throw std::runtime_error("the run failed: " + *page->model().errorText());
          }
          return fixture.requests >= answered && page->model().phase() == AiClippingPhase::results;
        },
        [&] {
          return "the results; phase " + std::to_string(static_cast<int>(page->model().phase())) +
                 ", requests " + std::to_string(fixture.requests.load()) + ", progress " +
                 page->model().progressText().value_or("-");
        });
    // Counted from the moment the results phase is seen, so a frame painted earlier, still with
    // the old view, cannot end the measurement.
    const int before = paints;
    benchClipRunUntil([&] { return paints > before; }, [] { return std::string("a frame"); });
    // Read before the cards are checked, to keep the check out of the result.
    const auto drawn = Clock::now().time_since_epoch().count();
    if (page->cards().size() != static_cast<size_t>(kBenchClipSources * kBenchClipReels)) {
      // SkipWithError only marks the run as failed and does not leave the loop, so the break is
      // needed. The page is still closed afterwards.
      state.SkipWithError("the results view does not hold 30 cards");
      break;
    }
    state.SetIterationTime(static_cast<double>(drawn - fixture.lastAnswerNs) / 1e9);
  }
  page->model().close();
  benchClipRunUntil([&] { return !page->get_visible(); },
                    [] { return std::string("the page to close"); });
}

}  // namespace

// All ten iterations share one fixture and one page, so request numbers and cards carry over from
// one to the next.
TANDREL_WIDGET_BENCHMARK(BM_AnswerToCards, benchmark::kMillisecond)
    ->Iterations(10)
    ->UseManualTime();

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
