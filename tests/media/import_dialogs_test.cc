/*
 * Drives the import dialogs as a user would, in a GTK window over a temporary database, and checks
 * what they leave behind: queued jobs, stored settings and the runs logged by a fake yt-dlp. The
 * link dialog's typing delay runs on timers that the test fires by hand, while its probes are real
 * child processes. A test therefore fires the timer or submits, then waits with a time limit until
 * the answer is in. The last test needs no dialog and fetches thumbnails from a local HTTP server.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>

#include "../core/db_test_support.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/option_tile.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/http_client.h"
#include "core/job.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/settings_notifier.h"
#include "core/settings_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_locator.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "media/import_providers.h"
#include "media/ui/auto_transcribe_toggle.h"
#include "media/ui/import_source_dialog.h"
#include "media/ui/link_thumbnail.h"
#include "media/ui/url_import_dialog.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Timers the test fires by hand.
struct ManualTimers {
  // Shared by the list and the cancel function, so cancelling stays valid however long the dialog
  // keeps that function.
  struct Pending {
    int ms = 0;
    std::function<void()> fire;
    // Also set when the timer fires, so it really means "no longer pending".
    bool cancelled = false;
  };
  // Entries are not removed, so the size counts the timers ever started: two started with the
  // first cancelled gives size 2 but live() 1.
  std::vector<std::shared_ptr<Pending>> started;

  // The returned function keeps a pointer to this object, which must therefore outlive the dialog
  // that uses it.
  OneShotTimer timer() {
    return [this](int ms, std::function<void()> fire) -> std::function<void()> {
      auto pending = std::make_shared<Pending>(Pending{ms, std::move(fire)});
      started.push_back(pending);
      return [pending] { pending->cancelled = true; };
    };
  }
  int live() const {
    return static_cast<int>(
        std::count_if(started.begin(), started.end(), [](const auto& p) { return !p->cancelled; }));
  }
  // Fires the last timer that is still pending.
  void fireLast() {
    // Goes from the newest back and marks the timer before calling it, so live() no longer counts
    // it while its callback runs.
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if ((*it)->cancelled) continue;
      (*it)->cancelled = true;
      (*it)->fire();
      // The callback may start another timer and grow the vector, which can invalidate the
      // iterator, so the loop must not go on.
      return;
    }
    ADD_FAILURE() << "no pending timer";
  }
};

// A container over a temporary data folder with one project, the real
// database and job queue, the fake yt-dlp (logging its runs), a models
// folder and an English window holding a context widget.
class ImportDialogs : public ::testing::Test {
 protected:
  ImportDialogs() {
    testing::ensureThemedGtk();
    // yt-dlp is pinned to the fixture script, and the short PATH keeps tools from the user's own
    // folders out of the test.
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    locator.overrides = {{Tool::ytDlp, testing::fixturePath("bin/yt-dlp").string()}};
    AppPaths paths(dir_.path(), dir_ / "work");
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    project_ = testing::sampleProject("p1");
    project_.rootPath = (dir_ / "project").string();
    db_->run([&](DbSession& s) { s.insert(project_); });
    // Kept as a member so that makeContainer can build a second container over the same database
    // and folders. The model store gets a loopback URL, so a download would not leave the machine.
    overrides_ = {
        appPathsProvider.overrideWithValue(paths),
        databaseProvider.overrideWithValue(db_),
        toolLocatorProvider.overrideWithValue(locator),
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            std::make_shared<const HttpClient>(), paths.modelsDir(), "https://127.0.0.1:9/repo")),
    };
    makeContainer();
  }

  // Disposes of the queue while the container, the database and the temporary folder still exist;
  // the members are destroyed only after this body.
  ~ImportDialogs() override { container_->read(jobQueueProvider)->dispose(); }

  // Runs once from the constructor and again from a test that needs more overrides. The second run
  // replaces the container and the window, so widgets and providers taken before it must not be
  // used afterwards.
  void makeContainer(std::vector<ProviderOverride> more = {}) {
    auto all = overrides_;
    for (auto& o : more) all.push_back(std::move(o));
    container_.emplace(std::move(all));
    window_.emplace(560, 400);
    // Set before the content is shown, so its widgets find English texts whatever the machine's
    // locale is.
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    // Managed widgets belong to the parent they are added to; host_ and context_ are plain
    // pointers that hold only as long as the window.
    host_ = Gtk::make_managed<MessageBarHost>();
    context_ = Gtk::make_managed<Gtk::Button>("context");
    host_->add(*context_);
    window_->show(*host_);
  }

  // Makes a model count as installed without real data: the empty file is stretched to one byte
  // above kIncompleteModelBytes. The refresh then gives later readers a new store, while a widget
  // built earlier keeps the one it was handed.
  void installModel(const std::string& name) {
    const auto file = paths().modelsDir() / ("ggml-" + name + ".bin");
    fs::create_directories(file.parent_path());
    testing::writeFile(file, "");
    fs::resize_file(file, WhisperModelStore::kIncompleteModelBytes + 1);
    container_->refresh(whisperModelStoreProvider);
  }
  AppPaths paths() { return container_->read(appPathsProvider); }
  // Reads the database and not the notifier's state, so it proves that a setting was written;
  // nullopt means there is no row.
  std::optional<std::string> stored(const std::string& key) {
    const auto values = container_->read(settingsRepositoryProvider)->loadAll().get();
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  // Counts log lines. Before the first run there is no file, getline fails at once and the result
  // is 0.
  int ytDlpRuns() const {
    std::ifstream in(log_);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }
  // Hands the dialog the manual timers, so no probe starts by the passing of time, and counts its
  // closing in urlClosed_.
  UrlImportDialog& openUrlDialog() {
    urlDialog_ = new UrlImportDialog(
        *context_, *container_, project_, [this] { ++urlClosed_; }, timers_.timer());
    urlDialog_->show_all();
    return *urlDialog_;
  }
  std::string fieldText() { return urlDialog_->field().get_buffer()->get_text(); }

  // Declared first and so destroyed last: the log, the database and the project all lie inside
  // this folder.
  testing::TempDir dir_;
  fs::path log_ = dir_ / "ytdlp.log";
  // Child processes inherit the variable, which is how the fake yt-dlp learns where to log.
  testing::ScopedEnv logEnv_{"TANDREL_FAKE_YTDLP_LOG", log_.string()};
  std::shared_ptr<AppDatabase> db_;
  Project project_;
  std::vector<ProviderOverride> overrides_;
  std::optional<Container> container_;
  // Declared after the container, so the window and its widgets go first.
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  Gtk::Button* context_ = nullptr;
  ManualTimers timers_;
  UrlImportDialog* urlDialog_ = nullptr;
  int urlClosed_ = 0;
};

// Checks visibility as well as type, because a dialog that was closed may still be among the
// toplevels while hidden.
ImportSourceDialog* openedChooser() {
  for (auto* window : testing::toplevelWindows()) {
    if (auto* dialog = dynamic_cast<ImportSourceDialog*>(window); dialog && dialog->is_visible())
      return dialog;
  }
  return nullptr;
}

TEST_F(ImportDialogs, ChooserRunsOnlyWhatWasChosen) {
  int local = 0;
  int done = 0;
  enum class Answer { cancel, escape, local };
  for (const Answer answer : {Answer::cancel, Answer::escape, Answer::local}) {
    chooseImportSource(
        *context_, *container_, project_, [&] { ++local; }, [&] { ++done; });
    ASSERT_TRUE(testing::waitUntil([] { return openedChooser() != nullptr; }));
    auto* dialog = openedChooser();
    // No Drive import yet: the tile is disabled and says what it would do.
    EXPECT_FALSE(dialog->tile(ImportSource::drive).get_sensitive());
    EXPECT_EQ(dialog->tile(ImportSource::drive).get_tooltip_text(), "Pick files from Google Drive");
    switch (answer) {
      case Answer::cancel:
        dialog->response(Gtk::RESPONSE_CANCEL);
        break;
      case Answer::escape:
        testing::tapKey(*dialog, GDK_KEY_Escape);
        break;
      case Answer::local:
        dialog->tile(ImportSource::local).clicked();
        break;
    }
    // The next round must not start before this chooser is gone, or openedChooser could return the
    // old one.
    ASSERT_TRUE(testing::waitUntil([] { return openedChooser() == nullptr; }));
    testing::settle();
  }
  // Three rounds: the done callback runs for each way out, the local one for its tile alone.
  EXPECT_EQ(local, 1);
  EXPECT_EQ(done, 3);
  // Neither a link dialog nor anything else was opened.
  for (auto* window : testing::toplevelWindows()) {
    EXPECT_FALSE(dynamic_cast<UrlImportDialog*>(window) != nullptr && window->is_visible());
  }
}

TEST_F(ImportDialogs, ChooserOpensTheDriveImportOnceThereIsOne) {
  std::vector<std::string> opened;
  // Builds the container anew, since the opener has to be in place before the chooser reads it.
  // This opener calls done itself, as a real import would on ending, so the wait below shows that
  // the chooser passed the callback on.
  makeContainer({driveImportOpenerProvider.overrideWithValue(DriveImportOpener(
      [&](Gtk::Widget&, Container&, const Project& project, std::function<void()> done) {
        opened.push_back(project.id);
        done();
      }))});
  int local = 0;
  bool done = false;
  chooseImportSource(
      *context_, *container_, project_, [&] { ++local; }, [&] { done = true; });
  ASSERT_TRUE(testing::waitUntil([] { return openedChooser() != nullptr; }));
  auto& drive = openedChooser()->tile(ImportSource::drive);
  EXPECT_TRUE(drive.get_sensitive());
  drive.clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return done; }));
  EXPECT_EQ(opened, std::vector<std::string>{"p1"});
  EXPECT_EQ(local, 0);
}

TEST_F(ImportDialogs, ToggleWritesTheSettingAndTellsTheModelState) {
  const auto shared = container_->notifier(settingsProvider)->sharedSettings();
  auto& settings = *shared;
  // Both layouts run the same steps. Each round flips the setting and flips it back, so the second
  // starts from the same state as the first.
  for (const bool compact : {false, true}) {
    auto* toggle =
        Gtk::make_managed<AutoTranscribeToggle>(compact, AppLocalizations::forLocale("en"), shared,
                                                container_->read(whisperModelStoreProvider));
    window_->show(*toggle);
    EXPECT_EQ(toggle->statusText(),
              "No transcription model is installed. The video still comes in; you can "
              "transcribe it later.");
    const bool before = settings.state().autoTranscribe;
    toggle->toggle().set_active(!before);
    // The change is asynchronous: the state has to follow before the stored row is compared. If
    // the setting was on, the row reads "false" here and "true" after the second flip.
    ASSERT_TRUE(testing::waitUntil([&] { return settings.state().autoTranscribe != before; }));
    EXPECT_EQ(stored("auto_transcribe"), before ? "false" : "true");
    EXPECT_EQ(toggle->toggle().get_active(), !before);
    toggle->toggle().set_active(before);
    ASSERT_TRUE(testing::waitUntil([&] { return settings.state().autoTranscribe == before; }));
    EXPECT_EQ(stored("auto_transcribe"), before ? "true" : "false");
  }
  // Preferred base is missing, small is installed: small is the one in use.
  installModel("small");
  // A new toggle, because the earlier ones hold the store from before the model was installed.
  AutoTranscribeToggle card(false, AppLocalizations::forLocale("en"), shared,
                            container_->read(whisperModelStoreProvider));
  EXPECT_EQ(card.statusText(),
            "Text is made offline with the Small model as soon as the video is in.");
}

// A label with the text is shown: it and every widget above it visible.
bool labelShown(Gtk::Widget& root, const std::string& text) {
  for (auto* label : testing::findWidgets<Gtk::Label>(root)) {
    if (label->get_text() == text && label->is_visible()) return true;
  }
  return false;
}

TEST_F(ImportDialogs, UrlDialogProbesOneLinkOnceAfterTheWait) {
  auto& dialog = openUrlDialog();
  // With no link in the field there is nothing to download.
  EXPECT_FALSE(dialog.downloadButton().get_sensitive());
  dialog.setText("https://www.youtube.com/watch/vid");
  dialog.setText("https://www.youtube.com/watch/video");
  // Typing restarted the wait: one live timer of 600 ms.
  ASSERT_EQ(timers_.started.size(), 2u);
  EXPECT_EQ(timers_.live(), 1);
  EXPECT_EQ(timers_.started.back()->ms, 600);
  EXPECT_EQ(ytDlpRuns(), 0);
  // The download does not depend on the probe: the button works while the wait still runs.
  EXPECT_TRUE(dialog.downloadButton().get_sensitive());
  EXPECT_EQ(dialog.downloadButton().get_label(), "Download");
  EXPECT_EQ(dialog.platformChipText(SocialPlatform::youtube), "YouTube");
  EXPECT_TRUE(dialog.platformChipActive(SocialPlatform::youtube));
  EXPECT_FALSE(dialog.platformChipActive(SocialPlatform::x));

  // Stands for the 600 ms passing. The probe begins inside this call, so probing() is already true
  // on the next line.
  timers_.fireLast();
  EXPECT_TRUE(dialog.probing());
  EXPECT_TRUE(labelShown(dialog, AppLocalizations::of(dialog).fetchingVideoInfo()));
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog.probing(); }, 15000));
  EXPECT_FALSE(labelShown(dialog, AppLocalizations::of(dialog).fetchingVideoInfo()));
  ASSERT_TRUE(dialog.info().has_value());
  EXPECT_EQ(dialog.info()->title, "T");
  EXPECT_EQ(ytDlpRuns(), 1);

  // Editing around the probed link does not probe again; the text coming
  // back to the link brings its info back, also after another link was
  // typed for less than the wait.
  dialog.setText("https://www.youtube.com/watch/video\n");
  // The added line break leaves the link itself the same, so no new wait begins.
  EXPECT_EQ(timers_.live(), 0);
  ASSERT_TRUE(dialog.info().has_value());
  EXPECT_EQ(dialog.info()->title, "T");
  // One more letter makes it another link: the info is hidden but kept for the link it belongs to.
  dialog.setText("https://www.youtube.com/watch/videos");
  EXPECT_FALSE(dialog.info().has_value());
  // Back at the probed link, the wait for the longer one is cancelled and the kept info returns,
  // with the run count still at 1.
  dialog.setText("https://www.youtube.com/watch/video");
  EXPECT_EQ(timers_.live(), 0);
  ASSERT_TRUE(dialog.info().has_value());
  EXPECT_EQ(dialog.info()->title, "T");
  EXPECT_EQ(ytDlpRuns(), 1);

  // An answer for a link that is no longer the text's is dropped.
  dialog.submit();
  dialog.setText("https://x.com/u/status/12345");
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog.probing(); }, 15000));
  EXPECT_FALSE(dialog.info().has_value());
  EXPECT_FALSE(dialog.error().has_value());
  // The new link has a wait of its own. It is not fired here, so closing must cancel it.
  EXPECT_EQ(timers_.live(), 1);
  dialog.close();
  EXPECT_EQ(timers_.live(), 0);
  EXPECT_EQ(urlClosed_, 1);
}

TEST_F(ImportDialogs, UrlDialogShowsAFailureAndStillDownloads) {
  auto& dialog = openUrlDialog();
  dialog.setText("https://www.youtube.com/watch/private");
  timers_.fireLast();
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog.probing(); }, 15000));
  ASSERT_TRUE(dialog.error().has_value());
  // The message keeps the word from yt-dlp's failure, so the user can tell why the link did not
  // work.
  EXPECT_NE(dialog.error()->find("private"), std::string::npos) << *dialog.error();
  // The notice shows its text, not an empty strip.
  EXPECT_TRUE(labelShown(dialog, *dialog.error()));
  // A failed probe costs only the preview; the download may still be tried.
  EXPECT_TRUE(dialog.downloadButton().get_sensitive());
}

TEST_F(ImportDialogs, UrlDialogCountsLinksAndQueuesOneDownloadEach) {
  auto& dialog = openUrlDialog();
  // Four links split by a space and a line break, with one repeated. The repeat counts once, which
  // leaves three: two for YouTube and one under the other links.
  dialog.setText(
      "https://www.youtube.com/shorts/first1 https://youtu.be/second\n"
      "https://vimeo.com/third3 https://youtu.be/second");
  // Several links are not probed, so no wait is started.
  EXPECT_EQ(timers_.live(), 0);
  EXPECT_EQ(dialog.downloadButton().get_label(), "Download 3");
  EXPECT_EQ(dialog.platformChipText(SocialPlatform::youtube), "YouTube ×2");
  EXPECT_EQ(dialog.platformChipText(SocialPlatform::other), "Other links");
  EXPECT_TRUE(dialog.platformChipActive(SocialPlatform::other));
  EXPECT_TRUE(labelShown(dialog, AppLocalizations::of(dialog).linksDownloadedInTurn(3)));
  dialog.qualityChip(DownloadQuality::audioOnly).clicked();
  EXPECT_EQ(dialog.quality(), DownloadQuality::audioOnly);
  dialog.downloadButton().clicked();
  EXPECT_EQ(urlClosed_, 1);
  const auto jobs = container_->read(jobQueueProvider)->jobsOf("p1");
  std::vector<std::string> titles;
  // jobsOf lists the newest job first; inserting each title at the front turns that into the order
  // in which the links were typed.
  for (const auto& job : jobs) titles.insert(titles.begin(), job.title);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "YouTube • https://www.youtube.com/shorts/first1",
                        "YouTube • https://youtu.be/second",
                        currentTexts().otherLinks() + " • https://vimeo.com/third3"}));
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(host_->shownMessage()->text, "3 downloads added to the queue");
  // Lets the downloads end before the fixture takes the database and the folder away. The queue is
  // read again on each check, since the list above is a snapshot.
  EXPECT_TRUE(testing::waitUntil(
      [&] {
        const auto now = container_->read(jobQueueProvider)->jobsOf("p1");
        return std::none_of(now.begin(), now.end(),
                            [](const Job& job) { return isJobActive(job); });
      },
      30000));
}

TEST_F(ImportDialogs, UrlDialogPastesTheClipboard) {
  auto& dialog = openUrlDialog();
  auto clipboard = Gtk::Clipboard::get();
  // The spaces and the line break around the link are dropped on pasting.
  clipboard->set_text("  https://youtu.be/first1 \n");
  dialog.paste();
  ASSERT_TRUE(testing::waitUntil([&] { return fieldText() == "https://youtu.be/first1"; }));
  // A second paste adds a line and keeps what is there.
  clipboard->set_text("https://youtu.be/second");
  dialog.paste();
  ASSERT_TRUE(testing::waitUntil(
      [&] { return fieldText() == "https://youtu.be/first1\nhttps://youtu.be/second"; }));
  clipboard->set_text("   ");
  dialog.paste();
  // Nothing should change, so there is no condition to wait for; the pause gives a wrong paste
  // time to show up.
  testing::pumpFor(100);
  EXPECT_EQ(fieldText(), "https://youtu.be/first1\nhttps://youtu.be/second");
}

// The dialog opens with the focus in its link field: typing goes there.
TEST_F(ImportDialogs, UrlDialogTakesTypingInItsLinkField) {
  auto& dialog = openUrlDialog();
  ASSERT_TRUE(testing::waitUntilPlaced(dialog.field()));
  dialog.present();
  EXPECT_EQ(dialog.get_focus(), &dialog.field());
  // The key goes to the dialog, not to the field, so it arrives only if the focus is right.
  testing::tapKey(dialog, GDK_KEY_h);
  ASSERT_TRUE(testing::waitUntil([&] { return fieldText() == "h"; }));
  dialog.close();
}

// Closing with a probe in flight: the late answer lands on nothing.
TEST_F(ImportDialogs, UrlDialogClosedWhileProbing) {
  auto& dialog = openUrlDialog();
  dialog.setText("https://www.youtube.com/watch/video");
  dialog.submit();
  // Submitting starts the probe at once and leaves no wait behind.
  EXPECT_EQ(timers_.live(), 0);
  dialog.close();
  // The logged run proves that the probe was really under way; the pause after it gives the answer
  // time to arrive.
  ASSERT_TRUE(testing::waitUntil([&] { return ytDlpRuns() == 1; }, 15000));
  testing::pumpFor(500);
  // The close was reported once, and the late answer did not report it again.
  EXPECT_EQ(urlClosed_, 1);
}

// The remote site names the thumbnail's address: only http and https are
// fetched, at most 2 MiB, and the image is cut to the card's box.
TEST(LinkThumbnail, FetchesOnlyWebImagesOfBoundedSize) {
  testing::ensureGtk();
  // Returns a square image as PNG bytes: one flat colour, which compresses well, or noise.
  auto png = [](int size, bool noise) {
    auto image = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, size, size);
    image->fill(0x3366ccff);
    if (noise) {
      // Noise does not compress: a valid image larger than the limit.
      uint32_t state = 1;
      // A generator with a fixed start, so each run makes the same image. The state wraps at 32
      // bits, and the top byte is taken because the low bits of such a generator repeat soon.
      guint8* pixels = image->get_pixels();
      // Rows are reached through the row stride, as they may be padded. At size 1000 a row has
      // 3000 bytes of colour, so the noise comes to 3,000,000 bytes, above the limit of 2,097,152.
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size * 3; ++x) {
          state = state * 1664525u + 1013904223u;
          pixels[y * image->get_rowstride() + x] = static_cast<guint8>(state >> 24);
        }
      }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    image->save_to_buffer(buffer, length, "png");
    // Copied before the buffer, which GLib allocated, is freed.
    std::string bytes(buffer, length);
    g_free(buffer);
    return bytes;
  };
  testing::FakeHttpServer server;
  server.serveFile("/thumb.png", png(320, false));
  const std::string huge = png(1000, true);
  // Guards the test itself: were the image below the limit, its refusal would prove nothing about
  // the size.
  ASSERT_GT(huge.size(), kLinkThumbnailMaxBytes);
  server.serveFile("/huge.png", huge);
  server.serveFile("/text.png", "not an image");
  const HttpClient client;
  const auto thumb = fetchLinkThumbnail(client, server.url("/thumb.png"));
  // The square of 320 comes out as 176 by 99, a 16:9 box, so it is made smaller and also loses
  // part of its height.
  EXPECT_EQ(thumb->get_width(), 176);
  EXPECT_EQ(thumb->get_height(), 99);
  // Too large, not an image, not served, and a file URL: each must throw and not return an empty
  // image. The last entry names the thumbnail that was fetched above, so there it is the address
  // that is refused and not the content.
  for (const std::string url :
       {server.url("/huge.png"), server.url("/text.png"), server.url("/missing.png"),
        std::string("file:///etc/hostname"),
        "http://localhost:" + std::to_string(server.port()) + "/thumb.png"}) {
    EXPECT_ANY_THROW(fetchLinkThumbnail(client, url)) << url;
  }
}

}  // namespace
}  // namespace tandrel
