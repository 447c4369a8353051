/*
 * Drives the speech dialog in a real GTK window with a scripted synthesis in place of the network.
 * A test sets the access answer and the outcome, opens the dialog, works its widgets, and waits on
 * the main loop until the state it expects appears. The synthesis records its arguments, may stop
 * at a gate, then throws or returns a fixed take; the dialog's result callback counts the answers.
 * The gate lets a test look at the loading state, or close the dialog, while a synthesis is still
 * under way.
 */
#include "ai/ui/speech_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "answer_gate.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/multi_line_field.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::waitUntil;

// What the fake synthesis was asked, in order.
struct SpeechCall {
  std::string style;
  std::string text;
  std::string voice;
  bool operator==(const SpeechCall&) const = default;
};

// A window to open the dialog over, the access check answering what the
// test sets, and a synthesis the test scripts (held by a gate when set).
class SpeechDialogTest : public ::testing::Test {
 protected:
  SpeechDialogTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    window_.emplace(700, 500);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    anchor_ = Gtk::make_managed<Gtk::Label>("anchor");
    window_->show(*anchor_);
    take_.id = "take-1";
    take_.path = "/lib/tts_abc.wav";
    take_.kind = "voiceOver";
  }
  // The gate opens first so that a synthesis still waiting can finish. The open_ check matters
  // because dialog_ is not reset on closing and must not be used after that.
  ~SpeechDialogTest() override {
    gate_.open();
    if (dialog_ != nullptr && open_) dialog_->closeButton().clicked();
    testing::settle();
  }

  // Built on first use, so a test can replace access_ before it calls open(). Later dialogs in the
  // same test share the container.
  Container& container() {
    if (!container_) {
      container_.emplace(
          std::vector<ProviderOverride>{aiAccessProvider.overrideWithValue(access_)});
    }
    return *container_;
  }

  // The returned reference is good only until the dialog closes. EXPECT is used here because
  // gtest's ASSERT macros need a function returning void.
  SpeechDialog& open() {
    dialog_ = showSpeechDialog(
        *anchor_, container(),
        [this](const std::shared_ptr<const GeminiClient>&, const std::string& style,
               const std::string& text, const std::string& voice) {
          {
            std::lock_guard lock(mutex_);
            calls_.push_back({style, text, voice});
          }
          // Waits outside the lock, so calls() can be read while the synthesis is held.
          if (held_) gate_.wait();
          // Counted before the throw, so failed syntheses are included.
          ++returned_;
          if (failure_) throw GeminiFailure(*failure_);
          return take_;
        },
        [this](std::optional<SpeechDialogResult> result) {
          ++answers_;
          // Tells the destructor that there is no dialog left to close.
          open_ = false;
          result_ = std::move(result);
        });
    open_ = true;
    EXPECT_TRUE(testing::waitUntilPlaced(*dialog_));
    return *dialog_;
  }

  std::vector<SpeechCall> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  std::optional<testing::TestWindow> window_;
  Gtk::Label* anchor_ = nullptr;
  std::shared_ptr<const GeminiClient> client_ =
      std::make_shared<const GeminiClient>("k", AiModels{}, nullptr);
  // Must stay below client_: members are initialized in declaration order, and this one uses it.
  AiAccess access_ = aiAccessFor(true, client_);
  std::optional<Container> container_;
  SpeechDialog* dialog_ = nullptr;
  bool open_ = false;
  AudioLibraryRow take_;
  std::atomic<bool> held_{false};
  std::optional<std::string> failure_;
  testing::AnswerGate gate_;
  std::mutex mutex_;
  std::vector<SpeechCall> calls_;
  std::atomic<int> returned_{0};
  int answers_ = 0;
  std::optional<SpeechDialogResult> result_;
};

TEST_F(SpeechDialogTest, OffersTheEightVoicesAndGeneratesOnlyWithAText) {
  auto& dialog = open();
  std::vector<std::string> labels;
  for (const auto& row : dialog.voiceChoice().combo().get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    labels.push_back(text);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Kore \u2014 tegas", "Puck \u2014 ceria",
                                              "Charon \u2014 informatif", "Aoede \u2014 ringan",
                                              "Fenrir \u2014 bersemangat", "Leda \u2014 muda",
                                              "Orus \u2014 mantap", "Zephyr \u2014 cerah"}));
  EXPECT_EQ(dialog.voiceChoice().combo().get_active_row_number(), 0);
  EXPECT_EQ(dialog.voice(), "Kore");
  EXPECT_TRUE(dialog.addTextCheck().get_active());
  EXPECT_EQ(dialog.closeButton().get_label(), currentTexts().close());
  // Two voices are tried to show that the choice does not affect the button. A no-break space and
  // an ideographic space count as blank, just like ASCII whitespace.
  for (int voice : {0, 5}) {
    dialog.voiceChoice().combo().set_active(voice);
    for (const auto& [text, sensitive] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"  \n\t", false}, {"\u00a0\u3000", false}, {" Halo ", true}}) {
      dialog.textField().setText(text);
      EXPECT_EQ(dialog.generateButton().get_sensitive(), sensitive) << text;
    }
  }
  EXPECT_EQ(dialog.voice(), "Leda");
}

TEST_F(SpeechDialogTest, ARefusalShowsInsideTheDialogAndGenerateStaysEnabled) {
  // Has to come before open(), which builds the container around this value.
  access_ = aiAccessFor(false, nullptr);
  auto& dialog = open();
  dialog.textField().setText("Halo");
  dialog.generateButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return dialog.error().has_value(); }));
  testing::settle();
  EXPECT_EQ(dialog.errorLabel().get_text(), "Fitur AI dimatikan di Settings.");
  EXPECT_TRUE(dialog.errorLabel().get_visible());
  EXPECT_TRUE(dialog.errorLabel().get_style_context()->has_class("speech-dialog-error"));
  EXPECT_TRUE(dialog.generateButton().get_sensitive());
  EXPECT_FALSE(dialog.loading());
  // The refusal comes before any synthesis is started, and zero answers mean the dialog is still
  // open.
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(answers_, 0);
}

TEST_F(SpeechDialogTest, AFailureKeepsWhatWasEnteredAndSuccessClosesWithTheTrimmedText) {
  auto& dialog = open();
  dialog.textField().setText("  Halo semua \n");
  dialog.styleField().set_text("  calm ");
  dialog.voiceChoice().combo().set_active(1);
  dialog.addTextCheck().set_active(false);

  // Holding the synthesis keeps the loading state in place long enough to be examined; otherwise
  // it could begin and end between two polls.
  held_ = true;
  failure_ = "quota exceeded";
  dialog.generateButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return dialog.loading() && gate_.reached(); }));
  EXPECT_FALSE(dialog.generateButton().get_sensitive());
  EXPECT_TRUE(dialog.progress().get_visible());
  gate_.open();
  ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
  EXPECT_EQ(dialog.error(), "quota exceeded");
  EXPECT_EQ(dialog.errorLabel().get_text(), "quota exceeded");
  // The fields keep the raw text, spaces included: trimming applies only to what is sent and
  // returned.
  EXPECT_EQ(dialog.textField().text(), "  Halo semua \n");
  EXPECT_EQ(dialog.styleField().get_text(), "  calm ");
  EXPECT_EQ(dialog.voice(), "Puck");
  EXPECT_FALSE(dialog.addTextCheck().get_active());
  EXPECT_TRUE(dialog.generateButton().get_sensitive());
  EXPECT_FALSE(dialog.progress().get_visible());
  EXPECT_EQ(answers_, 0);

  held_ = false;
  failure_.reset();
  dialog.generateButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return answers_ == 1; }));
  ASSERT_TRUE(result_.has_value());
  // The final false is the unticked add-text box, carried over from before the failed attempt.
  EXPECT_EQ(*result_, (SpeechDialogResult{take_, "Halo semua", false}));
  // Both attempts, the failed and the successful, received the same trimmed arguments.
  EXPECT_EQ(calls(), (std::vector<SpeechCall>(2, SpeechCall{"calm", "Halo semua", "Puck"})));
}

TEST_F(SpeechDialogTest, CloseGivesNoneAndALateSynthesisChangesNothing) {
  {
    auto& dialog = open();
    dialog.closeButton().clicked();
    ASSERT_TRUE(waitUntil([&] { return answers_ == 1; }));
    EXPECT_EQ(result_, std::nullopt);
  }
  held_ = true;
  // The same fixture opens a second dialog, so answers_ goes on from 1 and reaches 2 when this one
  // closes.
  auto& dialog = open();
  dialog.textField().setText("Halo");
  dialog.generateButton().clicked();
  // Makes sure the synthesis is really under way before the dialog is closed.
  ASSERT_TRUE(waitUntil([&] { return gate_.reached(); }));
  dialog.closeButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return answers_ == 2; }));
  EXPECT_EQ(result_, std::nullopt);
  // The dialog is gone; the synthesis ends afterwards and finds nothing.
  testing::settle();
  // Released only after the closing has settled, so the result arrives when there is no dialog to
  // receive it.
  gate_.open();
  ASSERT_TRUE(waitUntil([&] { return returned_ == 1; }));
  // returned_ rises just before the synthesis hands back its take, so the main loop runs a little
  // longer to give a late delivery the chance to show up.
  testing::pumpFor(100);
  EXPECT_EQ(answers_, 2);
  EXPECT_EQ(result_, std::nullopt);
}

}  // namespace
}  // namespace tandrel
