#pragma once

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>

#include "app/ui/settings_card.h"
#include "core/subscription.h"

namespace tandrel {

// The settings section "Google Drive": one row that follows
// googleDriveAccountProvider (loading; the error with a sign-out button;
// signed out with the sign-in button; the account with a sign-out button).
// Signing in or out refreshes the account provider, so every Drive feature
// sees the change at once.
class DriveAccountCard : public SettingsCard {
 public:
  enum class Row { loading, error, signedOut, account };

  explicit DriveAccountCard(tandrel::Container& container);

  Row row() const { return row_; }
  SettingsTile& tile() { return *tile_; }
  // The button the row shows; none while loading.
  Gtk::Button* rowButton();

 private:
  void showAccount();
  void signIn();
  void signOut();

  tandrel::Container& container_;
  Row row_ = Row::loading;
  Gtk::Spinner* spinner_;
  SettingsTile* tile_;
  Gtk::Button* signIn_;
  Gtk::Button* signOut_;
  Gtk::Button* errorSignOut_;
  Subscription watching_;
};

}  // namespace tandrel
