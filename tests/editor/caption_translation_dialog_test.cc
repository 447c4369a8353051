/*
 * Runs the caption translation dialog against a real timeline controller, a real database file and
 * a local HTTP server that plays the model. A test stores speech with speak(), opens the dialog
 * with open(), presses its buttons, then reads the result from the controller's caption track, the
 * server's request list and the message bar. The server's handler passes through a gate, so a test
 * can freeze a run between request and reply and act on the dialog meanwhile. Cancelled or closed
 * runs are checked by pumping the main loop after the gate opens, since a late result could still
 * arrive then.
 */
#include "editor/ui/captions/caption_translation_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../ai/caption_translation_fakes.h"
#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "ai/reel_suggestion.h"
#include "captions/caption_track.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/segmented_choice.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/transcript_repository.h"
#include "db_test_support.h"
#include "edit_fixtures.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/reel_composition.h"
#include "timeline_fixtures.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// Holds model replies back until released (or the test ends).
class ReplyGate {
 public:
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    // Notifies after the inner scope has released the mutex, so a woken handler can take it at
    // once. All waiters are woken because two held requests may be waiting together.
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate lets an already open gate through without waiting and ignores spurious
    // wake-ups. After 60 seconds the wait gives up and the reply goes out anyway, so a gate left
    // closed cannot block a handler for good.
    changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
};

// The dialog over a real controller of asset "a1" in project "project-1",
// the asset's transcript in a database file and a fake model that answers
// "en " + each line.
class CaptionTranslationDialogTest : public ::testing::Test {
 protected:
  CaptionTranslationDialogTest() {
    testing::ensureThemedGtk();
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    db_->run([](DbSession& s) {
      s.insert(testing::sampleProject("project-1"));
      s.insert(testing::sampleAsset("a1", "project-1"));
    });
    // The client talks to the local server, and its sleep does nothing, so any pause it asks for
    // costs the test no time.
    client_ = std::make_shared<const GeminiClient>(
        "k", AiModels{}, nullptr,
        GeminiClientOptions{.baseUrl = server_.url(), .sleep = [](std::chrono::milliseconds) {}});
    container_.emplace(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db_),
        aiAccessProvider.overrideWithValue(aiAccessFor(true, client_)),
    });
    // The handler looks up translate_ after the gate has let it through, not when the request
    // arrives. A test may therefore swap the function while replies are held, as long as it does
    // so before opening the gate.
    server_.handle(testing::kFlashGeneratePath, [this](const FakeHttpServer::Request& request) {
      gate_.wait();
      return testing::translatingModel(
          [this](int id, const std::string& text) { return translate_(id, text); })(request);
    });
  }
  ~CaptionTranslationDialogTest() override {
    // A handler may still be waiting when a test ends early. Opening the gate first lets it
    // finish, so tearing down the server need not sit out the 60 second limit. The window then
    // goes while the controller and container its widgets use are still alive.
    gate_.open();
    window_.reset();
  }

  // Lines "line 0" ... of 1 s each, in one segment of the reel.
  void speak(int lines) {
    std::vector<TranscriptSegment> segments;
    for (int i = 0; i < lines; ++i) {
      segments.push_back(testing::spokenSegment(i * 1000, {"line", std::to_string(i)}));
      // Each line ends where the next begins: speak(2) fills 0..2000 without a gap, which the test
      // with a cut at 2000 relies on.
      segments.back().end = i * 1000 + 1000;
    }
    Transcript transcript;
    transcript.segments = std::move(segments);
    saveTranscript(TranscriptRepository(db_), "a1", transcript).get();
  }

  // The first call builds the controller and window from the arguments. Later calls in the same
  // test ignore the arguments and open a new dialog over the same controller, which is how a test
  // sees what an earlier run stored.
  CaptionTranslationDialog& open(std::optional<CaptionTranslation> translation = std::nullopt,
                                 int64_t cutStart = 0, int64_t cutEnd = 100000) {
    if (!controller_) {
      ReelComposition composition;
      composition.captions.translation = std::move(translation);
      controller_ = testing::makeController(
          {testing::seg("s1", cutStart, cutEnd, SegmentType::clip, "a1")}, composition);
      window_.emplace(600, 400);
      host_ = Gtk::make_managed<MessageBarHost>();
      context_ = Gtk::make_managed<Gtk::Label>("editor");
      host_->add(*context_);
      window_->show(*host_);
    }
    // Reset before the dialog opens, so that waitClosed() waits for this dialog and not for the
    // closing of an earlier one.
    closed_ = false;
    dialog_ = openCaptionTranslationDialog(*context_, *container_, *controller_,
                                           [this] { closed_ = true; });
    EXPECT_TRUE(testing::waitUntil([this] { return dialog_->get_mapped(); }));
    return *dialog_;
  }

  // The list: the ten languages without "auto", then "__other__".
  void chooseLanguage(CaptionTranslationDialog& dialog, const std::string& value) {
    int index = 0;
    for (const AiLanguageChoice& choice : aiLanguageChoices) {
      // "auto" has no row in the dropdown, so it must not advance the index. A value that is not
      // in the list, such as kOtherTranslationLanguage, runs the loop to its end and leaves the
      // index one past the named languages, which is the row of "__other__".
      if (choice.value == "auto") continue;
      if (choice.value == value) break;
      ++index;
    }
    dialog.languageDropdown().combo().set_active(index);
    testing::settle();
    EXPECT_EQ(dialog.selectedLanguage(), value);
  }

  size_t requests() const { return server_.requests().size(); }
  const CaptionTrack& track() const { return controller_->composition().captions; }
  bool waitClosed() {
    return testing::waitUntil([this] { return closed_; });
  }

  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  ReplyGate gate_;
  std::function<std::string(int, const std::string&)> translate_ =
      [](int, const std::string& text) { return "en " + text; };
  // Goes before the gate and the answers its handlers use.
  FakeHttpServer server_;
  std::shared_ptr<const GeminiClient> client_;
  std::optional<Container> container_;
  std::unique_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  Gtk::Label* context_ = nullptr;
  CaptionTranslationDialog* dialog_ = nullptr;
  bool closed_ = false;
};

TEST_F(CaptionTranslationDialogTest, ABlankOtherLanguageAsksForItsName) {
  speak(2);
  auto& dialog = open();
  EXPECT_EQ(dialog.selectedLanguage(), "English");
  EXPECT_FALSE(dialog.otherLanguageField().get_visible());
  chooseLanguage(dialog, kOtherTranslationLanguage);
  EXPECT_TRUE(dialog.otherLanguageField().get_visible());
  // Spaces alone count as no name: the hint appears as an error and the run never starts, so the
  // server sees no request.
  dialog.otherLanguageField().set_text("   ");
  dialog.translateButton().clicked();
  testing::settle();
  EXPECT_TRUE(dialog.errorText().get_visible());
  EXPECT_EQ(dialog.errorText().get_text(), currentTexts().languageNameHint());
  EXPECT_FALSE(dialog.busy());
  EXPECT_EQ(requests(), 0u);
}

TEST_F(CaptionTranslationDialogTest, ATypedLanguageIsStoredTrimmedAndReopensAsOther) {
  speak(2);
  auto& dialog = open();
  chooseLanguage(dialog, kOtherTranslationLanguage);
  dialog.otherLanguageField().set_text("  Basa Jawa  ");
  dialog.modeChoice().segmentOf(CaptionTranslationMode::replace)->clicked();
  // A semicolon followed by a line break separates two terms without leaving an empty one between
  // them. The reopened dialog joins the same terms with ", ".
  dialog.glossaryField().setText("Kopiku;\nTandrel");
  dialog.translateButton().clicked();
  ASSERT_TRUE(waitClosed());
  // Asserted before the request list is indexed below. Both lines travel in a single request.
  ASSERT_EQ(requests(), 1u);
  EXPECT_NE(testing::requestPrompt(server_.requests()[0]).find("Target language: Basa Jawa\n"),
            std::string::npos);
  ASSERT_TRUE(track().translation.has_value());
  const CaptionTranslation& stored = *track().translation;
  EXPECT_EQ(stored.language, "Basa Jawa");
  EXPECT_EQ(stored.mode, CaptionTranslationMode::replace);
  EXPECT_EQ(stored.glossary.toVector(), (std::vector<std::string>{"Kopiku", "Tandrel"}));
  EXPECT_DOUBLE_EQ(stored.y, 0.82) << "a new second line below captions at 0.72";
  ASSERT_EQ(stored.segments.size(), 1u);
  EXPECT_EQ(stored.segments.entries().at("a1")[1].text(), "en line 1");
  EXPECT_TRUE(track().enabled);
  EXPECT_EQ(controller_->undoCount(), 1u);
  EXPECT_FALSE(host_->shownMessage().has_value()) << "every line was translated";

  // A second dialog over the stored translation. "Basa Jawa" is not a listed language, so it comes
  // back as the "other" choice with the name in the field, without the spaces typed around it.
  auto& again = open();
  EXPECT_EQ(again.selectedLanguage(), kOtherTranslationLanguage);
  EXPECT_TRUE(again.otherLanguageField().get_visible());
  EXPECT_EQ(again.otherLanguageField().get_text(), "Basa Jawa");
  EXPECT_EQ(again.selectedMode(), CaptionTranslationMode::replace);
  EXPECT_EQ(again.glossaryField().text(), "Kopiku, Tandrel");
}

TEST_F(CaptionTranslationDialogTest, NoSpeechInTheCutsShowsTheMessageInTheDialog) {
  speak(2);  // speech in 0..2000; the reel's cut starts where it ends
  auto& dialog = open(std::nullopt, 2000, 3000);
  dialog.translateButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog.errorText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(), currentTexts().reelHasNoTranscript());
  EXPECT_FALSE(dialog.busy());
  EXPECT_FALSE(dialog.progressRows().get_visible());
  EXPECT_TRUE(dialog.translateButton().get_sensitive());
  EXPECT_EQ(requests(), 0u);
  EXPECT_FALSE(host_->shownMessage().has_value()) << "errors stay in the dialog";
}

TEST_F(CaptionTranslationDialogTest, CancelKeepsTheDialogOpenAndTheOldTranslation) {
  speak(2);
  CaptionTranslation old;
  old.language = "French";
  auto& dialog = open(old);
  EXPECT_EQ(dialog.selectedLanguage(), "French");
  // Closed before the click, so the run is certain to be in flight for the checks that follow.
  gate_.close();
  chooseLanguage(dialog, "Indonesian");
  dialog.translateButton().clicked();
  // The server counts a request when it arrives, before its handler answers, so the count reaches
  // 1 while the reply is still held.
  ASSERT_TRUE(testing::waitUntil([&] { return requests() == 1; }));
  EXPECT_TRUE(dialog.busy());
  EXPECT_TRUE(dialog.progressRows().get_visible());
  // Progress counts requests, not lines: two lines fit one request, so it reads 0 of 1 until the
  // reply is in.
  EXPECT_EQ(dialog.progressText().get_text(), currentTexts().translatingProgress(0, 1));
  EXPECT_FALSE(dialog.translateButton().get_sensitive());
  EXPECT_FALSE(dialog.languageDropdown().get_sensitive());

  dialog.cancelButton().clicked();
  testing::settle();
  EXPECT_FALSE(closed_);
  EXPECT_FALSE(dialog.busy());
  EXPECT_FALSE(dialog.progressRows().get_visible());
  EXPECT_FALSE(dialog.errorText().get_visible());
  EXPECT_TRUE(dialog.translateButton().get_sensitive());
  // Opened only after the cancel, to give the stopped run its chance to deliver a late result. The
  // pump then lets that result reach the main loop, where it must neither close the dialog, show
  // an error nor replace the French translation.
  gate_.open();
  testing::pumpFor(1500);  // the stopped run ends meanwhile
  EXPECT_FALSE(closed_);
  EXPECT_FALSE(dialog.errorText().get_visible());
  EXPECT_EQ(track().translation->language, "French");
  EXPECT_EQ(controller_->undoCount(), 0u);
}

TEST_F(CaptionTranslationDialogTest, ACancelledRunEndingLateLeavesTheNextOneBusy) {
  speak(2);
  auto& dialog = open();
  gate_.close();
  // Starts the run that is cancelled two steps later while its reply is still held, so its end
  // overlaps with the second run.
  dialog.translateButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return requests() == 1; }));
  dialog.cancelButton().clicked();
  // Set while the gate is closed, so the reply to the second run is made with the new function and
  // the stored text can be told by its "second " prefix.
  translate_ = [](int, const std::string& text) { return "second " + text; };
  dialog.translateButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return requests() == 2; }));
  EXPECT_TRUE(dialog.busy());
  // The first run ends (its request was stopped); the second goes on.
  testing::pumpFor(1500);
  EXPECT_TRUE(dialog.busy());
  EXPECT_FALSE(closed_);
  EXPECT_TRUE(dialog.progressRows().get_visible());
  EXPECT_EQ(controller_->undoCount(), 0u);

  gate_.open();
  ASSERT_TRUE(waitClosed());
  // Two runs were started, but only the one that finished becomes an undo step.
  EXPECT_EQ(controller_->undoCount(), 1u);
  EXPECT_EQ(track().translation->segments.entries().at("a1")[0].text(), "second line 0");
  EXPECT_EQ(requests(), 2u);
}

TEST_F(CaptionTranslationDialogTest, UntranslatedLinesAreCountedInTheMessageBar) {
  speak(50);
  translate_ = [](int, const std::string& text) {
    // An empty answer stands for a line the model left out. The dialog keeps the original text for
    // it and counts it, here 3 of 50.
    return text == "line 3" || text == "line 17" || text == "line 45" ? std::string()
                                                                      : "en " + text;
  };
  auto& dialog = open();
  dialog.translateButton().clicked();
  ASSERT_TRUE(waitClosed());
  // Fifty lines are more than one request takes, so they are split over two, and the count in the
  // message covers both.
  EXPECT_EQ(requests(), 2u);
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(host_->shownMessage()->text, currentTexts().translationLinesKept(3));
  EXPECT_FALSE(host_->shownMessage()->error);
  EXPECT_EQ(track().translation->segments.entries().at("a1").size(), 50u);
  EXPECT_EQ(track().translation->segments.entries().at("a1")[3].text(), "line 3");
}

TEST_F(CaptionTranslationDialogTest, ClosingWhileBusyStopsTheRunAndChangesNothing) {
  speak(2);
  auto& dialog = open();
  gate_.close();
  dialog.translateButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return requests() == 1; }));
  // The response GTK sends when a dialog's window is closed. The close callback runs within this
  // call, so closed_ is checked without waiting, and from here on the test no longer touches the
  // dialog.
  dialog.response(Gtk::RESPONSE_DELETE_EVENT);
  EXPECT_TRUE(closed_);
  gate_.open();
  testing::pumpFor(1500);  // the run ends meanwhile, without the dialog
  EXPECT_FALSE(track().translation.has_value());
  EXPECT_EQ(controller_->undoCount(), 0u);
  EXPECT_EQ(requests(), 1u);
}

}  // namespace
}  // namespace tandrel
