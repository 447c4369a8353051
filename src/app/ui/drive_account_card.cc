/*
 * Shows the state of the Google account as one settings row and lets the user sign in or out. The
 * buttons do not change the row themselves: they start an action in the background, its callback
 * refreshes the account provider, and the subscription then runs showAccount. That method alone
 * sets row_ and derives from it what is visible.
 */
#include "app/ui/drive_account_card.h"

#include "controls/guarded_action.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/google_providers.h"

namespace tandrel {

DriveAccountCard::DriveAccountCard(tandrel::Container& container)
    : SettingsCard("settings-drive-card", currentTexts().googleAccountDrive()),
      container_(container),
      spinner_(Gtk::make_managed<Gtk::Spinner>()),
      tile_(Gtk::make_managed<SettingsTile>("account_circle", "")) {
  const auto& texts = currentTexts();
  spinner_->set_halign(Gtk::ALIGN_START);
  spinner_->set_margin_top(12);
  spinner_->set_margin_bottom(12);
  // Keeps a show_all on the card from revealing the spinner; the tile and the buttons are set the
  // same way, which leaves their visibility to showAccount.
  spinner_->set_no_show_all(true);
  addRow(*spinner_);
  tile_->set_no_show_all(true);
  addRow(*tile_);

  // The sign-in button stays enabled while a sign-in runs: a second press
  // starts a second browser sign-in.
  signIn_ = Gtk::make_managed<Gtk::Button>(texts.connectGoogleAccount());
  signIn_->get_style_context()->add_class("accent-button");
  signIn_->get_style_context()->add_class("primary");
  signIn_->signal_clicked().connect([this] { signIn(); });
  signOut_ = Gtk::make_managed<Gtk::Button>(texts.googleSignOutSwitchAccount());
  signOut_->get_style_context()->add_class("outlined-button");
  signOut_->signal_clicked().connect([this] { signOut(); });
  errorSignOut_ = textButton(texts.logOut(), [this] { signOut(); });
  // All three buttons live in the same tile, and showAccount makes at most one of them visible.
  for (auto* button : {signIn_, signOut_, errorSignOut_}) {
    button->set_no_show_all(true);
    tile_->addAction(*button);
  }

  watching_ = container.listen(googleDriveAccountProvider, [this] { showAccount(); });
  // The first state is read directly, without waiting for the provider to change.
  showAccount();
}

Gtk::Button* DriveAccountCard::rowButton() {
  switch (row_) {
    case Row::loading:
      return nullptr;
    case Row::error:
      return errorSignOut_;
    case Row::signedOut:
      return signIn_;
    case Row::account:
      return signOut_;
  }
  // Reached only for a value outside the enum, as the switch handles each row.
  return nullptr;
}

// The order of the checks matters. Loading comes first, so during a refresh the spinner replaces
// an older account or error, and the value is read only once an error is ruled out.
void DriveAccountCard::showAccount() {
  const auto& texts = currentTexts();
  const auto account = container_.read(googleDriveAccountProvider);
  if (account.isLoading() || account.isRefreshing()) {
    row_ = Row::loading;
  } else if (account.hasError()) {
    row_ = Row::error;
    tile_->setIcon("error_outline", kErrorColor);
    tile_->setTitle(userMessageOf(account.error()));
    tile_->setLine(std::nullopt);
  } else if (!account.value()) {
    row_ = Row::signedOut;
    tile_->setIcon("account_circle", std::nullopt);
    tile_->setTitle(texts.notSignedIn());
    tile_->setLine(texts.googleDriveSignInHint());
  } else {
    row_ = Row::account;
    const auto& signedIn = *account.value();
    tile_->setIcon("account_circle", kBrandAccent);
    // Without a display name the email serves as the title and appears again in the line below.
    tile_->setTitle(signedIn.displayName.value_or(signedIn.email));
    tile_->setLine(signedIn.email);
  }
  tile_->setIconOutlined(row_ == Row::signedOut);
  spinner_->set_visible(row_ == Row::loading);
  // The spinner is stopped as well as hidden, so it does not animate unseen.
  spinner_->property_active() = row_ == Row::loading;
  tile_->set_visible(row_ != Row::loading);
  if (row_ != Row::loading) tile_->show_all();
  signIn_->set_visible(row_ == Row::signedOut);
  signOut_->set_visible(row_ == Row::account);
  errorSignOut_->set_visible(row_ == Row::error);
}

void DriveAccountCard::signIn() {
  auto auth = container_.read(googleAuthProvider);
  runWithErrorSnackBar(*this, backgroundAction([auth] { auth->signIn(); }),
                       [&container = container_](bool signedIn) {
                         if (signedIn) container.refresh(googleDriveAccountProvider);
                       });
}

void DriveAccountCard::signOut() {
  auto auth = container_.read(googleAuthProvider);
  // A keyring that keeps the credentials is reported; this run is signed
  // out all the same.
  runWithErrorSnackBar(
      *this, backgroundAction([auth] { auth->signOut(); }),
      [&container = container_](bool) { container.refresh(googleDriveAccountProvider); });
}

}  // namespace tandrel
