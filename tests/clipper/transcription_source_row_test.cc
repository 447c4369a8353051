/*
 * Tests a source's row in two steps: first the pure model that turns transcript state, selection
 * and jobs into texts and a block, then the widget that shows it. The widget test puts a real job
 * into the queue and waits on the main loop until its progress reaches the row. It keeps pointers
 * to the child widgets across updates and compares them, so a rebuilt row would fail even if it
 * looked the same.
 */
#include "clipper/ui/transcription_source_row.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <atomic>
#include <memory>
#include <thread>

#include "clipper/transcription_source_row_model.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/job_fixtures.h"
#include "support/test_support.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::waitUntil;

Job job(std::string id, JobKind kind, JobStatus status, std::optional<double> progress = {}) {
  return testing::sampleJob(std::move(id), kind, status, progress);
}

// 65'400 ms is shown as 01:05 in the subtitles; the part of a second is not shown.
MediaAsset talk() {
  MediaAsset asset;
  asset.id = "a";
  asset.title = "Talk";
  asset.durationMs = 65'400;
  return asset;
}

// The jobs are listed newest first, and the first transcription decides. Render jobs are passed
// over, and a finished transcript outranks a job that is still running.
TEST(TranscriptionSourceRowModel, SubtitleAndBlockFollowTheTranscriptAndNewestJob) {
  const auto& texts = currentTexts();
  const MediaAsset asset = talk();
  auto model = [&](bool hasTranscript, bool selected, std::vector<Job> jobs) {
    return transcriptionSourceRowModel(asset, hasTranscript, selected, jobs, texts);
  };
  using B = TranscriptionSourceRowModel::Block;
  auto running = job("t", JobKind::transcribe, JobStatus::running, 0.5);
  running.statusText = "Model loaded";
  auto failed = job("t0", JobKind::transcribe, JobStatus::failed);
  failed.error = "whisper crashed";
  auto render = job("r", JobKind::render, JobStatus::running);

  auto ready = model(true, true, {running});
  EXPECT_EQ(ready.subtitle, texts.sourceRowTranscriptReady("01:05"));
  EXPECT_EQ(ready.block, B::none);

  // The render job in front is skipped and the older failure behind the running job is ignored, so
  // the row shows progress.
  auto busy = model(false, true, {render, running, failed});
  EXPECT_EQ(busy.subtitle, texts.sourceRowTranscribing("01:05"));
  EXPECT_EQ(busy.block, B::progress);
  EXPECT_EQ(busy.progressLine, texts.sourceTranscribing() + " 50% • Model loaded");
  // The same running job shows no block while the source is not selected.
  EXPECT_EQ(model(false, false, {running}).block, B::none);

  // With the failure now first, the row offers a new start together with the old error, although
  // an older job is still marked as running.
  auto retry = model(false, true, {failed, running});
  EXPECT_EQ(retry.subtitle, texts.sourceRowNoTranscript("01:05"));
  EXPECT_EQ(retry.block, B::startControl);
  EXPECT_EQ(retry.startError, "whisper crashed");
  EXPECT_EQ(model(false, true, {}).startError, std::nullopt);
}

class TranscriptionSourceRowTest : public ::testing::Test {
 protected:
  // Uses dir_ for its paths, database and models, so dir_ has to be declared before container_:
  // members are constructed in order of declaration.
  TranscriptionSourceRowTest()
      : container_(
            {appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
             databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")),
             whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
                 std::make_shared<const HttpClient>(), dir_ / "models",
                 "https://127.0.0.1:9/repo"))}) {}
  ~TranscriptionSourceRowTest() override {
    *release_ = true;
    // The release flag is set first so that the job's loop can end; otherwise it would spin until
    // it was cancelled.
    container_.read(jobQueueProvider)->dispose();
  }

  // A transcription of the source that runs at the given progress until the
  // test ends.
  void transcribe(std::shared_ptr<std::atomic<double>> progress) {
    // The job gets its own shared pointers to the flag and the progress, so both stay valid on the
    // worker thread even if the test function has already returned.
    container_.read(jobQueueProvider)
        ->enqueue(
            [release = release_, progress](JobProgress& report) {
              // No progress value equals -1, so the first pass reports; after that a report is
              // sent when the value changes.
              double shown = -1;
              while (!*release && !report.cancelToken().isCancelled()) {
                if (*progress != shown) report.report(std::nullopt, shown = *progress);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
            },
            "a", JobKind::transcribe, "Transcribe");
  }

  // A member, not a call in the constructor body, because GTK must be ready before window_ is
  // constructed. It is declared first for that reason.
  struct Themed {
    Themed() { testing::ensureThemedGtk(); }
  } themed_;
  testing::TempDir dir_;
  std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
  Container container_;
  // Declared last and so destroyed first: the row inside it goes away while the container it reads
  // from still exists.
  testing::TestWindow window_{480, 360};
};

// Ticks by the user are reported, those of update() are not, and every
// change (new props, a transcription starting and moving) is shown in the
// same widgets: nothing under the pointer is made anew.
TEST_F(TranscriptionSourceRowTest, UpdatesInPlaceAndReportsOnlyTheUsersTicks) {
  std::vector<bool> ticks;
  auto* row = Gtk::make_managed<TranscriptionSourceRow>(
      container_, AppLocalizations::forLocale("en"),
      TranscriptionSourceRow::Props{.title = "[2] Talk", .asset = talk()},
      [&](bool selected) { ticks.push_back(selected); });
  window_.show(*row);
  // These pointers are compared again at the end to show that update() kept the widgets.
  auto* check = static_cast<Gtk::CheckButton*>(findWidgetByName(*row, "source-selected"));
  auto* title = static_cast<Gtk::Label*>(findWidgetByName(*row, "source-title"));
  EXPECT_EQ(title->get_text(), "[2] Talk");
  EXPECT_EQ(findWidgetByName(*row, "source-start-transcription"), nullptr) << "not ticked";

  // Switching the button from code emits the same toggled signal as a click, so it stands in for
  // the user's tick.
  check->set_active(true);
  EXPECT_EQ(ticks, std::vector<bool>{true});
  // The new props confirm the tick, and the start control appears with them. The list of ticks
  // must not grow.
  row->update({.title = "[2] Talk", .asset = talk(), .selected = true});
  EXPECT_EQ(ticks, std::vector<bool>{true}) << "update() is not a tick";
  EXPECT_NE(findWidgetByName(*row, "source-start-transcription"), nullptr);

  auto progress = std::make_shared<std::atomic<double>>(0.25);
  transcribe(progress);
  // The job reports from another thread, so the row changes some time later, when the main loop
  // has run. The progress line then replaces the start control.
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(*row, "source-progress") != nullptr; }));
  EXPECT_EQ(findWidgetByName(*row, "source-start-transcription"), nullptr);
  auto* line = static_cast<Gtk::Label*>(findWidgetByName(*row, "source-progress"));
  *progress = 0.75;
  ASSERT_TRUE(
      waitUntil([&] { return std::string(line->get_text()).find("75%") != std::string::npos; }));
  // Going from 25 % to 75 % must change the text of the same label, not make a new one.
  EXPECT_EQ(findWidgetByName(*row, "source-progress"), line);
  EXPECT_EQ(static_cast<Gtk::Label*>(findWidgetByName(*row, "source-subtitle"))->get_text(),
            AppLocalizations::forLocale("en").sourceRowTranscribing("01:05"));

  // Here update() really changes the button from ticked to unticked, the case in which a toggled
  // signal could be mistaken for the user's. The list still holds the single tick from above.
  row->update({.title = "Talk", .asset = talk(), .selected = false});
  EXPECT_EQ(findWidgetByName(*row, "source-selected"), check);
  EXPECT_EQ(findWidgetByName(*row, "source-title"), title);
  EXPECT_EQ(title->get_text(), "Talk");
  EXPECT_FALSE(check->get_active());
  EXPECT_EQ(ticks, std::vector<bool>{true});
}

}  // namespace
}  // namespace tandrel
