#pragma once

#include <optional>
#include <string>

#include "app/ui/settings_card.h"
#include "controls/ui/labeled_dropdown.h"

namespace tandrel {

// "URL downloads (yt-dlp)": the installed version with the update action,
// the running update, and the browser whose cookies yt-dlp may use.
class LinkDownloadsCard : public SettingsCard {
 public:
  explicit LinkDownloadsCard(tandrel::Container& container);

  SettingsTile& versionTile() { return *version_; }
  Gtk::Button& updateButton() { return *update_; }
  // Entries: "" (not used) or a browser key.
  LabeledDropdown<std::string>& cookiesField() { return *cookies_; }

 private:
  void showVersion();
  void showCookies(const std::optional<std::string>& stored);

  tandrel::Container& container_;
  SettingsTile* version_;
  Gtk::Button* update_;
  LabeledDropdown<std::string>* cookies_;
  std::vector<Subscription> watching_;
};

}  // namespace tandrel
