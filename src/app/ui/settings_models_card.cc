/*
 * Shows which speech models are on disk, lets the user download or delete them, and sets the
 * default model and language. The constructor builds every widget, then subscribes, then calls
 * showStore, which fills in the state and ends in showJobs. A user's choice is only written to the
 * settings or handed to a job; the tiles change when the model store, the job queue or the
 * settings report back to the listeners. Deleting runs on a worker and ends in a refresh of the
 * store, which leads to showStore again.
 */
#include "app/ui/settings_models_card.h"

#include <filesystem>
#include <utility>

#include "app/ui/job_views.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "core/whisper_languages.h"
#include "l10n/current_texts.h"
#include "media/download_jobs.h"
#include "media/ui/setup_rows.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

SettingsNotifier& settingsOf(Container& container) {
  return container.notifier(settingsProvider)->settings();
}

// A folder that cannot be read holds no model.
bool installedIn(const WhisperModelStore& store, WhisperModel model) {
  try {
    return store.stateOf(model) == ModelState::installed;
  } catch (const std::filesystem::filesystem_error&) {
    return false;
  }
}

// An unreadable folder counts as not deletable, which keeps the delete button hidden. Other kinds
// of exception pass through.
bool deletableIn(const WhisperModelStore& store, WhisperModel model) {
  try {
    return store.isDeletable(model);
  } catch (const std::filesystem::filesystem_error&) {
    return false;
  }
}

// The model for the dropdown to show, which can differ from the stored one when pickInstalled
// settles on another. If the folder cannot be read, the stored choice is shown as it is.
WhisperModel shownDefault(const WhisperModelStore& store, WhisperModel stored) {
  try {
    return store.pickInstalled(stored);
  } catch (const std::filesystem::filesystem_error&) {
    return stored;
  }
}

}  // namespace

TranscriptionModelsCard::TranscriptionModelsCard(tandrel::Container& container)
    : SettingsCard("settings-models-card", currentTexts().offlineTranscriptsWhisper()),
      container_(container) {
  const auto& texts = currentTexts();
  for (const auto model : kModels) {
    const auto& facts = whisperModelFacts(model);
    const std::string key(modelIdOf(model));
    // index() is the enum's numeric value, so the models in kModels must have the values 0 to 2 to
    // fit the three slots.
    Row& row = rows_[index(model)];
    // Kept because showJobs recognises a model's download by its title; it has to equal the title
    // the job carries in the queue.
    jobTitles_[index(model)] = modelDownloadTitle(model);
    // The tile starts out as not installed; showStore at the end of the constructor puts in the
    // real state.
    row.tile = Gtk::make_managed<SettingsTile>(
        "cloud_download", std::string(facts.label) + " • " + std::to_string(facts.sizeMb) + " MB",
        texts.downloadFromHuggingFace());
    row.tile->set_name("settings-model-" + key);
    // A download from here leaves the default model as it is.
    row.download = tonalButton(
        texts.download(), [&container, model] { startModelDownload(container, model, {}, false); });
    row.download->set_name("settings-model-download-" + key);
    // Both buttons opt out of show_all(), which would otherwise undo the visibility chosen in
    // showStore.
    row.download->set_no_show_all(true);
    row.remove = textButton(texts.deleteAction(), [this, model] { deleteModel(model); });
    row.remove->set_name("settings-model-delete-" + key);
    row.remove->set_no_show_all(true);
    row.tile->addAction(*row.download);
    row.tile->addAction(*row.remove);
    addRow(*row.tile);
  }
  addRow(*Gtk::make_managed<JobStrip>(container, kModelDownloadOwner));

  const auto& settings = container.read(settingsProvider);
  LabeledDropdown<WhisperModel>::Options models;
  for (const auto model : kModels) {
    models.emplace_back(model, std::string(whisperModelFacts(model).label));
  }
  // Starts with the stored model; the showStore call below replaces it with the one shownDefault
  // picks.
  model_ = Gtk::make_managed<LabeledDropdown<WhisperModel>>(
      "", settings.whisperModel, std::move(models), [&container](WhisperModel model) {
        settingsOf(container).setValue("whisper_model", std::string(modelIdOf(model)));
      });
  model_->set_name("settings-default-model");
  language_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      "", settings.whisperLanguage, whisperLanguageChoices(),
      [&container](const std::string& code) {
        settingsOf(container).setValue("whisper_language", code);
      });
  language_->set_name("settings-default-language");
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  // Gives both fields the same width whatever the length of their texts.
  fields->set_homogeneous(true);
  fields->pack_start(*settingsField(texts.transcriptionDefaultModel(), *model_),
                     Gtk::PACK_EXPAND_WIDGET);
  fields->pack_start(*settingsField(texts.transcriptionDefaultLanguage(), *language_),
                     Gtk::PACK_EXPAND_WIDGET);
  fields->set_margin_top(8);
  addRow(*fields);

  // The listeners hold a bare this, so their subscriptions are kept in the card and must not
  // outlive it.
  watching_.push_back(container.listen(whisperModelStoreProvider, [this] { showStore(); }));
  watching_.push_back(container.listen(jobQueueProvider, [this] { showJobs(); }));
  keep(container.listen(
      settingsProvider,
      [](const AppSettings& now) { return std::pair(now.whisperModel, now.whisperLanguage); },
      [this](const std::pair<WhisperModel, std::string>& now) {
        language_->setValue(now.second);
        // The model dropdown depends on the stored choice and on what is installed, so it is set
        // through showStore and not directly from the pair.
        showStore();
      }));
  // Must follow the building of the rows and dropdowns, since it uses all of them.
  showStore();
}

void TranscriptionModelsCard::showStore() {
  const auto& texts = currentTexts();
  const auto store = container_.read(whisperModelStoreProvider);
  for (const auto model : kModels) {
    Row& row = rows_[index(model)];
    row.installed = installedIn(*store, model);
    row.tile->setIcon(row.installed ? "check_circle" : "cloud_download",
                      row.installed ? std::optional(kSuccessGreen) : std::nullopt);
    row.tile->setLine(row.installed ? texts.installed() : texts.downloadFromHuggingFace());
    row.download->set_visible(!row.installed);
    // An installed model that may not be deleted shows neither button: installed hides the
    // download and deletableIn hides the delete.
    row.remove->set_visible(row.installed && deletableIn(*store, model));
  }
  model_->setValue(shownDefault(*store, container_.read(settingsProvider).whisperModel));
  // Visibility is settled above; whether a download button can be pressed depends on the queue, so
  // that is brought up to date too.
  showJobs();
}

void TranscriptionModelsCard::showJobs() {
  const auto queue = container_.read(jobQueueProvider);
  const auto jobs = queue->jobsOf(kModelDownloadOwner);
  for (const auto model : kModels) {
    bool downloading = false;
    for (const auto& job : jobs) {
      // One active job with the model's title is enough. A finished job with the same title does
      // not count, so the button can be pressed again after a download ends or fails.
      downloading = downloading || (isJobActive(job) && job.title == jobTitles_[index(model)]);
    }
    rows_[index(model)].download->set_sensitive(!downloading);
  }
}

// The store is read here and captured by value, so the worker does not touch the container or the
// card.
void TranscriptionModelsCard::deleteModel(WhisperModel model) {
  auto store = container_.read(whisperModelStoreProvider);
  Gtk::Button& button = *rows_[index(model)].remove;
  WeakWidget card(*this);
  // Checked again on the worker: only a file in the user's models folder goes.
  runWithErrorSnackBar(button, backgroundAction([store, model] {
                         if (store->isDeletable(model)) store->deleteModel(model);
                       }),
                       [card, &container = container_](bool) {
                         // The card may be gone by the time the worker is done, and then nothing
                         // is refreshed. The captured reference is to the container itself, not to
                         // the card's member, so it does not reach through a destroyed card. The
                         // result is not looked at: the refresh follows either way.
                         if (card.get()) container.refresh(whisperModelStoreProvider);
                       });
}

}  // namespace tandrel
