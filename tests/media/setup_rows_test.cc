/*
 * Checks the rows of the set-up screens as separate widgets: model choice, tool status, encoder
 * status and folder. The tests push state in through setters and read back what the row shows,
 * mostly without a window. A window is opened where a click or a real width matters. The folder
 * row looks up free space in the background, so its test pumps the main loop before judging the
 * result.
 */
#include "media/ui/setup_rows.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "controls/ui/linear_progress.h"
#include "core/formatting.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::TestWindow;

// Makes a job with just the fields the rows are tested on. A missing progress stands for a
// download whose share is not yet known.
Job downloadJob(JobStatus status, std::optional<double> progress,
                std::optional<std::string> statusText = std::nullopt) {
  Job job;
  job.id = "j";
  job.status = status;
  job.progress = progress;
  job.statusText = std::move(statusText);
  return job;
}

TEST(SetupRows, ModelRowShowsInstalledDownloadOrProgress) {
  testing::ensureThemedGtk();
  // The progress text joins a rounded percentage and the status: 0.456 with "12.0 MB" gives "46% ·
  // 12.0 MB". An empty status also drops the separator, and a job without progress shows an
  // ellipsis. While a download is there, neither the installed mark nor the button is shown.
  struct Case {
    const char* name;
    bool selected, installed;
    std::optional<Job> download;
    bool installedShown, buttonShown;
    std::optional<std::string> progress;
  } cases[] = {
      {"installed and selected", true, true, std::nullopt, true, false, std::nullopt},
      {"missing", false, false, std::nullopt, false, true, std::nullopt},
      {"queued", false, false, downloadJob(JobStatus::queued, std::nullopt), false, false, "…"},
      {"running with status", true, false, downloadJob(JobStatus::running, 0.456, "12.0 MB"), false,
       false, "46% · 12.0 MB"},
      {"running without status", true, false, downloadJob(JobStatus::running, 0.456, ""), false,
       false, "46%"},
  };
  int selected = 0;
  int downloads = 0;
  // One row serves all the cases, so setState must also clear what an earlier state left behind,
  // not just add to it.
  ModelChoiceRow row(
      WhisperModel::small, true, [&] { ++selected; }, [&] { ++downloads; });
  EXPECT_EQ(row.labelText(), "Small · 466 MB");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row.setState(c.selected, c.installed, c.download);
    EXPECT_EQ(row.selected(), c.selected);
    EXPECT_EQ(row.installedShown(), c.installedShown);
    EXPECT_EQ(row.downloadButtonShown(), c.buttonShown);
    // Stops the test on a mismatch, because the lines below dereference the progress row.
    ASSERT_EQ(row.progressRow() != nullptr, c.progress.has_value());
    if (c.progress) {
      EXPECT_EQ(row.progressRow()->text(), *c.progress);
      // The bar keeps the exact 0.456 while the text is rounded to 46%. For the queued job both
      // sides are empty.
      EXPECT_EQ(row.progressRow()->bar().fraction(), c.download->progress);
    }
  }

  // The row taps through to on-select; its button to on-download only.
  row.setState(false, false, std::nullopt);
  TestWindow window;
  window.show(row);
  testing::PointerEvents(row).click(30, 10, 1000);
  testing::settle();
  EXPECT_EQ(selected, 1);
  // Fires the click handlers directly, without pointer events. A count of one shows that a single
  // button in the row starts a download.
  for (auto* button : testing::findWidgets<Gtk::Button>(row)) button->clicked();
  EXPECT_EQ(downloads, 1);
}

// The ready mark gives way to a trailing widget or a running download, and returns when that is
// taken away. Before the first setState the row already reads as not found.
TEST(SetupRows, ToolRowShowsReadyOnlyWithoutActionOrDownload) {
  testing::ensureThemedGtk();
  ToolStatusRow row("FFmpeg");
  EXPECT_EQ(row.lineText(), currentTexts().toolNotFoundSetPath());
  EXPECT_FALSE(row.readyShown());
  row.setState(false, "", "Missing here");
  EXPECT_EQ(row.lineText(), "Missing here");

  row.setState(true, "Rendering");
  EXPECT_EQ(row.lineText(), "Rendering");
  EXPECT_TRUE(row.readyShown());
  auto* button = Gtk::manage(new Gtk::Button("Update"));
  row.setTrailing(button);
  EXPECT_FALSE(row.readyShown());
  EXPECT_TRUE(button->get_visible());
  // Passing null removes the trailing widget, and the ready state set earlier must still be
  // remembered.
  row.setTrailing(nullptr);
  EXPECT_TRUE(row.readyShown());
  row.setDownload(downloadJob(JobStatus::running, 0.5));
  EXPECT_FALSE(row.readyShown());
  ASSERT_NE(row.progressRow(), nullptr);
  EXPECT_EQ(row.progressRow()->text(), "50%");
  row.setDownload(std::nullopt);
  EXPECT_EQ(row.progressRow(), nullptr);
  EXPECT_TRUE(row.readyShown());
}

TEST(SetupRows, EncoderRowFollowsTheProbe) {
  testing::ensureThemedGtk();
  using Encoders = AsyncValue<std::vector<VideoEncoder>>;
  int retries = 0;
  EncoderStatusRow row([&] { ++retries; });
  EXPECT_TRUE(row.checking());
  EXPECT_FALSE(row.retryShown());
  EXPECT_EQ(row.lineText(), currentTexts().encoderChecking());

  // An empty probe result and a failed probe must look the same to the user: no working encoder,
  // and a way to try again.
  for (const auto& none :
       {Encoders::data({}), Encoders::failure(std::make_exception_ptr(std::runtime_error("x")))}) {
    row.setEncoders(none);
    EXPECT_FALSE(row.checking());
    EXPECT_FALSE(row.ready());
    EXPECT_TRUE(row.retryShown());
    EXPECT_EQ(row.lineText(), currentTexts().encoderNoneWorking());
  }
  // The row has been given two results by now, so a count of one also shows that the retry handler
  // was not connected again with each update.
  for (auto* button : testing::findWidgets<Gtk::Button>(row)) button->clicked();
  EXPECT_EQ(retries, 1);
  row.setEncoders(Encoders::data({}).refreshing());
  EXPECT_TRUE(row.checking()) << "a retried probe shows the ring until it answers";
  EXPECT_FALSE(row.retryShown());

  // The first entry of the list is the one named as in use, so x264 is expected here although
  // nvenc is also present.
  row.setEncoders(Encoders::data({VideoEncoder::x264, VideoEncoder::nvenc}));
  EXPECT_TRUE(row.ready());
  EXPECT_FALSE(row.retryShown());
  EXPECT_EQ(row.lineText(),
            currentTexts().encoderInUse(std::string(videoEncoderLabel(VideoEncoder::x264))));
}

TEST(SetupRows, FolderRowAsksForFreeSpaceOnlyForAPath) {
  testing::ensureThemedGtk();
  // Atomic so that a lookup running on another thread can raise it while the test reads it.
  std::atomic<int> asked = 0;
  std::optional<int64_t> answer = 2048;
  bool failing = false;
  FolderRow row(
      "Export folder", "None", [] {},
      [&](const std::string& path) {
        ++asked;
        if (failing) throw std::runtime_error("df failed");
        return path == "/data" ? answer : std::nullopt;
      });
  EXPECT_EQ(row.pathText(), "None");
  row.setPath(std::nullopt);
  EXPECT_FALSE(row.resetShown());
  // Gives a lookup that was wrongly started time to run, since the count would be zero right after
  // the call in either case.
  testing::pumpFor(50);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(row.freeSpaceShown());

  row.setPath("/data");
  ASSERT_TRUE(testing::waitUntil([&] { return row.freeSpaceShown(); }));
  EXPECT_EQ(row.freeSpaceText(), currentTexts().storageFreeSpace(formatBytes(2048)));
  row.setPath("/data");
  testing::pumpFor(50);
  EXPECT_EQ(asked, 1) << "the same path is not asked for again";

  // A missing or failing answer shows nothing.
  for (bool fail : {false, true}) {
    failing = fail;
    // The path changes in both rounds, from /data to /elsewhere and back, because an unchanged
    // path would not be looked up again. The first round gets an empty answer and the second an
    // exception.
    row.setPath(fail ? "/data" : "/elsewhere");
    // Checked before pumping as well: the figure for the old path must vanish at once and not
    // stand beside the new path while the lookup runs.
    EXPECT_FALSE(row.freeSpaceShown());
    testing::pumpFor(100);
    EXPECT_FALSE(row.freeSpaceShown());
  }
  row.setPath(std::nullopt);
  EXPECT_EQ(row.pathText(), "None");
  bool reset = false;
  // The reset control depends on a handler being set, not on a path. It was hidden at the start
  // without one and appears here although the path is empty.
  row.setOnReset([&] { reset = true; });
  EXPECT_TRUE(row.resetShown());
}

TEST(SetupRows, ALongFolderPathEndsInAnEllipsis) {
  testing::ensureThemedGtk();
  TestWindow window(320, 200);
  auto* row = Gtk::manage(new FolderRow(
      "Work folder", std::nullopt, [] {}, [](const std::string&) { return std::nullopt; }));
  // Thirty parts of 26 characters make 780, far more than fits in a window 320 wide.
  std::string path;
  for (int i = 0; i < 30; ++i) path += "/a-rather-long-folder-name";
  row->setPath(path);
  row->set_valign(Gtk::ALIGN_START);
  window.show(*row);
  EXPECT_LE(row->get_allocated_width(), 320);
  // Just the drawn layout is shortened. The label must still hold the full path as its text.
  EXPECT_TRUE(const_cast<Gtk::Label&>(row->pathLabel()).get_layout()->is_ellipsized());
  EXPECT_EQ(row->pathLabel().get_text(), path);
}

}  // namespace
}  // namespace tandrel
