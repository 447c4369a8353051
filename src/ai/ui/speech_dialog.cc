/*
 * Collects a script, a voice and a style, has the given synthesize function produce a take in the
 * background, and closes with that take. Confirming does not close the dialog at first:
 * confirmAllowed() starts generate() and refuses until result_ is set. generate() goes through an
 * access check and then the background job, whose completion stores the result and accepts, or
 * shows an error and leaves the dialog open. alive_ guards both callbacks, which may come back
 * after the dialog has been answered or destroyed.
 */
#include "ai/ui/speech_dialog.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "ai/speech_audio.h"
#include "controls/brand_colors.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/multi_line_field.h"
#include "core/app_failure.h"
#include "core/main_loop.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

constexpr int kSpeechDialogWidth = 520;
constexpr int kSpeechTextMaxLines = 10;
// Four lines of the text field.
constexpr int kSpeechTextMinHeight = 88;

Gtk::Label* speechFieldLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  return label;
}

}  // namespace

// Starts with the first voice of kSpeechVoices, so there is a valid voice even if the user never
// opens the dropdown.
SpeechDialog::SpeechDialog(Gtk::Widget& context, tandrel::Container& container,
                           SynthesizeSpeech synthesize, OnResult onResult)
    : SharedDialog(context, AppLocalizations::of(context).ttsTitle(),
                   AppLocalizations::of(context).generate(), false),
      container_(container),
      synthesize_(std::move(synthesize)),
      onResult_(std::move(onResult)),
      voice_(kSpeechVoices[0].name) {
  const auto texts = AppLocalizations::of(context);
  get_style_context()->add_class("speech-dialog");
  auto& box = body();
  box.set_size_request(kSpeechDialogWidth, -1);
  box.set_spacing(0);

  box.pack_start(*speechFieldLabel(texts.ttsScript()), Gtk::PACK_SHRINK);
  text_ = Gtk::make_managed<MultiLineField>("", kSpeechTextMaxLines);
  text_->set_size_request(-1, kSpeechTextMinHeight);
  text_->set_margin_top(4);
  // Typing has to refresh the Generate button, which depends on whether the text holds more than
  // white space.
  text_->setOnChanged([this](const std::string&) { update(); });
  box.pack_start(*text_, Gtk::PACK_SHRINK);

  LabeledDropdown<std::string>::Options voices;
  for (const auto& voice : kSpeechVoices) voices.emplace_back(voice.name, voice.label);
  voiceChoice_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      texts.ttsVoice(), voice_, std::move(voices),
      [this](const std::string& voice) { voice_ = voice; });
  voiceChoice_->set_margin_top(8);
  box.pack_start(*voiceChoice_, Gtk::PACK_SHRINK);

  auto* styleLabel = speechFieldLabel(texts.ttsStyleLabel());
  styleLabel->set_margin_top(8);
  box.pack_start(*styleLabel, Gtk::PACK_SHRINK);
  style_ = Gtk::make_managed<Gtk::Entry>();
  style_->set_placeholder_text(texts.ttsStyleHint());
  style_->set_margin_top(4);
  box.pack_start(*style_, Gtk::PACK_SHRINK);

  addText_ = Gtk::make_managed<Gtk::CheckButton>(texts.ttsMakeCaptions());
  addText_->set_active(addTextFlag_);
  addText_->set_margin_top(8);
  // The flag is read when the take arrives, so the box can still be ticked or cleared while the
  // speech is being generated.
  addText_->signal_toggled().connect([this] { addTextFlag_ = addText_->get_active(); });
  box.pack_start(*addText_, Gtk::PACK_SHRINK);

  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt);
  progress_->set_margin_top(8);
  // showSpeechDialog() calls show_all(), which would otherwise reveal this bar; update() shows it
  // while loading_ is set. The error label below is handled the same way.
  progress_->set_no_show_all(true);
  box.pack_start(*progress_, Gtk::PACK_SHRINK);
  error_ = Gtk::make_managed<Gtk::Label>();
  error_->set_xalign(0);
  error_->set_line_wrap(true);
  error_->set_margin_top(8);
  error_->get_style_context()->add_class("speech-dialog-error");
  error_->set_no_show_all(true);
  box.pack_start(*error_, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Label>(texts.ttsResultsSavedHint());
  hint->set_xalign(0);
  hint->set_line_wrap(true);
  hint->set_margin_top(4);
  hint->get_style_context()->add_class("body-small");
  box.pack_start(*hint, Gtk::PACK_SHRINK);

  closeButton().set_label(texts.close());
  generateButton().set_image(*Gtk::make_managed<MaterialIcon>("auto_awesome", 18));
  generateButton().set_always_show_image(true);
  update();
}

// The open dialog is answered while onResult_ and this class's answered() still exist, so a caller
// hears back even if the dialog is destroyed unanswered.
SpeechDialog::~SpeechDialog() { answerIfOpen(); }

void SpeechDialog::update() {
  generateButton().set_sensitive(!loading_ && !trimWhiteSpace(text_->text()).empty());
  if (progress_->get_visible() != loading_) progress_->set_visible(loading_);
  const std::string shown = errorText_.value_or("");
  if (error_->get_text() != shown) error_->set_text(shown);
  if (error_->get_visible() != errorText_.has_value()) error_->set_visible(errorText_.has_value());
}

// Turns the confirm action into a two-step one: without a take it starts generation and refuses,
// and with result_ set it lets the dialog close.
bool SpeechDialog::confirmAllowed() {
  // Generate keeps the dialog open; only a finished take closes it.
  if (result_) return true;
  generate();
  return false;
}

void SpeechDialog::generate() {
  const std::string text = trimWhiteSpace(text_->text());
  // loading_ is set only after the access check, so accessPending_ covers the gap: a second click
  // during the check would otherwise start a second one.
  if (loading_ || accessPending_ || text.empty()) return;
  accessPending_ = true;
  checkAiAccess(container_, [this, alive = std::weak_ptr<char>(alive_)](const AiAccess& access) {
    // this may be dangling here. The token is tested before any member is touched, and it expires
    // both on destruction and as soon as the dialog is answered.
    if (!alive.lock()) return;
    accessPending_ = false;
    if (!access.ok) {
      errorText_ = access.message;
      update();
      return;
    }
    // Read again because the text may have been edited during the check. If it was emptied
    // meanwhile, nothing starts; otherwise this version is both synthesized and returned with the
    // take.
    const std::string spoken = trimWhiteSpace(text_->text());
    if (loading_ || spoken.empty()) return;
    loading_ = true;
    errorText_.reset();
    update();
    // The job gets copies of the function, client, style, text and voice, so it touches no widget
    // and later edits do not affect it.
    runInBackground([synthesize = synthesize_, client = access.client,
                     style = trimWhiteSpace(style_->get_text().raw()), spoken,
                     voice = voice_] { return synthesize(client, style, spoken, voice); },
                    [this, alive, spoken](Result<AudioLibraryRow> take) {
                      if (!alive.lock()) return;
                      loading_ = false;
                      if (take.ok()) {
                        // Has to be stored before accept(), since confirmAllowed() and answered()
                        // both look at result_.
                        result_ = SpeechDialogResult{std::move(take).value(), spoken, addTextFlag_};
                        accept();
                        return;
                      }
                      // The inputs stay as they are, so the user can read the message and press
                      // Generate again; the next run clears it.
                      errorText_ = userMessageOf(take.error());
                      update();
                    });
  });
}

void SpeechDialog::answered(bool confirmed) {
  // Dropped before the caller is told, so a check or job still under way finds the token expired
  // and does nothing, even if the dialog object lives on for a while.
  alive_.reset();
  std::optional<SpeechDialogResult> result;
  // A dismissed dialog reports none, and so does one closed while a take was still being made.
  if (confirmed) result = std::move(result_);
  if (onResult_) onResult_(std::move(result));
}

SpeechDialog* showSpeechDialog(Gtk::Widget& context, tandrel::Container& container,
                               SynthesizeSpeech synthesize, SpeechDialog::OnResult onResult) {
  auto* dialog = new SpeechDialog(context, container, std::move(synthesize), std::move(onResult));
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
