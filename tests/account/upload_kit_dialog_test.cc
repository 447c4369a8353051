/*
 * Tests the dialog that gathers what a user needs to upload one scheduled reel: the video file,
 * the texts to copy, the upload page and the actions that settle the schedule. Opening is
 * asynchronous, so each test stores its rows first, opens the kit by schedule id and waits for the
 * dialog. Actions are checked in the database as well as on screen: a successful one closes the
 * kit, a failed one leaves it open with an error.
 */
#include "account/ui/upload_kit_dialog.h"

#include "account/schedule_platform.h"
#include "schedule_ui_fixture.h"

namespace tandrel {
namespace {

using testing::shownDialog;
using testing::utcInstant;

class UploadKitTest : public testing::ScheduleUi {
 protected:
  // The dialog arrives through the callback once its data is loaded. Null comes back if the wait
  // runs out, so callers assert on the result before they use it.
  UploadKitDialog* open(const std::string& scheduleId) {
    UploadKitDialog* shown = nullptr;
    openUploadKit(context(), container(), scheduleId,
                  [&](UploadKitDialog* dialog) { shown = dialog; });
    EXPECT_TRUE(testing::waitUntil([&] { return shown != nullptr; }));
    return shown;
  }
  // The id is made from the creation time, so exports in one test need different times: 100 gives
  // "e100". That time also decides which export is the newest.
  void addExport(const std::string& reelId, std::optional<std::string> path,
                 std::optional<std::string> driveLink, int64_t createdSeconds) {
    db_.db->run([&](DbSession& s) {
      s.insert(ExportRow{"e" + std::to_string(createdSeconds), reelId, "tiktok", path, std::nullopt,
                         driveLink, "done", DateTime::fromSeconds(createdSeconds)});
    });
  }
  static std::string labelText(Gtk::Widget& root, const std::string& name) {
    auto* label = dynamic_cast<Gtk::Label*>(testing::findWidgetByName(root, name));
    return label ? label->get_text().raw() : std::string("<none>");
  }
  static bool hasLabel(Gtk::Widget& root, const std::string& text) {
    for (auto* label : testing::findWidgets<Gtk::Label>(root)) {
      if (label->get_text() == text) return true;
    }
    return false;
  }
  testing::TempDir dir_;
};

TEST_F(UploadKitTest, ShowsTheNewestExportsFileOverTheRenderAndOnlyFilesThatExist) {
  const auto render = dir_ / "render.mp4";
  const auto exported = dir_ / "export.mp4";
  testing::writeFile(render, "r");
  testing::writeFile(exported, "e");
  addReel("r1", "Launch", render.string());
  // This older export has no file on disk. The newer one below does, and so does the render, so
  // the kit has to choose between two usable files.
  addExport("r1", (dir_ / "old-export.mp4").string(), std::nullopt, 100);
  addExport("r1", exported.string(), "https://drive.example/file/1", 200);
  const auto withExport = schedule("r1", utcInstant("2027-01-11T12:00:00Z"));
  addReel("r2", "Gone", (dir_ / "deleted.mp4").string());
  const auto withoutFile = schedule("r2", utcInstant("2027-01-11T12:00:00Z"), "other");

  auto* kit = open(withExport.id);
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->data().videoFile, exported.string());
  EXPECT_EQ(labelText(*kit, "upload-kit-video"), exported.string());
  EXPECT_NE(kit->revealButton(), nullptr);
  EXPECT_TRUE(hasLabel(*kit, "File on Google Drive"));
  // 12:00 UTC is 19:00 local, and the date reads day before month: 11 January.
  EXPECT_EQ(labelText(*kit, "upload-kit-summary"), "TikTok • 11/1 19:00 • Scheduled");
  ASSERT_NE(kit->uploadPageButton(), nullptr);
  kit->uploadPageButton()->clicked();
  // The fixture records opened links, so comparing the whole list also shows that one click opened
  // just one page.
  EXPECT_EQ(links_,
            (std::vector<std::string>{*schedulePlatformUploadPage(SchedulePlatform::tiktok)}));
  window_.screenshot("upload_kit");
  kit->hide();

  // The render file was deleted, and there is no export: no file at all;
  // and "other" has no upload page.
  kit = open(withoutFile.id);
  ASSERT_NE(kit, nullptr);
  EXPECT_FALSE(kit->data().videoFile);
  EXPECT_EQ(labelText(*kit, "upload-kit-video"), "No rendered/exported file yet");
  EXPECT_EQ(kit->revealButton(), nullptr);
  EXPECT_EQ(kit->uploadPageButton(), nullptr);
  EXPECT_FALSE(hasLabel(*kit, "File on Google Drive"));
  kit->hide();

  // A schedule deleted before the kit opens gives no dialog.
  bool shown = false;
  // Waits for the removal to finish, so the kit is certain to look for a row that is gone.
  schedules().remove(withoutFile.id).get();
  openUploadKit(context(), container(), withoutFile.id, [&](UploadKitDialog*) { shown = true; });
  testing::settle();
  testing::pumpFor(100);
  EXPECT_FALSE(shown);
}

TEST_F(UploadKitTest, CopiesStoredValuesAndNothingForAnEmptyOne) {
  addReel("r1", "Launch");
  // Written by SQL because addReel() sets no post texts. The caption is stored as an empty string,
  // which the kit must treat like a missing one.
  db_.db->run([](DbSession& s) {
    s.customStatement(
        "UPDATE reels SET post_title = 'Big news', post_caption = '' WHERE id = 'r1'");
  });
  auto* kit = open(schedule("r1", utcInstant("2027-01-11T12:00:00Z")).id);
  ASSERT_NE(kit, nullptr);
  auto clipboard = Gtk::Clipboard::get();
  kit->copyButton(0).clicked();
  EXPECT_EQ(clipboard->wait_for_text(), "Big news");
  EXPECT_TRUE(testing::waitUntil([&] {
    const auto& shown = kit->messageHost().shownMessage();
    return shown && shown->text == "Title copied";
  }));
  // A marker in the clipboard: the next two buttons have nothing to copy, and must leave it there
  // rather than clear it.
  clipboard->set_text("before");
  kit->copyButton(1).clicked();
  kit->copyButton(2).clicked();
  EXPECT_EQ(clipboard->wait_for_text(), "before");
  EXPECT_TRUE(hasLabel(*kit, "(no caption yet)"));
}

TEST_F(UploadKitTest, ActionsWriteAndClose) {
  addReel("r1", "Launch");
  const auto at = utcInstant("2027-01-11T12:00:00Z");

  auto row = schedule("r1", at);
  auto* kit = open(row.id);
  kit->chooseSnooze(2);  // Tomorrow
  ASSERT_TRUE(testing::waitUntil([&] { return !kit->get_visible(); }));
  EXPECT_EQ(stored(row.id).status, "due");
  ASSERT_TRUE(stored(row.id).snoozedUntil);
  // Counted from the current time, not from the planned one: 03:00 UTC on the 10th becomes 03:00
  // on the 11th. The status has to be "due" as well, since a snooze gives a reminder only in that
  // status.
  EXPECT_EQ(stored(row.id).snoozedUntil->seconds(), now_.seconds() + int64_t{24} * 3600);

  kit = open(row.id);
  kit->uploadedButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !kit->get_visible(); }));
  EXPECT_EQ(stored(row.id).status, "done");
  // Finishing clears the snooze, so no old reminder time stays with the row.
  EXPECT_FALSE(stored(row.id).snoozedUntil);

  // The row is already done, yet it can still be skipped: the action does not depend on the status
  // before it.
  kit = open(row.id);
  kit->skipButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !kit->get_visible(); }));
  EXPECT_EQ(stored(row.id).status, "skipped");

  kit = open(row.id);
  kit->deleteButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !kit->get_visible(); }));
  EXPECT_FALSE(schedules().findWithReel(row.id).get());
}

TEST_F(UploadKitTest, AFailedWriteShowsTheErrorAndKeepsTheDialog) {
  addReel("r1", "Launch");
  const auto row = schedule("r1", utcInstant("2027-01-11T12:00:00Z"));
  auto* kit = open(row.id);
  // Installed only after the schedule is stored and the kit is open. From here on SQLite refuses
  // each update of the table, while reads still work, so the row can be checked at the end.
  db_.db->run([](DbSession& s) {
    s.customStatement(
        "CREATE TRIGGER refuse BEFORE UPDATE ON schedules BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
  });
  kit->uploadedButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return kit->messageHost().shownMessage().has_value(); }));
  EXPECT_TRUE(kit->messageHost().shownMessage()->error);
  // Gives a mistaken close time to happen before the dialog is checked.
  testing::settle();
  EXPECT_TRUE(kit->get_visible());
  EXPECT_EQ(stored(row.id).status, "scheduled");
}

}  // namespace
}  // namespace tandrel
