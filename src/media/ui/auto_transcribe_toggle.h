#pragma once

#include <gtkmm/eventbox.h>

#include <memory>
#include <string>

#include "l10n/app_localizations.h"

namespace Gtk {
class Label;
class Switch;
}  // namespace Gtk

namespace tandrel {

class MaterialIcon;
class SettingsNotifier;
class WhisperModelStore;
struct AppSettings;

// Whether a speech model is ready for the preferred one, and the line that
// says so.
struct AutoTranscribeStatus {
  bool installed = false;
  std::string text;
};

// The model in use is the store's pick for the preferred model; installed
// names its label, else the not-installed text.
AutoTranscribeStatus autoTranscribeStatus(const AppLocalizations& texts,
                                          const WhisperModelStore& models,
                                          const AppSettings& settings);

// The switch of the setting "auto_transcribe" with the state of the speech
// model. The card form shows an icon, the bold title, the status line and
// the switch; the compact form is a small pill with the switch and the
// title, the status as its tooltip, and toggles on a click anywhere.
// Toggling writes "true" or "false" through the notifier; the switch
// follows the stored value. Holds the notifier weakly. Main thread.
class AutoTranscribeToggle : public Gtk::EventBox {
 public:
  AutoTranscribeToggle(bool compact, AppLocalizations texts,
                       const std::shared_ptr<SettingsNotifier>& settings,
                       std::shared_ptr<const WhisperModelStore> models);
  ~AutoTranscribeToggle() override;

  Gtk::Switch& toggle() { return *switch_; }
  const std::string& statusText() const { return status_.text; }

 private:
  void refresh(const AppSettings& settings);
  void flip();

  bool compact_;
  AppLocalizations texts_;
  std::weak_ptr<SettingsNotifier> settings_;
  std::shared_ptr<const WhisperModelStore> models_;
  int listener_ = 0;
  AutoTranscribeStatus status_;
  bool value_ = false;
  bool updating_ = false;
  Gtk::Switch* switch_ = nullptr;
  MaterialIcon* icon_ = nullptr;
  Gtk::Label* statusLabel_ = nullptr;
};

}  // namespace tandrel
