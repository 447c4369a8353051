#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "core/main_loop.h"

namespace tandrel {

class Container;
class FrameTween;
class MaterialIcon;

// The sign-in screen, a full-window layer: the e-mail and password form
// and the browser sign-in, with the language switcher in its top row. It
// does not close itself on success: onSignedIn decides. The back button and
// Escape call onClose, after cancelling a running browser attempt.
class SignInScreen : public Gtk::EventBox {
 public:
  static constexpr int kEntranceMs = 650;
  static constexpr int kColumnMaxWidth = 440;

  SignInScreen(tandrel::Container& container, std::function<void()> onSignedIn,
               std::function<void()> onClose);
  ~SignInScreen() override;

  // The "Sign in" action (also Enter in the password field).
  void submit();
  // The browser button: starts an attempt, or cancels the running one.
  void pressBrowserButton();
  // Back: cancels a running browser attempt, then onClose.
  void close();

  bool busy() const { return busy_; }
  bool waitingForBrowser() const { return static_cast<bool>(browserWait_); }
  const std::optional<std::string>& errorText() const { return errorText_; }
  double entranceValue() const;

  Gtk::Entry& emailField() { return email_; }
  Gtk::Entry& passwordField() { return password_; }
  Gtk::Label& emailError() { return emailError_; }
  Gtk::Label& passwordError() { return passwordError_; }
  Gtk::Button& signInButton() { return signIn_; }
  Gtk::Button& browserButton() { return browser_; }
  Gtk::Button& eyeButton() { return eye_; }
  Gtk::Revealer& errorBox() { return errorRevealer_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_map() override;

 private:
  using Attempt = std::function<void(std::function<void(const Result<void>&)>)>;
  void runSignIn(Attempt attempt, bool password);
  void openWebPage(const std::string& path);
  void setPasswordHidden(bool hidden);
  // Texts of the current language; the form keeps what was typed.
  void applyTexts();
  // Buttons, spinners and the error box for the current state.
  void showState();

  tandrel::Container& container_;
  std::function<void()> onSignedIn_;
  std::function<void()> onClose_;
  bool busy_ = false;
  bool passwordAttempt_ = false;
  bool passwordHidden_ = true;
  bool emailInvalid_ = false;
  bool passwordMissing_ = false;
  std::optional<std::string> errorText_;
  std::optional<CancelToken> browserWait_;
  bool browserCancelFired_ = false;

  Gtk::Box* column_ = nullptr;
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::Label heading_;
  Gtk::Label subtitle_;
  Gtk::Label emailLabel_;
  Gtk::Entry email_;
  Gtk::Label emailError_;
  Gtk::Label passwordLabel_;
  Gtk::Entry password_;
  Gtk::Button eye_;
  MaterialIcon* eyeIcon_ = nullptr;
  Gtk::Label passwordError_;
  Gtk::Button forgot_;
  Gtk::Revealer errorRevealer_;
  Gtk::Label errorLabel_;
  Gtk::Button signIn_;
  Gtk::Spinner signInSpinner_;
  Gtk::Label signInLabel_;
  Gtk::Label orLabel_;
  Gtk::Button browser_;
  Gtk::Widget* googleBadge_ = nullptr;
  Gtk::Spinner browserSpinner_;
  Gtk::Label browserLabel_;
  Gtk::Label noAccount_;
  Gtk::Button signUp_;
  std::unique_ptr<FrameTween> entrance_;
  int textsListener_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
