/*
 * Checks AI b-roll video generation from the prompt field down to the files and rows it leaves. A
 * confirmed click, or a direct call to enqueueBrollVideo, puts a job on the real queue; the job
 * talks to a fake Veo over HTTP, stores the downloaded clip in the project and adds it as a
 * source. The fixture holds what both sides share: the database, the queue, the server's counters
 * and a clock that stands in for real waiting. Tests set access_ and the Veo script first, then
 * mount the page or queue jobs, and wait for the queue to fall idle before reading results.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/broll_video_job.h"
#include "ai/gemini_client.h"
#include "ai/ui/ai_video_page.h"
#include "answer_gate.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/delete_retry.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;
using Request = testing::FakeHttpServer::Request;
using Response = testing::FakeHttpServer::Response;

constexpr const char* kVeoStartPath = "/v1beta/models/veo-3.0-fast-generate-001:predictLongRunning";
constexpr const char* kVeoFilePath = "/v1beta/files/broll:download";
// Operations op1 to op4 get a poll handler. A test that starts a fifth would be given a name that
// scriptVeo() has not set up, so raise this first.
constexpr int kVeoOperations = 4;

// How the fake Veo answers: each started operation is unfinished for a
// number of polls, then done; a set gate holds its step until opened.
struct VeoScript {
  // With 2, polls 1 and 2 answer "not done" and poll 3 answers with the video; with 0 the first
  // poll already does.
  int unfinishedPolls = 2;
  // The gates are borrowed and null means no hold. The handlers keep these raw pointers, so a gate
  // must outlive the last request that can reach it.
  testing::AnswerGate* start = nullptr;
  testing::AnswerGate* lastPoll = nullptr;
  testing::AnswerGate* download = nullptr;
};

// A project p1 (and p2) in a real database, the real job queue and import
// service (real ffmpeg), and a fake Veo behind the access check whose
// client waits no real time: its clock moves by what it sleeps.
class BrollVideoTest : public ::testing::Test {
 protected:
  BrollVideoTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    // The window is an optional so that it can be built here, after GTK is set up; a plain member
    // would be constructed before this body runs.
    window_.emplace(900, 700);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    for (const char* id : {"p1", "p2"}) {
      Project project = testing::sampleProject(id);
      project.rootPath = (dir_ / id).string();
      fs::create_directories(project.rootPath);
      db_->run([&](DbSession& s) { s.insert(project); });
      projects_.push_back(project);
    }
    const fs::path clip = dir_ / "veo.mp4";
    // A real one-second clip, because the import runs ffmpeg on it and a test later expects a
    // duration near 1000 ms.
    testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=1", "-pix_fmt", "yuv420p",
                        "-c:v", "libx264"},
                       clip);
    clipBytes_ = testing::readFile(clip);
    // Sleeping adds to clockMs_ and now() reads it back, so poll waits take no real time while
    // elapsed seconds still add up. Both lambdas capture the fixture, so the client must not be
    // used after it is gone.
    client_ = std::make_shared<const GeminiClient>(
        "k", AiModels{}, nullptr,
        GeminiClientOptions{
            .baseUrl = server_.url(),
            .sleep = [this](std::chrono::milliseconds wait) { clockMs_ += wait.count(); },
            .now =
                [this] {
                  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockMs_));
                }});
    access_ = aiAccessFor(true, client_);
    scriptVeo({});
  }

  ~BrollVideoTest() override {
    // The page goes first, while the container and queue it works with still exist. The queue is
    // disposed here because it is declared before the server and counters, which would otherwise
    // be destroyed ahead of it while jobs may still use them.
    unmount();
    queue_->dispose();
  }

  // The constructor installs the default script; a test that needs gates calls this again before
  // it queues a job. The script is captured by value, so a temporary is fine. Counters are not
  // reset.
  void scriptVeo(VeoScript script) {
    server_.handle(kVeoStartPath, [this, script](const Request&) {
      // Waiting here blocks the server's answer and not the test, which goes on running the main
      // loop; that is why the counters are atomic.
      if (script.start != nullptr) script.start->wait();
      const int n = ++started_;
      return Response{200, Json{{"name", "operations/op" + std::to_string(n)}}.dump()};
    });
    for (int n = 1; n <= kVeoOperations; ++n) {
      server_.handle(
          "/v1beta/operations/op" + std::to_string(n), [this, script, n](const Request&) {
            // Operations are numbered from 1, so slot 0 of polls_ stays unused.
            if (++polls_[static_cast<std::size_t>(n)] <= script.unfinishedPolls) {
              return Response{200, R"({"done":false})"};
            }
            // Unfinished polls pass freely and the finishing one is held, so the job stays at its
            // last progress text until the gate opens.
            if (script.lastPoll != nullptr) script.lastPoll->wait();
            // The extra brace level makes generatedSamples an array of one object. Its uri points
            // back at this server, which leads the client to the download handler below.
            const Json done = {
                {"done", true},
                {"response",
                 {{"generateVideoResponse",
                   {{"generatedSamples", {{{"video", {{"uri", server_.url(kVeoFilePath)}}}}}}}}}}};
            return Response{200, done.dump()};
          });
    }
    server_.handle(kVeoFilePath, [this, script](const Request&) {
      if (script.download != nullptr) script.download->wait();
      return Response{200, clipBytes_, {{"Content-Type", "video/mp4"}}};
    });
  }

  // Built on first use and then kept, so a test can still choose access_ beforehand. To change it
  // later, unmount the page and reset container_.
  Container& container() {
    if (!container_) {
      ToolLocator locator;
      locator.environment = {{"PATH", "/usr/bin:/bin"}};
      locator.executablePath = "/nonexistent/tandrel";
      MediaAnalysisContext context;
      context.projects = repository_;
      context.transcripts = std::make_shared<TranscriptRepository>(db_);
      context.ffmpeg = std::make_shared<FfmpegService>(locator);
      context.encoders = {VideoEncoder::x264};
      context.autoProxy = false;
      // The importer shares the queue the container hands out, so allJobsEnded() covers its jobs
      // as well.
      importer_ = std::make_shared<MediaImportService>(
          std::move(context), YtDlpDownloader(locator, ProcessRunner()), queue_);
      container_.emplace(std::vector<ProviderOverride>{
          databaseProvider.overrideWithValue(db_),
          projectRepositoryProvider.overrideWithValue(repository_),
          jobQueueProvider.overrideWithValue(queue_),
          mediaImportServiceProvider.overrideWithValue(importer_),
          aiAccessProvider.overrideWithValue(access_),
      });
    }
    return *container_;
  }

  // Shows a fresh page for p1 inside a message bar host. The returned reference is good until the
  // next mountPage() or unmount(), which destroys the widget.
  VideoGenerationPage& mountPage() {
    unmount();
    auto* page = Gtk::make_managed<VideoGenerationPage>(container(), projects_[0], nullptr);
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*page);
    window_->show(*host_);
    EXPECT_TRUE(testing::waitUntilPlaced(*page));
    return *page;
  }

  void unmount() {
    if (auto* shown = window_->window().get_child()) gtk_widget_destroy(shown->gobj());
    // The host was destroyed with the window's child, so the pointer is cleared. Settling then
    // lets pending main loop work finish.
    host_ = nullptr;
    testing::settle();
  }

  // Needs a mounted page, as host_ is null otherwise.
  std::optional<BarMessage> message() const { return host_->shownMessage(); }

  // Clicks generate and waits for the confirmation.
  ConfirmDialog& askToGenerate(VideoGenerationPage& page) {
    page.generateButton().clicked();
    EXPECT_TRUE(waitUntil([&] { return page.confirmation() != nullptr; }));
    return *page.confirmation();
  }

  // The project's download jobs, newest first.
  std::vector<Job> jobs() const {
    std::vector<Job> found;
    for (Job& job : queue_->jobsOf("p1")) {
      if (job.kind == JobKind::download) found.push_back(std::move(job));
    }
    return found;
  }
  // Looks at every project and job kind. An empty queue counts as ended, so wait on this only
  // after the job has been queued.
  bool allJobsEnded() const {
    for (const Job& job : queue_->snapshots()) {
      if (isJobActive(job)) return false;
    }
    return true;
  }
  std::vector<GenerationRow> generations() {
    return db_->run([](DbSession& s) { return s.selectRows<GenerationRow>(); });
  }
  std::vector<MediaAsset> sources(const std::string& projectId = "p1") {
    return repository_->listAssets(projectId).get();
  }
  // Each request found here is one generation asked of Veo, which is how tests tell a new video
  // from a reused one.
  std::vector<Request> startRequests() const {
    std::vector<Request> found;
    for (auto& request : server_.requests()) {
      if (request.path == kVeoStartPath) found.push_back(request);
    }
    return found;
  }

  // The project is an index into projects_: 0 is p1 and 1 is p2.
  BrollVideoRequest request(const std::string& prompt, int seconds = 8, int project = 0) {
    return {.client = client_,
            .project = projects_[static_cast<std::size_t>(project)],
            .prompt = prompt,
            .aspectRatio = "9:16",
            .seconds = seconds};
  }
  // Queues a job straight away and waits until it has ended.
  Job runJob(const BrollVideoRequest& job) {
    auto queued = enqueueBrollVideo(container(), job);
    EXPECT_TRUE(waitUntil([&] { return allJobsEnded(); }));
    // The job is looked up again by id to get its final status and error.
    for (const Job& one : queue_->snapshots()) {
      if (one.id == queued.id) return one;
    }
    throw std::runtime_error("no job " + queued.id);
  }

  // Declared first, so the directory exists before the database opens in it and is removed after
  // the database member is gone.
  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_ = AppDatabase::open(dir_ / "t.sqlite");
  std::shared_ptr<ProjectRepository> repository_ = std::make_shared<ProjectRepository>(db_);
  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  std::shared_ptr<MediaImportService> importer_;
  std::vector<Project> projects_;
  std::string clipBytes_;
  std::atomic<int64_t> clockMs_{0};
  std::atomic<int> started_{0};
  std::array<std::atomic<int>, kVeoOperations + 1> polls_{};
  testing::FakeHttpServer server_;
  std::shared_ptr<const GeminiClient> client_;
  AiAccess access_;
  std::optional<Container> container_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
};

TEST_F(BrollVideoTest, TheSliderGivesWholeSecondsWithTheirCostAndGenerateNeedsAPrompt) {
  auto& page = mountPage();
  EXPECT_EQ(page.state().seconds, 8);
  EXPECT_EQ(page.costLabel().get_text(), "\u2248 $1.20");
  EXPECT_EQ(page.secondsLabel().get_text(), "Duration 8 s");
  struct Case {
    double slider;
    int seconds;
    const char* cost;
  };
  // The cost is $0.15 a second, so 5 s gives $0.75. Values outside 4 to 8 are clamped (3 becomes
  // 4, 9 becomes 8) and fractions are rounded (5.4 to 5, 6.6 to 7).
  for (const Case& c :
       {Case{4, 4, "\u2248 $0.60"}, Case{5, 5, "\u2248 $0.75"}, Case{6, 6, "\u2248 $0.90"},
        Case{7, 7, "\u2248 $1.05"}, Case{8, 8, "\u2248 $1.20"}, Case{3, 4, "\u2248 $0.60"},
        Case{9, 8, "\u2248 $1.20"}, Case{5.4, 5, "\u2248 $0.75"}, Case{6.6, 7, "\u2248 $1.05"}}) {
    SCOPED_TRACE(c.slider);
    page.secondsSlider().set_value(c.slider);
    EXPECT_EQ(page.state().seconds, c.seconds);
    // The slider itself moves to the whole value, so the handle agrees with the label and the
    // cost.
    EXPECT_EQ(page.secondsSlider().get_value(), c.seconds);
    EXPECT_EQ(page.costLabel().get_text(), c.cost);
    EXPECT_EQ(page.secondsLabel().get_text(), "Duration " + std::to_string(c.seconds) + " s");
  }
  // A prompt of nothing but whitespace counts as empty, including the ideographic space U+3000.
  for (const auto& [text, sensitive] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {" \n\t ", false}, {" waves ", true}, {"\u3000", false}}) {
    page.promptField().setText(text);
    EXPECT_EQ(page.generateButton().get_sensitive(), sensitive) << text;
  }
}

TEST_F(BrollVideoTest, ARefusalOrADeclinedConfirmationQueuesNothing) {
  access_ = aiAccessFor(false, client_);
  {
    auto& page = mountPage();
    page.promptField().setText("waves");
    page.generateButton().clicked();
    ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
    EXPECT_EQ(message(), (BarMessage{"Fitur AI dimatikan di Settings.", true}));
    // Gives a confirmation that might still be on its way time to appear before checking that
    // there is none.
    testing::settle();
    EXPECT_EQ(page.confirmation(), nullptr);
  }
  // The page was built on the container, so it has to go before the reset. The next mountPage()
  // then builds a container with the new access.
  unmount();
  container_.reset();
  access_ = aiAccessFor(true, client_);
  auto& page = mountPage();
  page.promptField().setText("  waves  ");
  auto& question = askToGenerate(page);
  const auto& texts = currentTexts();
  EXPECT_EQ(question.get_title(), texts.generateBrollVideoTitle());
  bool costShown = false;
  for (auto* label : testing::findWidgets<Gtk::Label>(question)) {
    costShown = costShown || label->get_text() == texts.brollGenerationEstimate("$1.20");
  }
  EXPECT_TRUE(costShown);
  EXPECT_EQ(question.confirmButton().get_label(), texts.generate());
  question.popWithFalse();
  ASSERT_TRUE(waitUntil([&] { return page.confirmation() == nullptr; }));
  testing::settle();
  EXPECT_TRUE(queue_->snapshots().empty());
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(message(), std::nullopt);
}

TEST_F(BrollVideoTest, TwoConfirmedClicksQueueTwoJobsWithTheirOwnLengths) {
  auto& page = mountPage();
  page.promptField().setText("waves");
  // The prompt stays the same and the length differs, and this is enough for two separate
  // generations at $0.60 and $1.20.
  for (int seconds : {4, 8}) {
    page.secondsSlider().set_value(seconds);
    askToGenerate(page).popWithTrue();
    ASSERT_TRUE(waitUntil([&] { return page.confirmation() == nullptr; }));
    // The page has no busy state: generate stays enabled.
    EXPECT_TRUE(page.generateButton().get_sensitive());
  }
  ASSERT_EQ(jobs().size(), 2u);
  EXPECT_EQ(message(), (BarMessage{currentTexts().videoGenerationQueued(), false}));
  for (const Job& job : jobs()) {
    EXPECT_EQ(job.kind, JobKind::download);
    EXPECT_EQ(job.title, "Veo: waves");
  }
  ASSERT_TRUE(waitUntil([&] { return allJobsEnded(); }));
  // The jobs may reach the server in either order, so lengths and costs are compared as sorted
  // multisets, which also keep duplicates.
  std::multiset<int> lengths;
  for (const auto& sent : startRequests()) {
    lengths.insert(Json::parse(sent.body)["parameters"]["durationSeconds"].get<int>());
  }
  EXPECT_EQ(lengths, (std::multiset<int>{4, 8}));
  std::multiset<double> costs;
  for (const auto& row : generations()) costs.insert(row.costUsd);
  EXPECT_EQ(costs.size(), 2u);
  EXPECT_DOUBLE_EQ(*costs.begin(), 0.6);
  EXPECT_DOUBLE_EQ(*costs.rbegin(), 1.2);
  EXPECT_EQ(sources().size(), 2u);
}

TEST_F(BrollVideoTest, OneJobReportsItsStepsAndEndsAsAnAnalysedSource) {
  testing::AnswerGate start;
  testing::AnswerGate lastPoll;
  testing::AnswerGate download;
  // Each gate pins the job at one step, so its status text can be read without a race; opening the
  // gates in order walks the job forward.
  scriptVeo({.unfinishedPolls = 2, .start = &start, .lastPoll = &lastPoll, .download = &download});
  auto& page = mountPage();
  page.promptField().setText(" Ocean waves at dawn ");
  askToGenerate(page).popWithTrue();
  ASSERT_TRUE(waitUntil([&] { return jobs().size() == 1; }));
  const auto statusIs = [&](const std::string& text) {
    return waitUntil([&] { return jobs().at(0).statusText == text; });
  };
  EXPECT_TRUE(statusIs("Mengirim ke Veo\u2026"));
  start.open();
  // No ten real seconds pass: two unfinished polls have moved the fake clock, and the third is now
  // held by lastPoll.
  EXPECT_TRUE(statusIs("Veo memproses\u2026 10s"));
  lastPoll.open();
  EXPECT_TRUE(statusIs("Mengunduh hasil\u2026"));
  download.open();
  ASSERT_TRUE(waitUntil([&] { return allJobsEnded(); }));
  const Job job = jobs().at(0);
  EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");

  const auto rows = generations();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, "video");
  // The spaces typed around the prompt are trimmed before it is stored.
  EXPECT_EQ(rows[0].prompt, "Ocean waves at dawn");
  EXPECT_DOUBLE_EQ(rows[0].costUsd, 1.2);
  auto added = sources();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].title, "[AI] Ocean waves at dawn");
  EXPECT_EQ(added[0].sourceType, "ai");
  // The reference ties the source to its generation row, and both name the same file.
  EXPECT_EQ(added[0].sourceRef, "veo:" + rows[0].id);
  EXPECT_EQ(added[0].localPath, rows[0].outputPath);
  EXPECT_FALSE(added[0].linked);
  EXPECT_EQ(job.resultPath, added[0].localPath);
  // The analysis, queued on the main loop, reads the real file.
  ASSERT_TRUE(waitUntil([&] {
    // The asset is read afresh because the copy in added was taken before the analysis filled in
    // the duration.
    const auto asset = repository_->findAsset(added[0].id).get();
    return asset && asset->durationMs > 0 && allJobsEnded();
  }));
  EXPECT_NEAR(repository_->findAsset(added[0].id).get()->durationMs, 1000, 100);
}

TEST_F(BrollVideoTest, EverySourceOwnsItsFile) {
  // The same prompt twice: the second is answered from the first file but
  // gets a copy of its own.
  EXPECT_EQ(runJob(request("waves")).status, JobStatus::done);
  EXPECT_EQ(runJob(request("waves")).status, JobStatus::done);
  // The repeat within one project makes neither a new request nor a new row.
  EXPECT_EQ(startRequests().size(), 1u);
  EXPECT_EQ(generations().size(), 1u);
  auto twins = sources();
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_NE(twins[0].localPath, twins[1].localPath);
  for (const auto& source : twins) {
    EXPECT_TRUE(fs::path(source.localPath).parent_path() ==
                fs::path(projects_[0].rootPath) / "source")
        << source.localPath;
    EXPECT_EQ(testing::readFile(source.localPath), clipBytes_);
  }

  // Another project gets its own file and its own row at no cost.
  EXPECT_EQ(runJob(request("waves", 8, 1)).status, JobStatus::done);
  EXPECT_EQ(startRequests().size(), 1u);
  const auto other = sources("p2");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(fs::path(other[0].localPath).parent_path(), fs::path(projects_[1].rootPath) / "source");
  const auto rows = generations();
  // Unlike the repeat within p1, reuse by p2 does add a row: p1 keeps its $1.20 and p2 records 0.
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_DOUBLE_EQ(row.costUsd, row.projectId == "p2" ? 0 : 1.2);
  }

  // Deleting one source leaves the other's file.
  auto retries = DeleteRetries::create([](std::chrono::milliseconds, std::function<void()>) {});
  bool deleted = false;
  repository_->deleteAsset(twins[0].id, retries, [&](Result<void>) { deleted = true; });
  ASSERT_TRUE(waitUntil([&] { return deleted; }));
  EXPECT_FALSE(fs::exists(twins[0].localPath));
  EXPECT_TRUE(fs::exists(twins[1].localPath));
  EXPECT_TRUE(fs::exists(other[0].localPath));
}

TEST_F(BrollVideoTest, TwoJobsOfOneVideoAtOnceAskOnceAndWriteTwoWholeFiles) {
  testing::AnswerGate download;
  scriptVeo({.unfinishedPolls = 0, .download = &download});
  // Both jobs are queued while the download is held, so neither can find a finished file at that
  // point.
  for (int i = 0; i < 2; ++i) (void)enqueueBrollVideo(container(), request("waves"));
  ASSERT_TRUE(waitUntil([&] { return download.reached(); }));
  download.open();
  ASSERT_TRUE(waitUntil([&] { return allJobsEnded(); }));
  for (const Job& job : jobs()) EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");
  EXPECT_EQ(startRequests().size(), 1u);
  EXPECT_EQ(generations().size(), 1u);
  const auto twins = sources();
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_NE(twins[0].localPath, twins[1].localPath);
  // Comparing all the bytes would show a copy taken from a half-written file.
  for (const auto& source : twins) EXPECT_EQ(testing::readFile(source.localPath), clipBytes_);
}

TEST_F(BrollVideoTest, AFailedOrCancelledJobAddsNoSource) {
  testing::AnswerGate lastPoll;
  scriptVeo({.unfinishedPolls = 1, .lastPoll = &lastPoll});
  auto queued = enqueueBrollVideo(container(), request("waves"));
  // Waiting for the held poll makes sure the cancel hits a job already talking to Veo. The
  // finished answer is let through afterwards and must not bring in a source.
  ASSERT_TRUE(waitUntil([&] { return lastPoll.reached(); }));
  queue_->cancel(queued.id);
  lastPoll.open();
  ASSERT_TRUE(waitUntil([&] { return allJobsEnded(); }));
  EXPECT_EQ(jobs().at(0).status, JobStatus::cancelled);

  // From here a start is refused with status 400, so the next job fails before there is an
  // operation to poll.
  server_.serveStatus(kVeoStartPath, 400, R"({"error":{"message":"bad prompt"}})");
  const Job failed = runJob(request("storm"));
  EXPECT_EQ(failed.status, JobStatus::failed);
  EXPECT_FALSE(failed.error.value_or("").empty());
  // Covers both the cancelled and the failed job.
  EXPECT_TRUE(sources().empty());
}

}  // namespace
}  // namespace tandrel
