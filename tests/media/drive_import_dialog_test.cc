// The Drive import dialog over fake Google endpoints on 127.0.0.1, with a
// fake browser that signs in and answers the picker the way the page does,
// the real database, job queue and import service.

#include "media/ui/drive_import_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "controls/ui/message_bar.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/secret_store_provider.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_locator.h"
#include "drive_test_client.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "media/drive_picker.h"
#include "media/google_auth.h"
#include "media/google_providers.h"
#include "media/pkce.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::DriveFake;
using testing::FakeHttpServer;

// Never fetched: `openInBrowser` just reads the query that the picker appends to it.
constexpr char kPickerPage[] = "https://picker.example/drive-picker";

// Splits a URL's query into names and values without percent-decoding them: `?port=81&state=a%20b`
// gives `81` and `a%20b`. A part without `=` is skipped, and a repeated name keeps its last value.
std::map<std::string, std::string> dialogQuery(const std::string& url) {
  std::map<std::string, std::string> values;
  const auto start = url.find('?');
  if (start == std::string::npos) return values;
  size_t at = start + 1;
  // `at` may equal the size, where `substr` still gives an empty string; the last part sets `end`
  // to the size, so `at` goes one past it and the loop ends.
  while (at <= url.size()) {
    const auto end = std::min(url.find('&', at), url.size());
    const auto pair = url.substr(at, end - at);
    const auto equals = pair.find('=');
    if (equals != std::string::npos) values[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = end + 1;
  }
  return values;
}

// Signed in or not, a project "p1", the Drive fake, and a browser that
// follows the sign-in at once and answers each pick with the next of
// `picks` ("files" values; none: it never answers).
class DriveImportDialogTest : public ::testing::Test {
 protected:
  DriveImportDialogTest() {
    testing::ensureThemedGtk();
    // The tests compare English texts, so the locale is fixed before any widget is built; the
    // destructor switches it to "id".
    setCurrentTexts(AppLocalizations::forLocale("en"));
    // Plays the consent page: it redirects at once to the caller's `redirect_uri`, handing `state`
    // back so the reply can be matched to its request. Both parameters must be in the URL, as the
    // lookup has no fallback.
    server_.handle("/auth", [](const FakeHttpServer::Request& request) {
      const auto value = [&](const char* name) { return request.query.find(name)->second; };
      return FakeHttpServer::Response{
          .status = 302,
          .headers = {{"Location", value("redirect_uri") +
                                       "?state=" + percentEncode(value("state")) + "&code=c0de"}}};
    });
    server_.handle("/token", [](const FakeHttpServer::Request&) {
      return FakeHttpServer::Response{.body = nlohmann::json{
                                          {"access_token", "access"},
                                          {"refresh_token", "refresh"},
                                          {"token_type", "Bearer"},
                                          {"expires_in",
                                           3600}}.dump()};
    });
    clip_ = testing::readFile(testing::makeTestClip(dir_.path()));
    // The one Drive file with content behind it, so a test that expects a finished download has to
    // pick this id.
    server_.serveFile("/drive/v3/files/Ab12Cd34Ef_x", clip_);
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    project_ = testing::sampleProject("p1");
    project_.rootPath = (dir_ / "project").string();
    db_->run([&](DbSession& s) { s.insert(project_); });
  }
  ~DriveImportDialogTest() override {
    // Runs before the members are destroyed, so the queue stops while the database, server and
    // messenger its jobs may use still exist. `container_` is empty if the test never called
    // `open()`.
    if (container_) container_->read(jobQueueProvider)->dispose();
    setCurrentTexts(AppLocalizations::forLocale("id"));
  }

  // Call it before `open()` to have the dialog start signed in, without a trip through `/auth`.
  void storeCredentials() {
    std::lock_guard lock(keyring_.mutex);
    keyring_.stored[std::string(kGoogleCredentialsKey)] =
        credentialsJson(testing::driveTestCredentials());
  }

  // The browser: the sign-in page redirects back; the picker page answers.
  bool openInBrowser(const std::string& url) {
    // Tells the two kinds of link apart by their start. The sign-in is finished within this call:
    // the request goes to `/auth`, whose redirect carries the code to the application.
    if (url.starts_with(server_.url("/auth"))) {
      HttpClient().send({.url = url});
      return true;
    }
    const auto query = dialogQuery(url);
    std::optional<std::string> files;
    {
      std::lock_guard lock(mutex_);
      // Recorded even when no answer follows, because the closing test needs the port of a
      // listener that is still waiting.
      pickerPort_ = query.at("port");
      // With `picks_` used up, `files` stays empty and no request is sent, so the pick goes on
      // until it is closed or times out.
      if (!picks_.empty()) {
        files = picks_.front();
        picks_.erase(picks_.begin());
      }
    }
    if (files) {
      // Sent after the lock is released, so a test polling `pickerPort_` isn't held up by the
      // request. `state` goes back exactly as it came, since `dialogQuery` left it encoded; the
      // files are raw JSON and need encoding here.
      HttpClient().send({.url = "http://127.0.0.1:" + query.at("port") + "/picked?state=" +
                                query.at("state") + "&files=" + percentEncode(*files)});
    }
    return true;
  }

  // Builds the container, window and dialog, and must come after any `storeCredentials()`. The ten
  // minutes keep the time limit out of tests that aren't about it.
  DriveImportDialog& open(std::chrono::milliseconds pickLimit = std::chrono::minutes(10)) {
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    AppPaths paths(dir_.path(), dir_ / "work");
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(paths),
        databaseProvider.overrideWithValue(db_),
        messengerProvider.overrideWithValue(&messenger_),
        toolLocatorProvider.overrideWithValue(locator),
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger_)),
        openLinkProvider.overrideWithValue(
            [this](const std::string& url) { return openInBrowser(url); }),
        googleOAuthSettingsProvider.overrideWithValue({.clientId = "8301926657140-x.apps.example",
                                                       .clientSecret = "secret",
                                                       .authorizationUrl = server_.url("/auth"),
                                                       .tokenUrl = server_.url("/token"),
                                                       .apiRoot = server_.url()}),
        drivePickerProvider.overrideWithValue(std::make_shared<const DrivePicker>(
            kPickerPage, [this](const std::string& url) { return openInBrowser(url); },
            DrivePicker::Options{.limit = pickLimit})),
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            std::make_shared<const HttpClient>(), paths.modelsDir(), "https://127.0.0.1:9/r")),
    });
    window_.emplace(640, 480);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    host_ = Gtk::make_managed<MessageBarHost>();
    context_ = Gtk::make_managed<Gtk::Button>("context");
    host_->add(*context_);
    window_->show(*host_);
    // `closed_` counts the calls of the close callback, so a test can tell one close from none or
    // two.
    dialog_ = new DriveImportDialog(*context_, *container_, project_, [this] { ++closed_; });
    dialog_->show_all();
    return *dialog_;
  }

  // Waits for a settled dialog, not just for the view: no sign-in or pick may be running and the
  // action button must be usable. Called right after a click, it therefore waits the operation out
  // instead of accepting the view that was already there.
  bool shows(DriveImportDialog::View view) {
    return testing::waitUntil([&] {
      return dialog_->view() == view && !dialog_->signingIn() && !dialog_->picking() &&
             dialog_->actionButton() != nullptr && dialog_->actionButton()->get_sensitive();
    });
  }
  // Leaves out other kinds of job, so follow-up work on an imported file doesn't change the counts
  // the tests compare.
  std::vector<Job> downloads() {
    std::vector<Job> found;
    for (const auto& job : container_->read(jobQueueProvider)->jobsOf("p1")) {
      if (job.kind == JobKind::download) found.push_back(job);
    }
    return found;
  }

  // The order matters: `keyring_` is built on `messenger_` and `drive_` on `server_`. Destruction
  // runs the other way, so the window and container go before the database and server they use.
  testing::TempDir dir_;
  Messenger messenger_;
  testing::FakeSecureStorage keyring_{messenger_};
  FakeHttpServer server_;
  DriveFake drive_{server_};
  std::string clip_;
  std::shared_ptr<AppDatabase> db_;
  Project project_;
  std::mutex mutex_;
  std::vector<std::string> picks_;
  std::string pickerPort_;
  std::optional<Container> container_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  Gtk::Button* context_ = nullptr;
  DriveImportDialog* dialog_ = nullptr;
  int closed_ = 0;
};

TEST_F(DriveImportDialogTest, SignInThenAnEmptyPickKeepsTheDialogAndAFilledOneQueuesTheFiles) {
  // One answer per pick. The first is an empty list; the second has three entries, of which one
  // has a nine-character id and one a name of spaces. Just the middle one, `a.mp4`, is expected to
  // be queued, hence "1 Drive file" below.
  picks_ = {"[]", R"([{"id":"Ab12Cd34E","name":"short.mp4"},{"id":"Ab12Cd34Ef_x","name":"a.mp4"},)"
                  R"({"id":"Zz99Yy88Xx_w","name":"  "}])"};
  auto& dialog = open();
  ASSERT_TRUE(shows(DriveImportDialog::View::signedOut));
  dialog.actionButton()->clicked();
  ASSERT_TRUE(shows(DriveImportDialog::View::signedIn));
  EXPECT_EQ(dialog.errorText(), std::nullopt);

  // Nothing picked: the dialog stays, nothing is queued.
  dialog.actionButton()->clicked();
  // Checked with no wait after the click: the dialog must mark the pick as running and lock its
  // button within the click itself, so a second click can't start another.
  EXPECT_TRUE(dialog.picking());
  EXPECT_FALSE(dialog.actionButton()->get_sensitive());
  ASSERT_TRUE(shows(DriveImportDialog::View::signedIn));
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(downloads().empty());

  dialog.actionButton()->clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return closed_ == 1; }));
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(host_->shownMessage()->text, "1 Drive file added to the download queue");
  // The dialog has closed by now, so this also shows that the download doesn't depend on it.
  // Waiting for "not active" instead of "done" lets a failed job end the wait, and the next check
  // then prints its error.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto jobs = downloads();
    return jobs.size() == 1 && !isJobActive(jobs[0]);
  }));
  EXPECT_EQ(downloads()[0].status, JobStatus::done) << downloads()[0].error.value_or("");
  EXPECT_EQ(downloads()[0].title, "a.mp4");
}

TEST_F(DriveImportDialogTest, ClosingDuringAPickClosesTheListenerAndImportsNothing) {
  // `picks_` stays empty, so the browser never answers and the pick is still open when the dialog
  // is closed.
  storeCredentials();
  auto& dialog = open();
  ASSERT_TRUE(shows(DriveImportDialog::View::signedIn));
  dialog.actionButton()->clicked();
  // Once the port is recorded, the picker link has reached the browser and there is a listener to
  // close. The lock pairs with the one in `openInBrowser`.
  ASSERT_TRUE(testing::waitUntil([&] {
    std::lock_guard lock(mutex_);
    return !pickerPort_.empty();
  }));
  dialog.closeButton().clicked();
  EXPECT_EQ(closed_, 1);
  const std::string url = "http://127.0.0.1:" + pickerPort_ + "/picked";
  // Any HTTP answer means something still listens on the port, so the loop tries again; only a
  // failed transfer counts as closed.
  EXPECT_TRUE(testing::waitUntil([&] {
    try {
      HttpClient().send({.url = url});
      return false;
    } catch (const HttpTransferFailure&) {
      return true;
    }
  }));
  // An import that must not happen can't be waited for, so the main loop gets a moment in which a
  // late one would show up.
  testing::pumpFor(100);
  EXPECT_TRUE(downloads().empty());
}

TEST_F(DriveImportDialogTest, ATimedOutPickShowsItsTextAndASignOutOffersSignInAgain) {
  storeCredentials();
  // No answer is queued, so this short limit is what ends the pick.
  auto& dialog = open(std::chrono::milliseconds(300));
  ASSERT_TRUE(shows(DriveImportDialog::View::signedIn));
  dialog.actionButton()->clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog.errorText().has_value(); }));
  EXPECT_EQ(*dialog.errorText(), "Picking files timed out. Try again.");
  // The error must not leave the dialog stuck: the button has to be usable again for another try.
  EXPECT_TRUE(shows(DriveImportDialog::View::signedIn));

  // Signing out as the settings card does: the open dialog follows.
  std::optional<Result<void>> signedOut;
  // The lambda holds its own copy of the provider's value while it runs in the background.
  // `signedOut` is set whether or not the sign-out succeeded; the wait for the signed-out view
  // below is what proves the outcome.
  runInBackground([auth = container_->read(googleAuthProvider)] { auth->signOut(); },
                  [&](Result<void> result) { signedOut = std::move(result); });
  ASSERT_TRUE(testing::waitUntil([&] { return signedOut.has_value(); }));
  // Makes the account provider read again, which is how the open dialog learns of the change.
  container_->refresh(googleDriveAccountProvider);
  ASSERT_TRUE(shows(DriveImportDialog::View::signedOut));
  EXPECT_EQ(closed_, 0);
}

}  // namespace
}  // namespace tandrel
