/*
 * Builds the export history card from hand-made entries and checks the buttons, subtitle and icon
 * of each row, and that the Drive button hands its link to the opener. Rows and their parts are
 * looked up by widget name, so those names are part of what the tests depend on. The time zone is
 * set for each test and put back afterwards, because the subtitle shows local time.
 */
#include "render/ui/export_history_card.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "core/export_repository.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

// Runs with a fixed local time zone (UTC+7, no daylight saving).
class ExportHistoryCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureGtk();
    // The value is copied into a string, since the pointer from getenv may stop being valid once
    // setenv changes the variable.
    if (const char* tz = std::getenv("TZ")) previousTz_ = tz;
    setenv("TZ", "Asia/Jakarta", 1);
    // Makes the C library take up the new zone.
    tzset();
  }
  void TearDown() override {
    if (previousTz_) {
      setenv("TZ", previousTz_->c_str(), 1);
    } else {
      // A variable that was not set before is removed, so later tests find the environment as it
      // was.
      unsetenv("TZ");
    }
    tzset();
  }

  static ExportHistoryEntry entry(std::optional<std::string> path, std::optional<std::string> link,
                                  std::string status) {
    ExportHistoryEntry e;
    e.reel.title = "Day 1";
    e.exportRow.preset = "TikTok";
    e.exportRow.localPath = std::move(path);
    e.exportRow.driveLink = std::move(link);
    e.exportRow.status = std::move(status);
    // 2024-05-01 07:03:00 UTC
    e.exportRow.createdAt = DateTime{std::chrono::seconds(1714547000 - 20), true};
    return e;
  }

  std::optional<std::string> previousTz_;
  testing::TempDir dir_;
};

std::vector<std::string> buttonNames(Gtk::Widget& row) {
  std::vector<std::string> names;
  for (auto* button : testing::findWidgets<Gtk::Button>(row)) names.push_back(button->get_name());
  return names;
}

TEST_F(ExportHistoryCardTest, RowsShowUploadStateTimePathAndTheButtonsThatApply) {
  const std::string file = (dir_ / "clip.mp4").string();
  std::ofstream(file) << "video";
  // This path is never created: a row with a path but no file on disk keeps the path in its
  // subtitle and gets no file manager button.
  const std::string missing = (dir_ / "gone.mp4").string();
  // The opener may be called from another thread, so the list is guarded by a lock while the test
  // waits.
  std::mutex opened;
  std::vector<std::string> openedLinks;
  ExportHistoryCard card(
      {entry(file, "https://drive.test/x", "uploaded"), entry(missing, std::nullopt, "rendered"),
       entry(std::nullopt, std::nullopt, "uploaded")},
      [&](const std::string& url) {
        std::lock_guard lock(opened);
        openedLinks.push_back(url);
        return true;
      });
  const auto rows = testing::findWidgets<Gtk::Box>(card);
  std::vector<Gtk::Box*> exportRows;
  for (auto* box : rows) {
    // The card holds other boxes too, so the rows are picked out by name.
    if (box->get_name() == "export-row") exportRows.push_back(box);
  }
  ASSERT_EQ(exportRows.size(), 3u);

  EXPECT_EQ(buttonNames(*exportRows[0]),
            (std::vector<std::string>{"copy-drive-link", "open-in-drive", "show-in-file-manager"}));
  EXPECT_EQ(buttonNames(*exportRows[1]), std::vector<std::string>{});
  // This entry is uploaded but has no link or path, so it gets the cloud icon and no buttons: the
  // icon follows the status, the buttons follow the link and the file.
  EXPECT_EQ(buttonNames(*exportRows[2]), std::vector<std::string>{});

  const auto subtitle = [](Gtk::Widget& row) {
    return std::string(
        static_cast<Gtk::Label*>(testing::findWidgetByName(row, "export-subtitle"))->get_text());
  };
  EXPECT_EQ(subtitle(*exportRows[0]), "TikTok • 2024-05-01 14:03 • " + file);
  EXPECT_EQ(subtitle(*exportRows[1]), "TikTok • 2024-05-01 14:03 • " + missing);
  // With no path the text stops after the time, without a trailing separator.
  EXPECT_EQ(subtitle(*exportRows[2]), "TikTok • 2024-05-01 14:03");

  const auto iconOf = [](Gtk::Widget& row) {
    return testing::findWidgets<MaterialIcon>(row).front();
  };
  EXPECT_EQ(iconOf(*exportRows[0])->name(), "cloud_done");
  EXPECT_EQ(iconOf(*exportRows[1])->name(), "movie");
  EXPECT_EQ(iconOf(*exportRows[2])->name(), "cloud_done");

  // The Drive link opens through the link opener.
  static_cast<Gtk::Button*>(testing::findWidgetByName(*exportRows[0], "open-in-drive"))->clicked();
  ASSERT_TRUE(testing::waitUntil([&] {
    std::lock_guard lock(opened);
    return !openedLinks.empty();
  }));
  EXPECT_EQ(openedLinks, std::vector<std::string>{"https://drive.test/x"});
}

TEST_F(ExportHistoryCardTest, NoExportsShowsOnlyTheEmptyState) {
  ExportHistoryCard card({}, [](const std::string&) { return true; });
  EXPECT_EQ(testing::findWidgets<EmptyStateView>(card).size(), 1u);
  for (auto* box : testing::findWidgets<Gtk::Box>(card)) EXPECT_NE(box->get_name(), "export-row");
}

}  // namespace
}  // namespace tandrel
