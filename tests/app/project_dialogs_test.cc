/*
 * Opens the rename and delete dialogs of a project, answers them through their own buttons and
 * checks what became of the stored row and the folder on disk. The fixture creates a project
 * called Trip in a database file inside a temporary folder. Actions report through a callback, so
 * the tests run the main loop until it arrives, and only then read the project back by its id.
 */
#include "app/ui/project_dialogs.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "controls/ui/message_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "dialog_context_test.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

class ProjectDialogsTest : public testing::DialogContextTest {
 protected:
  void SetUp() override {
    DialogContextTest::SetUp();
    project_ = repository_->createProject("Trip", (dir_ / "work").string());
  }

  // Reads the row afresh, so it is empty once the project is deleted; project_ itself keeps the
  // values it had at creation.
  std::optional<Project> stored() { return repository_->findProject(project_.id).get(); }

  // Waits for onDone of the dialog's action.
  bool waitDone(const std::optional<bool>& done) {
    return runMainLoopUntil([&] { return done.has_value(); }, 5000);
  }

  // Declared first because the initializer of repository_ builds the database path from it.
  testing::TempDir dir_;
  std::shared_ptr<ProjectRepository> repository_ =
      std::make_shared<ProjectRepository>(AppDatabase::open(dir_ / "tandrel.sqlite"));
  Project project_;
};

TEST_F(ProjectDialogsTest, RenameStoresTheTrimmedNameAndIgnoresCancelAndEmpty) {
  const std::vector<std::pair<std::string, std::function<void(TextInputDialog&)>>> ignored{
      {"cancel", [](TextInputDialog& d) { d.cancelButton().clicked(); }},
      {"empty", [](TextInputDialog& d) {
         d.field().set_text("   ");
         d.confirmButton().clicked();
       }}};
  for (const auto& [name, close] : ignored) {
    bool called = false;
    auto* dialog =
        promptRenameProject(*context_, repository_, project_, [&](bool) { called = true; });
    EXPECT_EQ(dialog->field().get_text(), "Trip");
    close(*dialog);
    // No callback is expected, so there is nothing to wait for; the loop just runs long enough for
    // a wrong one to show up.
    testing::pumpFor(50);
    EXPECT_FALSE(called) << name;
    EXPECT_EQ(stored()->name, "Trip") << name;
  }

  std::optional<bool> done;
  auto* dialog = promptRenameProject(*context_, repository_, project_, [&](bool ok) { done = ok; });
  dialog->field().set_text("  Summer trip ");
  // Activating the field, as Enter does, must confirm like the button.
  dialog->field().activate();
  ASSERT_TRUE(waitDone(done));
  EXPECT_TRUE(*done);
  EXPECT_EQ(stored()->name, "Summer trip");
  // A rename changes the name only; the folder path stays as created.
  EXPECT_EQ(stored()->rootPath, project_.rootPath);
}

TEST_F(ProjectDialogsTest, DeleteOffersCancelKeepFilesAndDeleteWithFiles) {
  auto* dialog = confirmDeleteProject(*context_, repository_, project_);
  EXPECT_EQ(dialog->get_title(), "Delete \"Trip\"?");
  auto buttons = dialog->get_action_area()->get_children();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0], &dialog->cancelButton());
  EXPECT_EQ(buttons[1], &dialog->keepFilesButton());
  EXPECT_EQ(buttons[2], &dialog->confirmButton());
  EXPECT_TRUE(dialog->confirmButton().get_style_context()->has_class("destructive-action"));
  dialog->cancelButton().clicked();
  testing::pumpFor(50);
  EXPECT_TRUE(stored());

  std::optional<bool> kept;
  confirmDeleteProject(*context_, repository_, project_, [&](bool ok) { kept = ok; })
      ->keepFilesButton()
      .clicked();
  ASSERT_TRUE(waitDone(kept));
  EXPECT_TRUE(*kept);
  EXPECT_FALSE(stored());
  EXPECT_TRUE(fs::is_directory(project_.rootPath));

  // stored() and the folder check go through project_, so it must name the new project; the first
  // has lost its row but kept its folder.
  project_ = repository_->createProject("Gone", (dir_ / "work").string());
  std::optional<bool> deleted;
  confirmDeleteProject(*context_, repository_, project_, [&](bool ok) { deleted = ok; })
      ->confirmButton()
      .clicked();
  ASSERT_TRUE(waitDone(deleted));
  EXPECT_FALSE(stored());
  EXPECT_FALSE(fs::exists(project_.rootPath));
}

}  // namespace
}  // namespace tandrel
