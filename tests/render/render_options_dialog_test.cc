/*
 * Drives the render options dialog with its real widgets, then the two flows built around it. The
 * first tests change choices and read back the summary, note and caution, and check the answer
 * given on confirm or cancel. The next ones open the dialog through the editing function, which
 * starts from the stored options and writes back a confirmed choice. The last runs the whole
 * render command with a stub store and a stub question, and checks the order of its steps and the
 * queued job. Dialog events need the GTK main loop, so the tests pump it before they look at
 * results.
 */
#include "render/ui/render_options_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "dialog_context_test.h"
#include "l10n/current_texts.h"
#include "render/render_command.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/reel_store.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

class RenderOptionsDialogTest : public testing::DialogContextTest {
 protected:
  AppLocalizations en() { return AppLocalizations::of(*context_); }
};

// In gtkmm check and radio buttons derive from ToggleButton, so the search would find those too.
// The expected list therefore names every such button in the dialog, in the order of the widget
// tree.
std::vector<std::string> segmentLabels(Gtk::Widget& dialog) {
  std::vector<std::string> labels;
  for (auto* button : testing::findWidgets<Gtk::ToggleButton>(dialog)) {
    labels.push_back(button->get_label());
  }
  return labels;
}

TEST_F(RenderOptionsDialogTest, SummaryNoteAndCautionFollowTheChoices) {
  std::vector<std::optional<RenderOptions>> results;
  auto* dialog = new RenderOptionsDialog(*context_, ReelAspect::portrait9x16, {},
                                         [&](auto options) { results.push_back(options); });
  dialog->show_all();
  testing::pumpFor(50);
  EXPECT_EQ(
      segmentLabels(*dialog),
      (std::vector<std::string>{"720p", "1080p", "2K", "4K", "24 fps", "25 fps", "30 fps", "50 fps",
                                "60 fps", "Draft", "Standard", "High", "H.264", "HEVC (H.265)"}));
  EXPECT_EQ(dialog->summaryText(), "1080×1920 • 9:16 • ±10 Mbps");
  EXPECT_EQ(dialog->noteText(), en().codecH264Hint());
  EXPECT_EQ(dialog->cautionText(), "");

  // 1440 brings up the caution about enlarged sources, and the return to 1080 below has to clear
  // it again. This tests that the text is worked out afresh for each choice.
  dialog->chooseResolution(OutputResolution::r1440);
  EXPECT_TRUE(dialog->summaryText().starts_with("1440×2560 • 9:16 • ±")) << dialog->summaryText();
  EXPECT_EQ(dialog->cautionText(), en().sourcesUpscaledHint("2K (1440p)"));
  dialog->chooseQuality(RenderQuality::draft);
  // The draft quality chosen just before has to survive the change of resolution, so the bitrate
  // falls from 10 to 4.0 Mbps at the same 1080×1920 size.
  dialog->chooseResolution(OutputResolution::r1080);
  EXPECT_EQ(dialog->summaryText(), "1080×1920 • 9:16 • ±4.0 Mbps");
  EXPECT_EQ(dialog->cautionText(), "");
  dialog->chooseResolution(OutputResolution::r2160);
  dialog->chooseFps(60);
  dialog->chooseHevc(true);
  EXPECT_EQ(dialog->noteText(), en().codecHevcHint());
  EXPECT_EQ(dialog->cautionText(), en().sourcesUpscaledHint("4K (2160p)"));
  dialog->confirmButton().clicked();
  testing::pumpFor(20);
  // One confirm gives one answer, and that answer carries all four choices, including the draft
  // quality set several steps earlier.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], (RenderOptions{.resolution = OutputResolution::r2160,
                                       .quality = RenderQuality::draft,
                                       .fps = 60,
                                       .hevc = true}));
}

TEST_F(RenderOptionsDialogTest, CancelAnswersNothing) {
  std::vector<std::optional<RenderOptions>> results;
  auto* dialog = new RenderOptionsDialog(*context_, ReelAspect::square1x1, {},
                                         [&](auto options) { results.push_back(options); });
  dialog->show_all();
  // A choice is changed first, so the test also shows that cancelling drops a pending change.
  dialog->chooseFps(24);
  dialog->cancelButton().clicked();
  testing::pumpFor(20);
  // The callback does run on cancel, once, with an empty optional. Callers can rely on hearing
  // back either way.
  EXPECT_EQ(results, std::vector<std::optional<RenderOptions>>{std::nullopt});
}

// Finds the dialog among all top-level windows, since the function that opens it does not hand it
// out. It takes the first match, so a test has to close its own dialog before another one looks.
RenderOptionsDialog* openRenderDialog() {
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (auto* dialog = dynamic_cast<RenderOptionsDialog*>(window)) return dialog;
  }
  return nullptr;
}

class EditRenderOptionsTest : public RenderOptionsDialogTest {
 protected:
  void SetUp() override {
    RenderOptionsDialogTest::SetUp();
    // The container is rebuilt for each test over a database in a fresh temporary folder, so no
    // test sees options stored by another.
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite"))});
    reel_.id = "r1";
    reel_.title = "Trip";
  }
  std::optional<std::string> stored() {
    // The read gives a future, and get() blocks until it is answered. An empty optional means that
    // nothing was ever stored under the key.
    return container_->read(settingsRepositoryProvider)->getValue("render_options").get();
  }
  RenderOptionsDialog* waitForDialog() {
    RenderOptionsDialog* dialog = nullptr;
    // The dialog need not be open when editRenderOptions returns, so this waits for it. A failed
    // EXPECT does not end the test and the result is then null, which is why callers assert on the
    // pointer.
    EXPECT_TRUE(testing::waitUntil([&] { return (dialog = openRenderDialog()) != nullptr; }));
    return dialog;
  }

  testing::TempDir dir_;
  std::optional<Container> container_;
  Reel reel_;
};

TEST_F(EditRenderOptionsTest, StartsFromTheStoredChoiceAndStoresTheNewOne) {
  // The get() at the end waits until the value is written, so that the dialog opened next is sure
  // to find it.
  container_->read(settingsRepositoryProvider)
      ->setValue("render_options", R"({"res":"r720","fps":50,"q":"high","hevc":false})")
      .get();
  std::vector<std::optional<RenderOptions>> results;
  editRenderOptions(*context_, *container_, reel_, [&](auto o) { results.push_back(o); });
  auto* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->current(),
            (RenderOptions{
                .resolution = OutputResolution::r720, .quality = RenderQuality::high, .fps = 50}));
  dialog->chooseHevc(true);
  dialog->confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !results.empty(); }));
  ASSERT_TRUE(results[0]);
  EXPECT_TRUE(results[0]->hevc);
  // Only hevc differs from the text stored at the start; the fields the user left alone are
  // written back unchanged.
  EXPECT_EQ(stored(), R"({"res":"r720","fps":50,"q":"high","hevc":true})");
}

TEST_F(EditRenderOptionsTest, CancelStoresNothing) {
  std::vector<std::optional<RenderOptions>> results;
  editRenderOptions(*context_, *container_, reel_, [&](auto o) { results.push_back(o); });
  auto* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  // With nothing stored the dialog starts from the default options.
  EXPECT_EQ(dialog->current(), RenderOptions{});
  dialog->cancelButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results[0], std::nullopt);
  // Cancelling must not even write the defaults: the key stays absent.
  EXPECT_EQ(stored(), std::nullopt);
}

// Records saves; answers at once.
class CountingReelStore final : public ReelStore {
 public:
  // Keeps a reference to the caller's list, so the list has to outlive the store. The render
  // command test declares it before the controller for that reason.
  explicit CountingReelStore(std::vector<std::string>& steps) : steps_(steps) {}
  void loadComposition(const std::string&,
                       std::function<void(Result<ReelComposition>)> done) override {
    done(Result<ReelComposition>::success({}));
  }
  void saveReel(const Reel&, const ReelComposition&, Done done) override {
    steps_.push_back("save");
    done(Result<void>::success());
  }

 private:
  std::vector<std::string>& steps_;
};

TEST_F(EditRenderOptionsTest, RenderCommandSavesAsksAndQueues) {
  // The refused round comes first because both share one container and queue: it can expect no
  // jobs at all for "r1" only while none has been queued.
  for (bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed);
    std::vector<std::string> steps;
    EditorSnapshot opening;
    opening.reel = reel_;
    TimelineController controller(std::make_shared<CountingReelStore>(steps), opening);
    // Each stub answers within the call, so the whole command has run by the time this returns and
    // the steps can be read without waiting.
    runRenderCommand(controller, *container_,
                     {.mounted = [] { return true; },
                      .askOptions =
                          [&](const Reel& reel, auto answer) {
                            steps.push_back("ask " + reel.id);
                            answer(confirmed ? std::optional(RenderOptions{}) : std::nullopt);
                          },
                      .showMessage = [&](const std::string& m) { steps.push_back(m); }});
    auto queue = container_->read(jobQueueProvider);
    const auto jobs = queue->jobsOf("r1");
    if (confirmed) {
      // The save comes before the question in both rounds, so edits are kept even if the user then
      // cancels. The message that the render is queued appears only after a yes.
      EXPECT_EQ(steps, (std::vector<std::string>{"save", "ask r1", currentTexts().renderQueued()}));
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].kind, JobKind::render);
      EXPECT_EQ(jobs[0].title, currentTexts().renderJobTitle("Trip"));
      // Takes the job out again so that the queue does not go on with a render this test has no
      // use for.
      queue->cancel(jobs[0].id);
    } else {
      EXPECT_EQ(steps, (std::vector<std::string>{"save", "ask r1"}));
      EXPECT_TRUE(jobs.empty());
    }
  }
}

}  // namespace
}  // namespace tandrel
