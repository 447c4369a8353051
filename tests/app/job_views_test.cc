/*
 * Drives the job widgets with a real queue inside a real window: the strip of job rows, the
 * first-steps banner and the exports screen. Tests enqueue jobs that either run until released or
 * throw at once, then wait until the widgets have caught up, because jobs and widgets progress
 * independently. The container supplies the queue that both the tests and the widgets use, so a
 * change made through the queue has to reach the screen by itself. Rows, buttons and labels are
 * found by widget name or type.
 */
#include "app/ui/job_views.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/ui/job_row.h"
#include "app/ui/job_screens.h"
#include "core/container.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/open_link_provider.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::findWidgets;
using testing::waitUntil;

// Members are destroyed in reverse order: the window first, then the container its widgets listen
// to, and the release flag after both.
class JobViewsTest : public ::testing::Test {
 protected:
  // Runs before any member is destroyed, so endless jobs are told to stop before the container
  // starts to go down.
  ~JobViewsTest() override { *release_ = true; }

  std::shared_ptr<JobQueue> queue() { return container_.read(jobQueueProvider); }
  // A job that runs until the test ends.
  void enqueueRunning(const std::string& owner, JobKind kind, const std::string& title) {
    // The job holds its own share of the flag, so reading it stays valid even if the job outlives
    // the fixture. It polls every 5 ms and also ends when cancelled.
    queue()->enqueue(
        [release = release_](JobProgress& progress) {
          while (!*release && !progress.cancelToken().isCancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        },
        owner, kind, title);
  }
  void enqueueFailing(const std::string& owner, JobKind kind, const std::string& title) {
    // An exception that leaves the job body is what turns its status to failed.
    queue()->enqueue([](JobProgress&) { throw std::runtime_error("broken"); }, owner, kind, title);
  }
  int failedCount() {
    int n = 0;
    for (const auto& job : queue()->snapshots()) n += job.status == JobStatus::failed;
    return n;
  }

  // Declared as the first member so that GTK and the theme are ready before window_ is
  // constructed; a constructor body would run too late.
  struct Themed {
    Themed() { testing::ensureThemedGtk(); }
  } themed_;
  std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
  Container container_;
  testing::TestWindow window_{480, 360};
};

TEST_F(JobViewsTest, StripShowsTheOwnersUnfinishedJobsOfItsKindsAndFollowsTheQueue) {
  auto* strip = Gtk::make_managed<JobStrip>(container_, "source-1",
                                            std::set{JobKind::download, JobKind::analyze});
  window_.show(*strip);
  EXPECT_TRUE(strip->get_children().empty());

  // Only the first of these belongs in the strip: the second has a kind outside its set, the third
  // another owner.
  enqueueRunning("source-1", JobKind::download, "Download talk");
  enqueueRunning("source-1", JobKind::render, "Render talk");
  enqueueRunning("source-2", JobKind::download, "Download other");
  ASSERT_TRUE(waitUntil([&] { return strip->get_children().size() == 1; }));
  auto rows = findWidgets<JobRow>(*strip);
  ASSERT_EQ(rows.size(), 1u);
  bool titled = false;
  for (auto* label : findWidgets<Gtk::Label>(*rows[0]))
    titled |= label->get_text() == "Download talk";
  EXPECT_TRUE(titled);

  // With the download still running, eight jobs qualify, and the strip stops at five rows.
  for (int i = 0; i < 7; ++i) enqueueFailing("source-1", JobKind::analyze, "Analyze");
  ASSERT_TRUE(waitUntil([&] { return failedCount() == 7; }));
  // failedCount reads the queue and not the widgets, so the strip still needs time to catch up.
  testing::settle();
  EXPECT_EQ(findWidgets<JobRow>(*strip).size(), 5u);

  // Takes a fresh snapshot on each call, which the wait below needs to see the status change.
  // Without a download it gives a default Job.
  auto download = [&] {
    for (const auto& job : queue()->jobsOf("source-1")) {
      if (job.kind == JobKind::download) return job;
    }
    return Job{};
  };
  queue()->cancel(download().id);
  ASSERT_TRUE(waitUntil([&] { return isJobFinished(download()); }));
  // The cancelled download leaves the strip by its status, but failed jobs stay listed until they
  // are cleared. The render and the other owner's download still run and must not show up.
  queue()->clearFinished();
  EXPECT_TRUE(waitUntil([&] { return findWidgets<JobRow>(*strip).empty(); }));
}

// Compares widget pointers to tell an update from a rebuild: new progress must keep the same row
// and cancel button, while a failure must bring a retry button.
TEST_F(JobViewsTest, StripFollowsProgressInPlaceAndRebuildsOnlyWhenTheJobChangesState) {
  auto* strip = Gtk::make_managed<JobStrip>(container_, "models");
  window_.show(*strip);
  // The job publishes its progress object here so that the test can report through it. The pointer
  // holds only while the job body runs, and the loop below keeps it running until the test makes
  // it fail.
  std::atomic<JobProgress*> running = nullptr;
  auto fail = std::make_shared<std::atomic<bool>>(false);
  queue()->enqueue(
      [&running, fail, release = release_](JobProgress& progress) {
        running = &progress;
        while (!*release && !progress.cancelToken().isCancelled()) {
          if (*fail) throw std::runtime_error("broken");
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      },
      "models", JobKind::download, "Model");
  ASSERT_TRUE(waitUntil([&] { return running.load() != nullptr; }));
  // The first fraction brings the percentage: a row of the running shape.
  running.load()->report(std::string("1 MB"), 0.05);
  // The test notifies the listeners itself after each report, so the strip is told of the new
  // progress at a known point.
  queue()->notifyListeners();
  ASSERT_TRUE(waitUntil([&] {
    auto rows = findWidgets<JobRow>(*strip);
    if (rows.size() != 1) return false;
    auto* status = dynamic_cast<Gtk::Label*>(findWidgetByName(*rows[0], "job-status"));
    return status && status->get_text().find("1 MB") != std::string::npos;
  }));
  // Pending rebuilds have to be over before the row and its children are remembered, or the
  // pointers could go stale.
  testing::settle();
  JobRow* row = findWidgets<JobRow>(*strip)[0];
  auto* cancel = findWidgetByName(*row, "cancel-" + row->jobId());
  ASSERT_NE(cancel, nullptr);
  auto* status = dynamic_cast<Gtk::Label*>(findWidgetByName(*row, "job-status"));
  ASSERT_NE(status, nullptr);

  running.load()->report(std::string("12 MB"), 0.25);
  queue()->notifyListeners();
  ASSERT_TRUE(waitUntil([&] { return status->get_text().find("12 MB") != std::string::npos; }))
      << status->get_text();
  EXPECT_EQ(findWidgets<JobRow>(*strip)[0], row) << "the same row, updated";
  EXPECT_EQ(findWidgetByName(*row, "cancel-" + row->jobId()), cancel);

  *fail = true;
  // The rows are looked up again on each try, because the remembered row may be gone after the
  // rebuild.
  ASSERT_TRUE(waitUntil([&] {
    auto rows = findWidgets<JobRow>(*strip);
    return rows.size() == 1 && findWidgetByName(*rows[0], "retry-" + rows[0]->jobId());
  })) << "a new state brings its own actions";
}

TEST_F(JobViewsTest, BannerShowsOnlyWhileTheProjectHasNoReelAndOffersTheStepsAction) {
  // Clicks are recorded in order, with the number of sources or the id of the source they were
  // given.
  std::vector<std::string> calls;
  auto* banner = Gtk::make_managed<ProjectFirstStepsBanner>(
      container_, ProjectFirstStepsBanner::Actions{
                      [&] { calls.push_back("import"); },
                      [&](const std::vector<MediaAsset>& s) {
                        calls.push_back("transcribe " + std::to_string(s.size()));
                      },
                      [&](const MediaAsset& s) { calls.push_back("clips " + s.id); }});
  window_.show(*banner);
  EXPECT_TRUE(banner->get_children().empty()) << "hidden while loading";

  MediaAsset talk;
  talk.id = "talk";
  // A duration above 0 makes the source count as analysed, so transcribing can be offered.
  talk.durationMs = 8000;
  FirstStepsInput project;
  project.sources = {talk};
  banner->setProject(project);
  auto* action = static_cast<Gtk::Button*>(findWidgetByName(*banner, "first-steps-action"));
  ASSERT_NE(action, nullptr);
  action->clicked();
  EXPECT_NE(findWidgetByName(*banner, "step-1-current"), nullptr);

  // No setProject follows: the banner has to notice the job through the queue. The widget of the
  // same name is now a label instead of a button, which the dynamic_cast tells apart, and a job
  // without reported progress shows 0 percent.
  enqueueRunning("talk", JobKind::transcribe, "Transcribe talk");
  ASSERT_TRUE(waitUntil([&] {
    auto* progress = dynamic_cast<Gtk::Label*>(findWidgetByName(*banner, "first-steps-action"));
    return progress && progress->get_text() == currentTexts().transcribingPercent("0");
  }));

  // The transcribe job is still running at this point, yet the finished transcript decides and the
  // banner offers clips.
  project.transcribedAssetIds = {"talk"};
  banner->setProject(project);
  static_cast<Gtk::Button*>(findWidgetByName(*banner, "first-steps-action"))->clicked();
  EXPECT_EQ(calls, (std::vector<std::string>{"transcribe 1", "clips talk"}));

  EXPECT_NE(findWidgetByName(*banner, "step-1-done"), nullptr);

  // A source without sound needs no transcript: the step is passed without
  // its tick.
  MediaAsset silent = talk;
  silent.id = "silent";
  silent.hasAudio = false;
  project.sources = {silent};
  project.transcribedAssetIds = {};
  banner->setProject(project);
  EXPECT_NE(findWidgetByName(*banner, "step-1-skipped"), nullptr);
  EXPECT_EQ(findWidgetByName(*banner, "step-1-done"), nullptr);
  EXPECT_NE(findWidgetByName(*banner, "step-2-current"), nullptr);

  // A reel ends the first steps whatever the sources look like, so the banner empties itself.
  project.hasReel = true;
  banner->setProject(project);
  EXPECT_TRUE(banner->get_children().empty());
  testing::settle();
  EXPECT_TRUE(banner->get_children().empty()) << "queue changes keep it hidden";
}

// The exports screen lists running renders under "In progress" and failed
// ones under their own "Failed" heading, never among the running ones.
TEST_F(JobViewsTest, ExportsScreenShowsFailedRendersApartFromRunningOnes) {
  // One render runs at a time: the failing one goes first.
  enqueueFailing("r2", JobKind::render, "Render broken");
  // The failure has to be complete before the endless render starts, since that one would hold the
  // only render slot.
  ASSERT_TRUE(waitUntil([&] { return failedCount() == 1; }));
  enqueueRunning("r1", JobKind::render, "Render running");
  // The screen over the same queue; no link opens from a test.
  Container screenContainer(
      {jobQueueProvider.overrideWithValue(queue()),
       openLinkProvider.overrideWithValue([](const std::string&) { return false; })});
  auto* screen = Gtk::make_managed<ExportsScreen>(screenContainer);
  window_.show(*screen);
  // Visible label texts are collected in the order of the widget tree, so a smaller index means
  // further up the screen.
  std::vector<std::string> texts;
  for (auto* label : findWidgets<Gtk::Label>(*screen)) {
    if (label->get_visible()) texts.push_back(label->get_text());
  }
  // A text that is not found gives texts.size(), which is why both headings are first checked to
  // lie below that.
  const auto at = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) - texts.begin();
  };
  const auto& catalogue = currentTexts();
  ASSERT_LT(at(catalogue.queueInProgress()), static_cast<long>(texts.size()));
  ASSERT_LT(at(catalogue.jobStatusFailed()), static_cast<long>(texts.size()));
  EXPECT_LT(at(catalogue.queueInProgress()), at("Render running"));
  EXPECT_LT(at("Render running"), at(catalogue.jobStatusFailed()));
  EXPECT_LT(at(catalogue.jobStatusFailed()), at("Render broken"));
  // The screen goes before the container it listens to.
  window_.window().remove();
  // screenContainer is local and dies before window_, so the screen cannot be left for the window
  // to destroy.
  delete screen;
}

}  // namespace
}  // namespace tandrel
