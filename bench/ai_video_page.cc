// The b-roll page and the speech dialog on the current X display (make bench
// runs it under Xvfb), against a fake Gemini server on 127.0.0.1:
// - ConfirmToJobRow: the main loop's busy time from the confirmation's click
//   to the queued job's row drawn in the page's job strip, while another
//   job's body is downloading (its download stalls on the server);
// - SpeechStall: one synthesis of the speech dialog against the server, from
//   generate to closed; stall_ms is the longest single main-loop dispatch.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/broll_video_job.h"
#include "ai/gemini_client.h"
#include "ai/ui/ai_video_page.h"
#include "ai/ui/speech_dialog.h"
#include "app/ui/job_row.h"
#include "app/ui/job_views.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/multi_line_field.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "support/fake_http_server.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

constexpr const char* kBenchVeoStart =
    "/v1beta/models/veo-3.0-fast-generate-001:predictLongRunning";
constexpr const char* kBenchVeoPoll = "/v1beta/operations/bench";
constexpr const char* kBenchVeoFile = "/v1beta/files/bench:download";
constexpr const char* kBenchSpeech = "/v1beta/models/gemini-2.5-flash-preview-tts:generateContent";

// What the main loop spent while waiting for something: its longest single
// dispatch and the sum of all, in milliseconds.
struct BenchLoopTime {
  double longestMs = 0;
  double busyMs = 0;
};

// Runs main-loop turns until done() holds.
BenchLoopTime benchRunUntil(const std::function<bool()>& done) {
  BenchLoopTime spent;
  while (!done()) {
    if (!Gtk::Main::events_pending()) {
      g_usleep(200);
      continue;
    }
    const auto start = Clock::now();
    Gtk::Main::iteration(false);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    spent.longestMs = std::max(spent.longestMs, ms);
    spent.busyMs += ms;
  }
  return spent;
}

// A project in a fresh database, a fake Gemini server whose video download
// never ends, and the access check allowing a client of it.
struct VideoBenchFixture {
  VideoBenchFixture() {
    char pattern[] = "/tmp/bench-ai-video-XXXXXX";
    dir = mkdtemp(pattern);
    auto db = AppDatabase::open(dir / "t.sqlite");
    project.id = "p1";
    project.name = "P";
    project.rootPath = dir.string();
    project.storageTarget = "local";
    db->run([&](DbSession& s) { s.insert(project); });
    server.serveStatus(kBenchVeoStart, 200, R"({"name":"operations/bench"})");
    server.serveStatus(
        kBenchVeoPoll, 200,
        R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":[{"video":{"uri":")" +
            server.url(kBenchVeoFile) + R"("}}]}}})");
    server.serveFile(kBenchVeoFile, std::string(std::size_t{1} << 20, 'v'),
                     {.stallAfter = std::size_t{64} << 10});
    server.serveStatus(
        kBenchSpeech, 200,
        R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16;rate=24000","data":"AAAAAAAAAAA="}}]}}]})");
    client = std::make_shared<const GeminiClient>("k", AiModels{}, nullptr,
                                                  GeminiClientOptions{.baseUrl = server.url()});
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    locator.executablePath = "/nonexistent/tandrel";
    MediaAnalysisContext context;
    context.projects = std::make_shared<ProjectRepository>(db);
    context.transcripts = std::make_shared<TranscriptRepository>(db);
    context.ffmpeg = std::make_shared<FfmpegService>(locator);
    context.encoders = {VideoEncoder::x264};
    context.autoProxy = false;
    // The downloads here never end, so no analysis reaches this importer's
    // queue; the page and the strip use the application's queue provider,
    // whose watchers hear of its changes.
    importer = std::make_shared<MediaImportService>(std::move(context),
                                                    YtDlpDownloader(locator, ProcessRunner()),
                                                    std::make_shared<JobQueue>());
    container = std::make_unique<Container>(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db),
        mediaImportServiceProvider.overrideWithValue(importer),
        aiAccessProvider.overrideWithValue(aiAccessFor(true, client)),
    });
    queue = container->read(jobQueueProvider);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
  }
  ~VideoBenchFixture() {
    queue->dispose();
    server.releaseStalls();
    window.reset();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    container.reset();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  Project project;
  testing::FakeHttpServer server;
  std::shared_ptr<const GeminiClient> client;
  std::shared_ptr<JobQueue> queue;
  std::shared_ptr<MediaImportService> importer;
  std::unique_ptr<Container> container;
  std::unique_ptr<Gtk::Window> window;
};

bool stripShows(Gtk::Box& strip, const std::set<std::string>& known) {
  for (auto* child : strip.get_children()) {
    auto* row = dynamic_cast<JobRow*>(child);
    if (row != nullptr && !known.contains(row->jobId())) return true;
  }
  return false;
}

void BM_ConfirmToJobRow(benchmark::State& state) {
  VideoBenchFixture fixture;
  Gtk::Box* strip = nullptr;
  auto* page = Gtk::make_managed<VideoGenerationPage>(
      *fixture.container, fixture.project, [&](const std::string& owner) -> Gtk::Widget* {
        strip = Gtk::make_managed<JobStrip>(*fixture.container, owner,
                                            std::set<JobKind>{JobKind::download});
        return strip;
      });
  fixture.window->add(*page);
  fixture.window->show_all();
  int paints = 0;
  benchRunUntil([&] { return page->get_realized(); });
  bench::countPaints(*page, &paints);
  // A job of the project downloading in the background.
  BrollVideoRequest background{.client = fixture.client,
                               .project = fixture.project,
                               .prompt = "background",
                               .aspectRatio = "9:16",
                               .seconds = 8};
  const std::string downloading = enqueueBrollVideo(*fixture.container, background).id;
  benchRunUntil([&] {
    for (const Job& job : fixture.queue->jobsOf("p1")) {
      if (job.id == downloading && job.statusText == "Mengunduh hasil\u2026") return true;
    }
    return false;
  });
  int n = 0;
  for (auto _ : state) {
    page->promptField().setText("bench " + std::to_string(++n));
    std::set<std::string> known;
    for (const Job& job : fixture.queue->jobsOf("p1")) known.insert(job.id);
    page->generate();
    benchRunUntil([&] { return page->confirmation() != nullptr; });
    benchRunUntil([&] { return page->confirmation()->get_mapped(); });
    const int before = paints;
    const auto start = Clock::now();
    page->confirmation()->popWithTrue();
    const double clickMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto spent = benchRunUntil([&] { return stripShows(*strip, known) && paints > before; });
    state.SetIterationTime((clickMs + spent.busyMs) / 1000);
    // The new job leaves the strip again (its body ends on its own).
    for (const Job& job : fixture.queue->jobsOf("p1")) {
      if (!known.contains(job.id)) fixture.queue->cancel(job.id);
    }
  }
}

void BM_SpeechStall(benchmark::State& state) {
  VideoBenchFixture fixture;
  auto* anchor = Gtk::make_managed<Gtk::Label>("anchor");
  fixture.window->add(*anchor);
  fixture.window->show_all();
  benchRunUntil([&] { return anchor->get_mapped(); });
  double stall = 0;
  int n = 0;
  for (auto _ : state) {
    bool closed = false;
    auto* dialog = showSpeechDialog(
        *anchor, *fixture.container,
        [](const std::shared_ptr<const GeminiClient>& client, const std::string& style,
           const std::string& text, const std::string& voice) {
          auto audio = client->synthesizeSpeech(text, style, voice);
          AudioLibraryRow row;
          row.id = "take";
          row.durationMs = static_cast<int64_t>(audio.bytes.size() / 48);
          return row;
        },
        [&](std::optional<SpeechDialogResult>) { closed = true; });
    benchRunUntil([&] { return dialog->get_mapped(); });
    dialog->textField().setText("Halo semua " + std::to_string(++n));
    const auto start = Clock::now();
    dialog->generate();
    const double generateMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto spent = benchRunUntil([&] { return closed; });
    stall = std::max({stall, generateMs, spent.longestMs});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["stall_ms"] = stall;
}

}  // namespace

TANDREL_WIDGET_BENCHMARK(BM_ConfirmToJobRow, benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();
TANDREL_WIDGET_BENCHMARK(BM_SpeechStall, benchmark::kMillisecond)->Iterations(20)->UseManualTime();

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
