// The auto-zoom command with its real options dialog and message bar.
#include "editor/ui/reframe/auto_zoom_command.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "controls/ui/message_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "core/container.h"
#include "core/db/companion.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "editor/ui/inspector/auto_zoom_dialog.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Puts one 10 s clip, "s1", on a timeline over a real database and shows a label inside a message
// bar host. The label is the widget the command starts from, and the host is where its messages
// can be read back.
class AutoZoomCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Project project = projects_->createProject("Trip", (db_.dir / "work").string());
    const MediaAsset asset =
        projects_->addAsset((db_.dir / "v.mp4").string(), project.id, "", "file", "V").get();
    // The frame size is not among the arguments of addAsset, so it is written in a second step.
    MediaAssetsCompanion values;
    values.set(&MediaAsset::width, std::optional<int64_t>(1920))
        .set(&MediaAsset::height, std::optional<int64_t>(1080));
    projects_->updateAsset(asset.id, values).get();
    Reel reel = testing::reelOf({testing::seg("s1", 0, 10000, SegmentType::clip, asset.id)});
    reel.projectId = project.id;
    controller_ = std::make_unique<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, ReelComposition{}},
                                                       std::make_shared<testing::ManualClock>());
    host_ = Gtk::make_managed<MessageBarHost>();
    panel_ = Gtk::make_managed<Gtk::Label>("panel");
    host_->add(*panel_);
    window_.show(*host_);
  }

  // Starts the command and polls the toplevel windows for its dialog. Only a visible dialog
  // counts, which passes over an earlier one that is hidden but still listed. Returns null when
  // the wait runs out.
  AutoZoomDialog* openDialog() {
    runAutoZoom(*panel_, container_, *controller_, "s1", editor_);
    AutoZoomDialog* found = nullptr;
    testing::waitUntil([&] {
      for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (auto* dialog = dynamic_cast<AutoZoomDialog*>(window); dialog && dialog->get_visible())
          found = dialog;
      return found != nullptr;
    });
    return found;
  }

  // Members are built in order of declaration, so this one comes first to have GTK ready before
  // window_ is made.
  struct ThemedGtk {
    ThemedGtk() { testing::ensureThemedGtk(); }
  } gtk_;
  testing::TestDatabase db_;
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_.db);
  Container container_{
      std::vector<ProviderOverride>{databaseProvider.overrideWithValue(db_.db),
                                    projectRepositoryProvider.overrideWithValue(projects_)}};
  std::unique_ptr<TimelineController> controller_;
  std::shared_ptr<const void> editor_ = std::make_shared<int>(0);
  testing::TestWindow window_;
  MessageBarHost* host_ = nullptr;
  Gtk::Label* panel_ = nullptr;
};

// The first dialog is cancelled and must leave neither an undo step nor a message, so the counts
// checked after the second dialog come from that run alone.
TEST_F(AutoZoomCommandTest, TheDialogsChoiceCutsTheClipAndTheBarTellsTheCounts) {
  AutoZoomDialog* cancelled = openDialog();
  ASSERT_NE(cancelled, nullptr);
  ASSERT_NE(cancelled->scopeChoice(), nullptr);
  cancelled->cancelButton().clicked();
  testing::pumpFor(50);
  EXPECT_EQ(controller_->undoCount(), 0u);
  EXPECT_FALSE(host_->shownMessage().has_value());

  AutoZoomDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->cutChoice().segmentOf(AutoZoomCut::interval)->set_active(true);
  // Without face following the run needs no face analysis.
  dialog->followFaceRow().toggle().set_active(false);
  dialog->confirmButton().clicked();
  // Waits for the exact result text, because the command also shows a message while it is still
  // cutting. The one clip of 10000 ms becomes three pieces, hence the counts 1 and 3.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto& shown = host_->shownMessage();
    return shown && shown->text == currentTexts().autoZoomResult(1, 3);
  }));
  EXPECT_EQ(controller_->reel().segments.size(), 3u);
  EXPECT_EQ(controller_->undoCount(), 1u);
}

}  // namespace
}  // namespace tandrel
