/*
 * Builds the panel for an asset without a transcript and launches the import or transcription
 * chosen there. rebuild discards the widget tree and makes a new one from the asset, the model
 * store, the job queue and the stored choices. The constructor and setAsset rebuild at once, while
 * store, queue and model changes go through scheduleRebuild, which joins them into one rebuild at
 * idle time. The button handlers turn the current state into an action and give it to
 * runWithErrorSnackBar.
 */
#include "transcribe/ui/transcribe_prompt.h"

#include <gtkmm.h>

#include <filesystem>

#include "controls/guarded_action.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/job.h"
#include "core/job_queue.h"
#include "core/shell_providers.h"
#include "core/whisper_languages.h"
#include "l10n/app_localizations.h"
#include "transcribe/transcript.h"
#include "transcribe/transcription_actions.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/transcription_service.h"
#include "transcribe/ui/action_card.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {

namespace {

// The error_code overload of exists does not throw on a file system error; such a path counts as
// having no subtitles. The disk is checked at each rebuild, so a file deleted in the meantime
// loses its card at the next one.
bool hasOwnSubtitles(const MediaAsset& asset) {
  std::error_code error;
  return asset.subtitlePath && !asset.subtitlePath->empty() &&
         std::filesystem::exists(*asset.subtitlePath, error);
}

bool transcriptionActive(tandrel::Container& container, const std::string& assetId) {
  for (const Job& job : container.read(jobQueueProvider)->jobsOf(assetId)) {
    if (isActiveTranscribeJob(job)) return true;
  }
  return false;
}

}  // namespace

// The first rebuild must run here and not at idle time, because startButton dereferences start_,
// which is null until then.
TranscribePrompt::TranscribePrompt(tandrel::Container& container, MediaAsset asset)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), asset_(std::move(asset)) {
  set_name("transcribe-prompt");
  storeChanged_ = container_.listen(whisperModelStoreProvider, [this] { scheduleRebuild(); });
  queueChanged_ = container_.listen(jobQueueProvider, [this] { scheduleRebuild(); });
  rebuild();
}

// An equal asset keeps the present widgets. A different one replaces them but leaves model_ and
// language_ alone, so the choices carry over to the new asset.
void TranscribePrompt::setAsset(MediaAsset asset) {
  if (asset == asset_) return;
  asset_ = std::move(asset);
  rebuild();
}

// Once model_ is set, by a choice or by the first rebuild, later changes of the setting no longer
// affect the answer. Until then the store picks a model, starting from the preferred one.
WhisperModel TranscribePrompt::chosenModel() const {
  if (model_) return *model_;
  return container_.read(whisperModelStoreProvider)
      ->pickInstalled(container_.read(settingsProvider).whisperModel);
}

std::string TranscribePrompt::chosenLanguage() const {
  return language_.value_or(container_.read(settingsProvider).whisperLanguage);
}

void TranscribePrompt::chooseModel(WhisperModel model) {
  model_ = model;
  scheduleRebuild();
}

// Unlike the model, the language changes neither the hint nor the state of the start button, so no
// rebuild is scheduled.
void TranscribePrompt::chooseLanguage(std::string language) { language_ = std::move(language); }

// News may come while one of the prompt's own buttons is being pressed, so the
// widgets are replaced once the main loop is idle again.
void TranscribePrompt::scheduleRebuild() {
  // When the store and the queue both report before the loop is idle, the first call sets the flag
  // and the second returns here, giving one rebuild.
  if (rebuildPending_) return;
  rebuildPending_ = true;
  // The callback may outlive the prompt. Destroying the prompt releases alive_, so lock then fails
  // and this is not touched.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    // Cleared before the rebuild, so that a change reported during it can schedule another.
    rebuildPending_ = false;
    rebuild();
  });
}

void TranscribePrompt::rebuild() {
  // get_children returns a list of its own, so removing while looping is fine. start_ still points
  // to the old button until it is assigned again below, and must not be used in between.
  for (Gtk::Widget* child : get_children()) remove(*child);
  // The choices are made on first use and then kept.
  model_ = chosenModel();
  language_ = chosenLanguage();
  const auto texts = AppLocalizations::of(*this);
  auto store = container_.read(whisperModelStoreProvider);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Scrolls only vertically; the long texts wrap to the panel's width instead.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_border_width(16);
  auto* heading = Gtk::make_managed<Gtk::Label>(texts.videoHasNoTranscript());
  heading->get_style_context()->add_class("title-medium");
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* description = Gtk::make_managed<Gtk::Label>(texts.transcriptOptionsOfflineHint());
  description->set_margin_top(4);
  description->set_xalign(0);
  description->set_line_wrap(true);
  column->pack_start(*description, Gtk::PACK_SHRINK);

  if (hasOwnSubtitles(asset_)) {
    auto* use = Gtk::make_managed<AccentButton>(texts.use(), "closed_caption",
                                                [this] { importOwnSubtitles(); });
    use->set_name("prompt-use-subtitles");
    column->pack_start(*Gtk::make_managed<ActionCard>(
                           "closed_caption", texts.useSourceSubtitles(),
                           std::filesystem::path(*asset_.subtitlePath).filename().string(), *use),
                       Gtk::PACK_SHRINK);
  }

  auto* pick = Gtk::make_managed<AccentButton>(
      texts.chooseFile(), "upload_file", [this] { importPickedFile(); }, false);
  pick->set_name("prompt-import-file");
  column->pack_start(*Gtk::make_managed<ActionCard>("upload_file", texts.importSubtitleFile(),
                                                    texts.subtitleFileTypes(), *pick),
                     Gtk::PACK_SHRINK);

  const WhisperModel model = *model_;
  const bool installed = store->stateOf(model) == ModelState::installed;
  const bool active = transcriptionActive(container_, asset_.id);
  const std::string modelLabel(whisperModelFacts(model).label);
  start_ =
      Gtk::make_managed<AccentButton>(active ? texts.transcriptionRunning() : texts.transcribeNow(),
                                      "play_arrow", [this] { start(); });
  start_->set_name("prompt-start");
  // Start needs an installed model and no active job. During a job the button is off and shows the
  // running label; without the model it is off with its usual label, and the card's subtitle names
  // the model that is not installed.
  start_->set_sensitive(installed && !active);

  // One field a row: side by side in the panel's column the model's and the
  // language's names were cut.
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  LabeledDropdown<WhisperModel>::Options models;
  for (WhisperModel m : {WhisperModel::base, WhisperModel::small, WhisperModel::medium}) {
    const auto& facts = whisperModelFacts(m);
    // The small model reads "Small (466 MB)", followed by a bullet and a note when it is not
    // installed. Models that are not installed can still be selected.
    std::string label = std::string(facts.label) + " (" + std::to_string(facts.sizeMb) + " MB)";
    if (store->stateOf(m) != ModelState::installed) {
      label += " • " + texts.transcriptionEngineNotInstalled();
    }
    models.emplace_back(m, std::move(label));
  }
  // The rebuild replaces this very dropdown, so its handler only schedules one; rebuilding
  // directly would remove the widget while it is still reporting the change.
  auto* modelField = Gtk::make_managed<LabeledDropdown<WhisperModel>>(
      texts.transcriptionModel(), model, std::move(models), [this](WhisperModel m) {
        model_ = m;
        scheduleRebuild();
      });
  modelField->set_name("prompt-model");
  LabeledDropdown<std::string>::Options languages;
  for (auto& [value, label] : whisperLanguageChoices()) languages.emplace_back(value, label);
  auto* languageField = Gtk::make_managed<LabeledDropdown<std::string>>(
      texts.language(), *language_, std::move(languages),
      [this](const std::string& value) { chooseLanguage(value); });
  languageField->set_name("prompt-language");
  fields->pack_start(*modelField, Gtk::PACK_EXPAND_WIDGET);
  fields->pack_start(*languageField, Gtk::PACK_EXPAND_WIDGET);

  auto* offline = Gtk::make_managed<ActionCard>(
      "graphic_eq", texts.offlineTranscriptsWhisper(),
      installed ? texts.transcriptionLocalHint() : texts.modelNotInstalled(modelLabel), *start_,
      fields);
  offline->set_name("prompt-offline");
  column->pack_start(*offline, Gtk::PACK_SHRINK);

  scroller->add(*column);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  // GTK 3 widgets start out hidden, so the new tree must be shown after each rebuild.
  show_all();
}

// Reads the choices at the moment of the press, so a language picked since the last rebuild is
// used.
void TranscribePrompt::start() {
  runWithErrorSnackBar(
      *this, startTranscriptionAction(container_.read(transcriptionServiceProvider), asset_,
                                      chosenLanguage(), chosenModel()));
}

void TranscribePrompt::importOwnSubtitles() {
  runWithErrorSnackBar(
      *this, importOwnSubtitlesAction(container_.read(transcriptionServiceProvider), asset_));
}

void TranscribePrompt::importPickedFile() {
  // The chooser runs the main loop while it is open: the prompt may go.
  const WeakWidget self(*this);
  // What is needed after the chooser is copied to locals first, since members cannot be read once
  // the prompt is gone. The copy of the asset also ties the import to the asset the chooser was
  // opened for, even if setAsset runs meanwhile.
  auto service = container_.read(transcriptionServiceProvider);
  const MediaAsset asset = asset_;
  Messenger* messenger = container_.read(messengerProvider);
  const auto picked = pickSingleFile(*messenger, {{"Subtitle", {"srt", "vtt"}}});
  Gtk::Widget* widget = self.get();
  // Nothing is imported when no file was picked, or when the prompt was destroyed or unmounted
  // while the chooser was open.
  if (!picked || !widget || !self.mounted()) return;
  runWithErrorSnackBar(*widget, importSubtitleFileAction(std::move(service), asset, picked->path));
}

}  // namespace tandrel
