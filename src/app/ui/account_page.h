#pragma once

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>

#include "account/account_profile.h"
#include "controls/ui/weak_widget.h"
#include "core/subscription.h"

namespace Gtk {
class Label;
}

namespace tandrel {

class AccountAvatar;
class AccountInfoRow;
class AccountSectionCard;
class Container;
class SignInScreen;

// Asks whether to log out (destructive) and, when confirmed, signs out; a
// failure shows in the context's message bar while it is shown.
void confirmSignOut(Gtk::Widget& context, tandrel::Container& container);

// The page of "/account": signed out, an invitation with "Sign in" (in a
// configured build), which opens the sign-in screen over the shell; signed
// in, the hero with the avatar and names, the account's details and the
// log-out card. Follows the session and the profile in place.
class AccountPage : public Gtk::Box {
 public:
  explicit AccountPage(tandrel::Container& container);
  ~AccountPage() override;

  bool showsSignedIn() const;
  // Opens the sign-in screen over the shell (the "Sign in" button).
  void openSignIn();
  // The sign-in screen this page opened, while it shows.
  SignInScreen* signInScreen() const;

 private:
  void update();
  Gtk::Widget* buildSignedOut();
  Gtk::Widget* buildSignedIn();

  tandrel::Container& container_;
  Gtk::Stack stack_;
  AccountAvatar* avatar_ = nullptr;
  Gtk::Label* name_ = nullptr;
  Gtk::Label* email_ = nullptr;
  Gtk::Label* business_ = nullptr;
  AccountSectionCard* details_ = nullptr;
  AccountInfoRow* businessRow_ = nullptr;
  AccountInfoRow* countryRow_ = nullptr;
  AccountInfoRow* memberSinceRow_ = nullptr;
  AccountInfoRow* lastSignInRow_ = nullptr;
  AccountInfoRow* verifiedRow_ = nullptr;
  Subscription sessionChanged_;
  Subscription profileChanged_;
  std::optional<WeakWidget> signIn_;
};

}  // namespace tandrel
