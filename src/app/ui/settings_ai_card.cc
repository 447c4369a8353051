/*
 * Builds the AI section of the settings and keeps it in step with the stored settings, the API key
 * and the client. The controls write to the settings or the secret store, and listeners on the
 * providers bring the resulting values back into the widgets. Model requests and key writes run in
 * the background, and their answers check alive_ before touching the card, which may be gone by
 * then. Model names fetched after the first draw or by the connection test land in modelNames_,
 * from which showPickers() fills the dropdowns.
 */
#include "app/ui/settings_ai_card.h"

#include <glibmm/main.h>

#include <utility>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/text_style.h"
#include "controls/ui/toggle_row.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "core/trim_white_space.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr const char* kDefaultTextModel = "gemini-2.5-flash";
constexpr const char* kAiStudioKeyPage = "https://aistudio.google.com/app/apikey";

// Changes go through this notifier, while reads in this code take the current settings from the
// provider.
SettingsNotifier& settingsOf(Container& container) {
  return container.notifier(settingsProvider)->settings();
}

// The text serves both as the label of a picker and as the title of its custom name dialog. The
// return after the switch only covers a value outside the enum.
std::string pickerLabel(AiModelKind kind) {
  const auto& texts = currentTexts();
  switch (kind) {
    case AiModelKind::text:
      return texts.aiTextModelFlash();
    case AiModelKind::pro:
      return texts.aiTextModelPro();
    case AiModelKind::tts:
      return texts.aiTtsModel();
    case AiModelKind::image:
      return texts.aiImageModel();
    case AiModelKind::video:
      return texts.aiVideoModel();
  }
  return {};
}

}  // namespace

AiSettingsCard::AiSettingsCard(tandrel::Container& container)
    : SettingsCard("settings-ai-card", "AI (Gemini)"), container_(container) {
  const auto& texts = currentTexts();
  const auto& settings = container.read(settingsProvider);

  // The switch is stored as the text "true" or "false". The callback captures the container and
  // not the card, as it needs nothing else.
  enabled_ = Gtk::make_managed<ToggleRow>(texts.enableAiFeatures(), texts.aiFeaturesOffHint(),
                                          settings.aiEnabled, [&container](bool on) {
                                            settingsOf(container).setValue("ai_enabled",
                                                                           on ? "true" : "false");
                                          });
  enabled_->set_name("settings-ai-enabled");
  addRow(*enabled_);

  // The key: hidden behind dots unless the eye shows it; never logged.
  keyField_.set_name("settings-ai-key");
  keyField_.set_visibility(false);
  keyField_.set_invisible_char(U'\u2022');
  keyField_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  keyField_.set_hexpand(true);
  keyField_.signal_activate().connect([this] { save(); });
  eye_ = Gtk::make_managed<Gtk::Button>();
  eye_->set_name("settings-ai-key-eye");
  eye_->set_relief(Gtk::RELIEF_NONE);
  eye_->add(*Gtk::make_managed<MaterialIcon>("visibility", 18));
  eye_->signal_clicked().connect([this] {
    // The icon shows what a click will do: "visibility" while the key is hidden, "visibility_off"
    // while it can be read.
    obscured_ = !obscured_;
    keyField_.set_visibility(!obscured_);
    if (auto* icon = dynamic_cast<MaterialIcon*>(eye_->get_child())) {
      icon->setName(obscured_ ? "visibility" : "visibility_off");
    }
  });
  save_ = tonalButton(texts.save(), [this] { save(); });
  save_->set_name("settings-ai-save");
  test_ = textButton(texts.testAiConnection(), [this] { testConnection(); });
  test_->set_name("settings-ai-test");
  auto* keyRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* field = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  field->get_style_context()->add_class("linked");
  field->pack_start(keyField_, Gtk::PACK_EXPAND_WIDGET);
  field->pack_start(*eye_, Gtk::PACK_SHRINK);
  keyLabel_.set_xalign(0);
  keyLabel_.set_mnemonic_widget(keyField_);
  styleLabel(keyLabel_, {12, 500, kSecondaryColor});
  auto* labelled = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  labelled->pack_start(keyLabel_, Gtk::PACK_SHRINK);
  labelled->pack_start(*field, Gtk::PACK_SHRINK);
  keyRow->pack_start(*labelled, Gtk::PACK_EXPAND_WIDGET);
  save_->set_valign(Gtk::ALIGN_END);
  test_->set_valign(Gtk::ALIGN_END);
  keyRow->pack_start(*save_, Gtk::PACK_SHRINK);
  keyRow->pack_start(*test_, Gtk::PACK_SHRINK);
  keyRow->set_margin_top(8);
  addRow(*keyRow);

  statusLine_.set_name("settings-ai-status");
  statusLine_.set_xalign(0);
  statusLine_.set_line_wrap(true);
  // Keeps a parent's show_all() from revealing the line while it is empty; setStatus() decides
  // when it is seen.
  statusLine_.set_no_show_all(true);
  statusLine_.set_margin_top(6);
  styleLabel(statusLine_, {12, 400, kSecondaryColor});
  addRow(statusLine_);

  studio_ = textButton(texts.getApiKeyAtAiStudio(),
                       [&container] { container.read(openLinkProvider)(kAiStudioKeyPage); });
  studio_->set_name("settings-ai-studio");
  studio_->set_halign(Gtk::ALIGN_START);
  addRow(*studio_);

  usePro_ = Gtk::make_managed<ToggleRow>(texts.useProModelForClipping(), texts.useProModelHint(),
                                         settings.geminiUsePro, [&container](bool on) {
                                           settingsOf(container).setValue("gemini_use_pro",
                                                                          on ? "true" : "false");
                                         });
  usePro_->set_name("settings-ai-use-pro");
  addRow(*usePro_);

  // The pickers start without value or options and are filled by showPickers() at the end of the
  // constructor. The enum value is the index into pickers_ and shownChoices_, so the kinds must
  // stay within 0 to 4, the size of both arrays.
  for (const auto kind : kAiModelKinds) {
    auto* picker = Gtk::make_managed<LabeledDropdown<std::string>>(
        "", std::string(), LabeledDropdown<std::string>::Options{},
        [this, kind](const std::string& name) { chosen(kind, name); });
    picker->set_name("settings-ai-model-" + std::string(aiModelSettingsKey(kind)));
    pickers_[static_cast<int>(kind)] = picker;
    auto* pickerField = settingsField(pickerLabel(kind), *picker);
    pickerField->set_margin_top(8);
    addRow(*pickerField);
  }

  auto* privacy = settingsMutedLine(texts.aiPrivacyNote());
  privacy->set_margin_top(12);
  addRow(*privacy);
  reset_ = textButton(texts.resetAiModelsToDefault(), [&container] {
    // Passing no value instead of a name leaves the choice of the default model to the settings,
    // so no default names are repeated here.
    for (const auto kind : kAiModelKinds) {
      settingsOf(container).setValue(std::string(aiModelSettingsKey(kind)), std::nullopt);
    }
  });
  reset_->set_name("settings-ai-reset-models");
  reset_->set_halign(Gtk::ALIGN_END);
  reset_->set_no_show_all(true);
  addRow(*reset_);

  // watching_ is the last member of the class and so is destroyed first, before the widgets and
  // lists these callbacks use.
  watching_.push_back(container.listen(geminiApiKeyProvider, [this] { showKeyState(); }));
  watching_.push_back(container.listen(geminiClientProvider, [this] { clientChanged(); }));
  // The selector narrows the settings to the model names, the only part the pickers depend on.
  watching_.push_back(container.listen(
      settingsProvider, [](const AppSettings& now) { return now.aiModels; },
      [this](const AiModels&) { showPickers(); }));
  keep(container.listen(
      settingsProvider,
      [](const AppSettings& now) { return std::pair(now.aiEnabled, now.geminiUsePro); },
      [this](const std::pair<bool, bool>& now) {
        enabled_->setValue(now.first);
        usePro_->setValue(now.second);
      }));
  // Draws the first state by hand. No model list has arrived yet, so the pickers begin with the
  // choices that can be made from an empty modelNames_.
  showKeyState();
  showPickers();
}

// Pending answers hold their own share of the flag, so they can still read it after the card is
// gone. It is a plain bool, so those answers must arrive on the thread that destroys the card.
AiSettingsCard::~AiSettingsCard() { *alive_ = false; }

// Hiding the line leaves its old text in the label, so visibility decides whether there is a
// status.
std::string AiSettingsCard::statusText() const {
  return statusLine_.get_visible() ? statusLine_.get_text().raw() : std::string();
}

std::vector<std::string> AiSettingsCard::pickerNames(AiModelKind kind) const {
  return shownChoices_[static_cast<int>(kind)];
}

bool AiSettingsCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!drawn_) {
    // Set before the idle call is queued, so further draws in the meantime do not queue a second
    // load. The load itself waits for an idle turn to stay out of the drawing code.
    drawn_ = true;
    // The names load once, after the card is first seen.
    Glib::signal_idle().connect_once([this, alive = alive_] {
      if (*alive) loadModels();
    });
  }
  return SettingsCard::on_draw(cr);
}

// Runs the callback at once when the client's state is settled, or parks it until clientChanged()
// while the client is loading or refreshing. The callback gets null when there is no client, so it
// has to check. Parked callbacks are members of the card and vanish with it, which is why they may
// capture a bare this.
void AiSettingsCard::withClient(std::function<void(ClientPtr)> then) {
  const auto client = container_.read(geminiClientProvider);
  if (client.isLoading() || client.isRefreshing()) {
    waitingForClient_.push_back(std::move(then));
    return;
  }
  const auto* value = client.valueOrNull();
  then(value ? *value : nullptr);
}

void AiSettingsCard::clientChanged() {
  const auto client = container_.read(geminiClientProvider);
  if (client.isLoading() || client.isRefreshing() || waitingForClient_.empty()) return;
  const auto* value = client.valueOrNull();
  // The list is moved out before the calls because a callback may come back through withClient()
  // and append to waitingForClient_, which would upset a loop running over it.
  auto waiting = std::move(waitingForClient_);
  waitingForClient_.clear();
  for (const auto& then : waiting) then(value ? *value : nullptr);
}

void AiSettingsCard::loadModels() {
  withClient([this](const ClientPtr& client) {
    // No client, no request; a failure changes nothing.
    if (!client) return;
    // The worker holds a share of the client, so the request can finish even if the provider
    // replaces the client meanwhile.
    runInBackground([client] { return client->listModels(); },
                    [this, alive = alive_](Result<std::vector<std::string>> names) {
                      if (!*alive || !names.ok()) return;
                      modelNames_ = std::move(names).value();
                      showPickers();
                    });
  });
}

// Stores the key from the field with outer white space removed, so a pasted " abc " is saved as
// "abc". A blank field sends no value instead of an empty string, which is how a saved key is
// removed.
void AiSettingsCard::save() {
  const std::string key = trimWhiteSpace(keyField_.get_text().raw());
  auto store = container_.read(secretStoreProvider);
  save_->set_sensitive(false);
  runInBackground(
      [store, key] {
        return store->write(kGeminiApiKeySecret,
                            key.empty() ? std::nullopt : std::optional<std::string>(key));
      },
      [this, alive = alive_, removed = key.empty(),
       &container = container_](Result<SecretPersistence> written) {
        if (!*alive) return;
        // The button comes back before the result is looked at, so a failed write can be tried
        // again. On failure the field also keeps its text, as it is cleared only further down.
        save_->set_sensitive(true);
        if (!written.ok()) {
          setStatus(userMessageOf(written.error()));
          return;
        }
        // The key provider does not see the write by itself; refreshing it makes it read again,
        // and its listener then updates the label and the test button.
        container.refresh(geminiApiKeyProvider);
        keyField_.set_text("");
        // A key the keyring refused lives only in this run: say so.
        const bool memoryOnly = written.value() == SecretPersistence::memoryOnly && !removed;
        setStatus(memoryOnly ? currentTexts().apiKeyKeptUntilClose()
                             : currentTexts().apiKeySavedToKeychain());
      });
}

// Tests the client from the provider; text typed in the field but not saved plays no part. If the
// client is still loading, the progress status stays until clientChanged() delivers it. Unlike
// loadModels(), this reports a missing client and a failed request to the user.
void AiSettingsCard::testConnection() {
  setStatus(currentTexts().testingAiConnection());
  withClient([this](const ClientPtr& client) {
    if (!client) {
      setStatus(currentTexts().noApiKeyYet());
      return;
    }
    runInBackground([client] { return client->listModels(); },
                    [this, alive = alive_](Result<std::vector<std::string>> names) {
                      if (!*alive) return;
                      if (!names.ok()) {
                        setStatus(userMessageOf(names.error()));
                        return;
                      }
                      // The names are moved before they are counted, so the count must come from
                      // modelNames_ and not from the result.
                      modelNames_ = std::move(names).value();
                      setStatus(currentTexts().aiConnectedModelsAvailable(
                          static_cast<int>(modelNames_.size())));
                      showPickers();
                    });
  });
}

void AiSettingsCard::setStatus(const std::optional<std::string>& status) {
  status_ = status;
  if (status) statusLine_.set_text(*status);
  statusLine_.set_visible(status.has_value());
}

// Three cases count as no key: the provider has no value, it holds an empty optional, or it holds
// an empty string. The test button works only with a saved key.
void AiSettingsCard::showKeyState() {
  const auto key = container_.read(geminiApiKeyProvider);
  const auto* value = key.valueOrNull();
  const bool saved = value && *value && !(*value)->empty();
  keyLabel_.set_text(saved ? currentTexts().apiKeySavedReplaceHint()
                           : currentTexts().geminiApiKey());
  test_->set_sensitive(saved);
}

// Called on changed settings and on newly loaded names. It works on all pickers each time, but
// rebuilds the options of a picker only if its names differ from those shown; otherwise just the
// selected value is set.
void AiSettingsCard::showPickers() {
  const auto& models = container_.read(settingsProvider).aiModels;
  for (const auto kind : kAiModelKinds) {
    const int i = static_cast<int>(kind);
    const std::string& current = aiModelOf(models, kind);
    auto choices = aiModelChoices(kind, current, modelNames_);
    if (choices != shownChoices_[i]) {
      LabeledDropdown<std::string>::Options options;
      // One place more than the names, for the "Other…" entry: four names make five options.
      options.reserve(choices.size() + 1);
      for (const auto& name : choices) options.emplace_back(name, name);
      options.emplace_back(kCustomModelEntry, currentTexts().aiModelOther());
      pickers_[i]->setValue(current);
      pickers_[i]->setOptions(std::move(options));
      // Remembers the names without the "Other…" entry, which pickerNames() relies on. The move
      // comes last because the options are built from the same list.
      shownChoices_[i] = std::move(choices);
    } else {
      pickers_[i]->setValue(current);
    }
  }
  reset_->set_visible(models.textModel != kDefaultTextModel);
}

// An ordinary name is stored directly. The "Other…" entry is only a marker and must not reach the
// settings, so it opens a dialog for a name instead.
void AiSettingsCard::chosen(AiModelKind kind, const std::string& name) {
  const std::string key(aiModelSettingsKey(kind));
  if (name != kCustomModelEntry) {
    settingsOf(container_).setValue(key, name);
    return;
  }
  const std::string current = aiModelOf(container_.read(settingsProvider).aiModels, kind);
  showTextInputDialog(
      *this, pickerLabel(kind),
      [this, alive = alive_, key, kind](std::optional<std::string> typed) {
        if (!*alive) return;
        // A cancelled dialog and a blank entry are treated alike. A typed name is stored without
        // comparing it with the loaded names, so a model missing from the list can still be used.
        const std::string name = typed ? trimWhiteSpace(*typed) : std::string();
        if (!name.empty()) {
          settingsOf(container_).setValue(key, name);
          return;
        }
        // Nothing typed: the stored name shows again.
        pickers_[static_cast<int>(kind)]->setValue(
            aiModelOf(container_.read(settingsProvider).aiModels, kind));
      },
      {.label = currentTexts().aiModelNameField(), .initialText = current, .confirmLabel = {}});
}

}  // namespace tandrel
