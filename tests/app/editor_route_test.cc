// The editor as its route builds it, with the shell's render job strip.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <map>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "app/routes.h"
#include "app/ui/job_row.h"
#include "app/ui/route_pages.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/reel_editor_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "render/ui/render_options_dialog.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::findWidgets;
using testing::waitUntil;

// Project p1 with the source a1 (its file missing, so a render of it fails
// and its row stays in the strip) and the reel r1 of one two-second clip.
class EditorRoute : public ::testing::Test {
 protected:
  // GTK has to be ready before a widget is made, and the rows have to be stored before open()
  // builds the page that loads them.
  EditorRoute() {
    testing::ensureThemedGtk();
    database_.db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(testing::sampleAsset("a1", "p1"));
      s.insert(testing::sampleReel("r1", "p1"));
      s.insert(testing::sampleSegment("s1", "r1", "a1", 0, 0, 2000));
    });
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(
            AppPaths(database_.dir.path(), database_.dir.path() / "work")),
        databaseProvider.overrideWithValue(database_.db),
        messengerProvider.overrideWithValue(&messenger_),
        initialSettingsProvider.overrideWithValue(
            std::map<std::string, std::string>{{"locale", "en"}}),
    });
  }
  // The order matters: dialogs and the window go first, the main loop then runs for a moment so
  // the players can finish, and the job queue is disposed last, while the container that provides
  // it still exists.
  ~EditorRoute() override {
    // A test that stops early can leave its dialog open. It is a window of its own and would not
    // go away with window_.
    for (auto* window : testing::toplevelWindows()) {
      if (auto* dialog = dynamic_cast<RenderOptionsDialog*>(window)) dialog->dismiss();
    }
    window_.reset();
    testing::pumpFor(200);  // the players let go
    container_->read(jobQueueProvider)->dispose();
  }

  // Goes through the route's path, so matching and page building are tested too. The screen
  // belongs to the page shown in window_, and the reference is good only as long as that window.
  ReelEditorScreen& open() {
    window_.emplace(1400, 900);
    // The texts are attached to the window before the page is shown in it, so its widgets find
    // them there.
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    auto* page = buildRoutePage(*container_, *matchRoute(reelEditRoute("p1", "r1")));
    auto* screen = dynamic_cast<ReelEditorScreen*>(page);
    // The ASSERT macros need a function that returns void, so this one can only use EXPECT.
    EXPECT_NE(screen, nullptr);
    window_->show(*page);
    // Leaving the loading page may also mean that loading failed; the next check tells the two
    // apart and prints the load error.
    EXPECT_TRUE(waitUntil([&] { return screen->state().page() != EditorPage::loading; }));
    EXPECT_EQ(screen->state().page(), EditorPage::editor) << screen->state().loadErrorMessage();
    testing::settle();
    return *screen;
  }

  // Gives null while no visible dialog exists, so it can serve as a wait condition and be called
  // again to get the dialog.
  static RenderOptionsDialog* openRenderDialog() {
    for (auto* window : testing::toplevelWindows()) {
      auto* dialog = dynamic_cast<RenderOptionsDialog*>(window);
      if (dialog && dialog->get_visible()) return dialog;
    }
    return nullptr;
  }

  testing::TestDatabase database_;
  Messenger messenger_;
  std::optional<Container> container_;
  std::optional<testing::TestWindow> window_;
};

TEST_F(EditorRoute, RenderQueuesOneJobShownInTheEditorsStrip) {
  ReelEditorScreen& screen = open();
  auto* strip = findWidgetByName(screen, "job-strip");
  ASSERT_NE(strip, nullptr);
  // The strip exists before there is a job, so a row found later must come from this render.
  EXPECT_TRUE(findWidgets<JobRow>(*strip).empty());

  auto* render = dynamic_cast<Gtk::Button*>(findWidgetByName(screen, "editor-render"));
  ASSERT_NE(render, nullptr);
  ASSERT_TRUE(render->is_sensitive());
  render->clicked();
  ASSERT_TRUE(waitUntil([] { return openRenderDialog() != nullptr; }));
  openRenderDialog()->confirmButton().clicked();

  const auto queue = container_->read(jobQueueProvider);
  // Confirming the dialog need not queue the job at once, so the test waits for it.
  ASSERT_TRUE(waitUntil([&] { return !queue->jobsOf("r1").empty(); }));
  const auto jobs = queue->jobsOf("r1");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.front().kind, JobKind::render);
  // Its row, and only its, in the strip under the preview, on the screen
  // (the row's progress keeps the main loop busy: no settling here).
  ASSERT_TRUE(waitUntil([&] {
    const auto rows = findWidgets<JobRow>(*strip);
    // GTK maps a widget only when it and its parents are shown, so this proves more than that the
    // row was created.
    return !rows.empty() && rows.front()->get_mapped();
  }));
  const auto rows = findWidgets<JobRow>(*strip);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front()->jobId(), jobs.front().id);
  // Counted again after the row has appeared: showing it must not have queued a second job.
  EXPECT_EQ(queue->jobsOf("r1").size(), 1u);
}

}  // namespace
}  // namespace tandrel
