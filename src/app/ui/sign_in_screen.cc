/*
 * Shows the sign-in form with two ways in, by e-mail and password or through the browser, and
 * tells the caller when one succeeds. Both go through runSignIn(), which marks the screen busy,
 * starts the attempt and clears the state when the result arrives. The flags and the error text
 * are the source of what is visible: methods change them and then call showState(). Results can
 * arrive after the screen is gone, so the callbacks check a weak pointer to alive_ before they
 * touch it. A language change refills the labels through applyTexts() without rebuilding the form.
 */
#include "app/ui/sign_in_screen.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/bin.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "account/account_providers.h"
#include "account/cloud_api_failure.h"
#include "account/sign_in_form.h"
#include "app/ui/locale_switcher.h"
#include "app/ui/logo_mark_image.h"
#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/max_width_bin.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/open_link_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Fades its child in and lifts it into place from a share of its height
// below, for a progress of 0..1.
class RiseFadeIn : public Gtk::Bin {
 public:
  static constexpr double kStartOffset = 0.06;

  void setProgress(double progress) {
    progress_ = progress;
    // Only the opacity is clamped; the offset uses the progress as given, so a value above 1 would
    // lift the child past its final place.
    if (Gtk::Widget* child = get_child()) child->set_opacity(std::clamp(progress, 0.0, 1.0));
    // The offset is applied in on_size_allocate(), so each step needs a new allocation; a redraw
    // alone would not move the child.
    queue_resize();
  }

 protected:
  // The size requests pass on the child's own size without the offset, so the layout around it
  // stays still during the animation.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) child->get_preferred_width(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) {
      child->get_preferred_height_for_width(width, minimum, natural);
    }
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) child->get_preferred_height(minimum, natural);
  }
  // The child holds wrapping labels, which grow taller as the width shrinks, so the height has to
  // be asked for a given width.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    Gtk::Allocation inner = allocation;
    // The offset is a share of the height and shrinks to nothing: at a height of 500 px the child
    // starts 30 px low at progress 0 and sits in place at 1. The widget's own allocation does not
    // move.
    inner.set_y(allocation.get_y() +
                static_cast<int>((1 - progress_) * kStartOffset * allocation.get_height()));
    child->size_allocate(inner);
  }

 private:
  double progress_ = 0;
};

// The white round badge with a blue "G" of the browser button.
class GoogleBadge : public Gtk::DrawingArea {
 public:
  GoogleBadge() { set_size_request(20, 20); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The smaller side sets the diameter, so the badge stays round even in an allocation that is
    // not square.
    const double size = std::min(get_allocated_width(), get_allocated_height());
    cr->arc(size / 2, size / 2, size / 2, 0, 2 * G_PI);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
    auto layout = styledLayout(*this, "G", 13, 800);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    // Centres the letter by its measured size: in a 20 px badge a layout of 12 by 18 px starts at
    // (4, 1).
    cr->move_to((size - width) / 2, (size - height) / 2);
    cr->set_source_rgb(0x42 / 255.0, 0x85 / 255.0, 0xF4 / 255.0);
    layout->show_in_cairo_context(cr);
    return true;
  }
};

// Returns the label it was given, so styling and packing fit into one call; errorLine() does the
// same.
Gtk::Label& fieldLabel(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_margin_top(14);
  label.set_margin_bottom(6);
  styleLabel(label, {.size = 13, .weight = 600, .color = kWhite.withOpacity(0.8)});
  return label;
}

Gtk::Label& errorLine(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_margin_top(4);
  // Keeps a show_all() on a parent from revealing the line; showState() alone decides when it is
  // visible. The two spinners are set up this way for the same reason.
  label.set_no_show_all(true);
  label.set_line_wrap(true);
  styleLabel(label, {.size = 12, .weight = 500, .color = kErrorColor});
  return label;
}

void setTextButton(Gtk::Button& button, const std::string& name) {
  button.set_name(name);
  button.set_relief(Gtk::RELIEF_NONE);
  button.get_style_context()->add_class("sign-in-link");
}

}  // namespace

// Both callbacks may be empty and are tested before they are called. The container is kept by
// reference and must outlive the screen.
SignInScreen::SignInScreen(tandrel::Container& container, std::function<void()> onSignedIn,
                           std::function<void()> onClose)
    : container_(container), onSignedIn_(std::move(onSignedIn)), onClose_(std::move(onClose)) {
  set_name("sign-in-screen");
  get_style_context()->add_class("sign-in-screen");
  // The layer takes no focus itself; key presses reach on_key_press_event() by travelling up from
  // the focused child.
  set_can_focus(false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column_ = column;
  column->set_margin_top(40);
  column->set_margin_bottom(40);
  column->set_margin_start(20);
  column->set_margin_end(20);

  // Top row: back, the logo mark, the title, and the language at the end.
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  back_.set_name("sign-in-back");
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.get_style_context()->add_class("sign-in-back");
  back_.add(*Gtk::make_managed<MaterialIcon>("arrow_back", 20));
  back_.signal_clicked().connect([this] { close(); });
  back_.set_valign(Gtk::ALIGN_CENTER);
  top->pack_start(back_, Gtk::PACK_SHRINK);
  auto* logo = Gtk::manage(logoMarkImage(40));
  logo->set_valign(Gtk::ALIGN_CENTER);
  top->pack_start(*logo, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_valign(Gtk::ALIGN_CENTER);
  styleLabel(title_, {.size = 18, .weight = 800, .color = kWhite});
  top->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  auto* locale = Gtk::make_managed<LocaleSwitcher>(container);
  locale->set_valign(Gtk::ALIGN_CENTER);
  top->pack_end(*locale, Gtk::PACK_SHRINK);
  column->pack_start(*top, Gtk::PACK_SHRINK);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  card->set_name("sign-in-card");
  card->get_style_context()->add_class("sign-in-card");
  card->set_margin_top(24);
  heading_.set_xalign(0);
  styleLabel(heading_, {.size = 22, .weight = 800, .color = kWhite});
  card->pack_start(heading_, Gtk::PACK_SHRINK);
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_margin_top(4);
  styleLabel(subtitle_, {.size = 13, .weight = 400, .color = kSecondaryColor});
  card->pack_start(subtitle_, Gtk::PACK_SHRINK);

  card->pack_start(fieldLabel(emailLabel_), Gtk::PACK_SHRINK);
  email_.set_name("sign-in-email");
  email_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  email_.set_activates_default(false);
  // Enter in the e-mail field moves on to the password, and Enter there submits the form.
  email_.signal_activate().connect([this] { password_.grab_focus(); });
  // Editing the field takes back the mark that submit() left. The test of the flag avoids a full
  // refresh at each keystroke, and the password field works alike.
  email_.signal_changed().connect([this] {
    if (emailInvalid_) {
      emailInvalid_ = false;
      showState();
    }
  });
  card->pack_start(email_, Gtk::PACK_SHRINK);
  emailError_.set_name("sign-in-email-error");
  card->pack_start(errorLine(emailError_), Gtk::PACK_SHRINK);

  card->pack_start(fieldLabel(passwordLabel_), Gtk::PACK_SHRINK);
  auto* passwordRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  password_.set_name("sign-in-password");
  password_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  password_.signal_activate().connect([this] { submit(); });
  password_.signal_changed().connect([this] {
    if (passwordMissing_) {
      passwordMissing_ = false;
      showState();
    }
  });
  passwordRow->pack_start(password_, Gtk::PACK_EXPAND_WIDGET);
  eye_.set_name("sign-in-eye");
  eye_.set_relief(Gtk::RELIEF_NONE);
  // A mouse click on the eye leaves the focus where it is, so typing in the password field can go
  // on.
  eye_.set_focus_on_click(false);
  eyeIcon_ = Gtk::make_managed<MaterialIcon>("visibility", 20);
  eye_.add(*eyeIcon_);
  eye_.signal_clicked().connect([this] { setPasswordHidden(!passwordHidden_); });
  passwordRow->pack_start(eye_, Gtk::PACK_SHRINK);
  card->pack_start(*passwordRow, Gtk::PACK_SHRINK);
  passwordError_.set_name("sign-in-password-error");
  card->pack_start(errorLine(passwordError_), Gtk::PACK_SHRINK);

  setTextButton(forgot_, "sign-in-forgot");
  forgot_.set_halign(Gtk::ALIGN_END);
  forgot_.set_margin_top(6);
  forgot_.signal_clicked().connect([this] { openWebPage("/forgot-password"); });
  card->pack_start(forgot_, Gtk::PACK_SHRINK);

  // The error box; its showing and hiding resize the card smoothly.
  errorRevealer_.set_name("sign-in-error");
  errorRevealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  errorRevealer_.set_transition_duration(200);
  auto* errorBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  errorBox->get_style_context()->add_class("sign-in-error-box");
  errorBox->set_margin_top(10);
  auto* errorIcon = Gtk::make_managed<MaterialIcon>("error_outline", 18, kErrorColor);
  errorIcon->set_valign(Gtk::ALIGN_START);
  errorBox->pack_start(*errorIcon, Gtk::PACK_SHRINK);
  errorLabel_.set_xalign(0);
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  styleLabel(errorLabel_, {.size = 13, .weight = 500, .color = kErrorColor});
  errorBox->pack_start(errorLabel_, Gtk::PACK_EXPAND_WIDGET);
  errorRevealer_.add(*errorBox);
  card->pack_start(errorRevealer_, Gtk::PACK_SHRINK);

  signIn_.set_name("sign-in-submit");
  signIn_.get_style_context()->add_class("accent-button");
  signIn_.get_style_context()->add_class("primary");
  signIn_.set_margin_top(14);
  auto* signInContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  signInContent->set_halign(Gtk::ALIGN_CENTER);
  signInSpinner_.set_no_show_all(true);
  signInContent->pack_start(signInSpinner_, Gtk::PACK_SHRINK);
  signInContent->pack_start(signInLabel_, Gtk::PACK_SHRINK);
  signIn_.add(*signInContent);
  signIn_.signal_clicked().connect([this] { submit(); });
  card->pack_start(signIn_, Gtk::PACK_SHRINK);

  auto* orRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  orRow->set_margin_top(16);
  orRow->set_margin_bottom(16);
  auto* leftLine = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  leftLine->set_valign(Gtk::ALIGN_CENTER);
  auto* rightLine = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  rightLine->set_valign(Gtk::ALIGN_CENTER);
  styleLabel(orLabel_, {.size = 12, .weight = 500, .color = kSecondaryColor});
  orRow->pack_start(*leftLine, Gtk::PACK_EXPAND_WIDGET);
  orRow->pack_start(orLabel_, Gtk::PACK_SHRINK);
  orRow->pack_start(*rightLine, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*orRow, Gtk::PACK_SHRINK);

  browser_.set_name("sign-in-browser");
  browser_.get_style_context()->add_class("sign-in-browser");
  auto* browserContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  browserContent->set_halign(Gtk::ALIGN_CENTER);
  googleBadge_ = Gtk::make_managed<GoogleBadge>();
  googleBadge_->set_valign(Gtk::ALIGN_CENTER);
  browserContent->pack_start(*googleBadge_, Gtk::PACK_SHRINK);
  browserSpinner_.set_no_show_all(true);
  browserContent->pack_start(browserSpinner_, Gtk::PACK_SHRINK);
  browserLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  browserContent->pack_start(browserLabel_, Gtk::PACK_SHRINK);
  browser_.add(*browserContent);
  browser_.signal_clicked().connect([this] { pressBrowserButton(); });
  card->pack_start(browser_, Gtk::PACK_SHRINK);

  auto* signUpRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
  signUpRow->set_halign(Gtk::ALIGN_CENTER);
  signUpRow->set_margin_top(14);
  styleLabel(noAccount_, {.size = 13, .weight = 400, .color = kSecondaryColor});
  signUpRow->pack_start(noAccount_, Gtk::PACK_SHRINK);
  setTextButton(signUp_, "sign-in-sign-up");
  signUp_.signal_clicked().connect([this] { openWebPage("/register"); });
  signUpRow->pack_start(signUp_, Gtk::PACK_SHRINK);
  card->pack_start(*signUpRow, Gtk::PACK_SHRINK);
  column->pack_start(*card, Gtk::PACK_SHRINK);

  auto* rise = Gtk::make_managed<RiseFadeIn>();
  rise->add(*column);
  // Has to follow add(), because the opacity is set on the child; with no child yet, the form
  // would start fully opaque.
  rise->setProgress(0);
  auto* centred = Gtk::make_managed<MaxWidthBin>(kColumnMaxWidth);
  centred->add(*rise);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*centred);
  add(*scroller);
  // Created at 0 and left there until on_map() sets the target to 1. The plain pointer to rise is
  // good as long as the widget tree of this screen exists.
  entrance_ = std::make_unique<FrameTween>(*this, kEntranceMs, kEaseOutCubic, 0,
                                           [rise](double value) { rise->setProgress(value); });

  // applyTexts() also calls setPasswordHidden() and showState(), which use eyeIcon_ and
  // googleBadge_, so it can run only after those widgets have been made.
  applyTexts();
  setPasswordHidden(true);
  showState();
  // The listener captures this, so the destructor has to remove it by the id kept here.
  textsListener_ = addCurrentTextsListener([this] { applyTexts(); });
}

SignInScreen::~SignInScreen() {
  removeCurrentTextsListener(textsListener_);
  // A browser attempt must not wait for a screen that is gone.
  if (browserWait_) browserWait_->cancel();
}

double SignInScreen::entranceValue() const { return entrance_->value(); }

void SignInScreen::on_map() {
  Gtk::EventBox::on_map();
  // The screen can be mapped more than once; the check of the target plays the entrance only the
  // first time.
  if (entrance_->target() < 1) entrance_->animateTo(1);
  // Keys reach the layer (Escape) through its e-mail field.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    // By the time the idle call runs, the screen may be destroyed, hidden or busy. The weak
    // pointer is tested first because the other two tests already use the screen.
    if (alive.lock() && get_mapped() && !busy_) email_.grab_focus();
  });
}

bool SignInScreen::on_key_press_event(GdkEventKey* event) {
  // Only a plain Escape closes the screen; with Ctrl, Shift or Alt held it goes on to the base
  // class. The mask leaves out lock keys, so Escape still works while Caps Lock is on.
  if (event->keyval == GDK_KEY_Escape &&
      (event->state & gtk_accelerator_get_default_mod_mask()) == 0) {
    close();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

void SignInScreen::close() {
  // The flag is shared with pressBrowserButton(), so an attempt is cancelled once even if the
  // button was pressed before the screen is closed.
  if (browserWait_ && !browserCancelFired_) {
    browserCancelFired_ = true;
    browserWait_->cancel();
  }
  // Called last because the callback may remove the screen; no member is used after it.
  if (onClose_) onClose_();
}

void SignInScreen::applyTexts() {
  const auto& texts = currentTexts();
  nameIconButton(back_, texts.onboardingBack());
  title_.set_text(texts.signInWelcomeTitle());
  heading_.set_text(texts.signIn());
  subtitle_.set_text(texts.signInSubtitle());
  emailLabel_.set_text(texts.email());
  email_.set_placeholder_text(texts.signInEmailHint());
  // The two field errors get their text even while hidden, so showState() only has to switch their
  // visibility.
  emailError_.set_text(texts.signInEmailInvalid());
  passwordLabel_.set_text(texts.password());
  passwordError_.set_text(texts.signInPasswordRequired());
  forgot_.set_label(texts.signInForgotPassword());
  signInLabel_.set_text(texts.signIn());
  orLabel_.set_text(texts.signInOrSeparator());
  noAccount_.set_text(texts.signInNoAccountPrompt());
  signUp_.set_label(texts.signInSignUpAction());
  // Passes the current state back in, only to renew the eye button's name in the new language.
  setPasswordHidden(passwordHidden_);
  // The label of the browser button depends on whether an attempt is waiting, so it is set there
  // and not in this method.
  showState();
}

void SignInScreen::setPasswordHidden(bool hidden) {
  passwordHidden_ = hidden;
  password_.set_visibility(!hidden);
  // The icon and the name describe what a click will do, not the present state: a hidden password
  // offers to show it.
  eyeIcon_->setName(hidden ? "visibility" : "visibility_off");
  const auto& texts = currentTexts();
  nameIconButton(eye_, hidden ? texts.signInShowPassword() : texts.signInHidePassword());
}

void SignInScreen::showState() {
  const auto& texts = currentTexts();
  emailError_.set_visible(emailInvalid_);
  passwordError_.set_visible(passwordMissing_);
  // The old text is left in place when there is no error, so the box slides shut with its text
  // instead of going blank first.
  if (errorText_) errorLabel_.set_text(*errorText_);
  errorRevealer_.set_reveal_child(errorText_.has_value());

  signIn_.set_sensitive(!busy_);
  // Only a password attempt spins inside this button. A browser attempt just disables it and shows
  // its own spinner below.
  const bool spinning = busy_ && passwordAttempt_;
  signInSpinner_.set_visible(spinning);
  signInLabel_.set_visible(!spinning);
  if (spinning) {
    signInSpinner_.start();
  } else {
    signInSpinner_.stop();
  }

  const bool waiting = browserWait_.has_value();
  // While it waits the button cancels, so it stays usable.
  browser_.set_sensitive(waiting || !busy_);
  // The badge and the spinner take turns in the same place, so exactly one of them is visible.
  googleBadge_->set_visible(!waiting);
  browserSpinner_.set_visible(waiting);
  if (waiting) {
    browserSpinner_.start();
  } else {
    browserSpinner_.stop();
  }
  browserLabel_.set_text(waiting ? texts.signInWaitingForBrowser()
                                 : texts.signInContinueWithGoogle());
}

void SignInScreen::submit() {
  // Enter in the password field comes here even while the button is insensitive, so the busy state
  // has to be tested again.
  if (busy_) return;
  // Only the e-mail is trimmed. Spaces count in a password, so one made of a single space is not
  // treated as missing.
  const std::string email = trimmedText(email_.get_text().raw());
  const std::string password = password_.get_text();
  // Both fields are checked before anything returns, so an empty form shows both errors at once.
  emailInvalid_ = !isValidSignInEmail(email);
  passwordMissing_ = password.empty();
  showState();
  if (emailInvalid_ || passwordMissing_) return;
  runSignIn(
      [this, email, password](std::function<void(const Result<void>&)> done) {
        container_.notifier(accountSessionProvider)
            ->signInWithPassword(email, password, std::move(done));
      },
      true);
}

void SignInScreen::pressBrowserButton() {
  // While an attempt waits, a press means cancel. The handle stays set until the result arrives,
  // so further presses do nothing and cannot start a second attempt.
  if (browserWait_) {
    if (!browserCancelFired_) {
      browserCancelFired_ = true;
      browserWait_->cancel();
    }
    return;
  }
  if (busy_) return;
  showMessageSnackBar(*this, currentTexts().openedInBrowser());
  const CancelToken cancel;
  // Set before runSignIn(), whose first showState() already needs it to draw the button as waiting
  // and keep it usable for cancelling.
  browserWait_ = cancel;
  browserCancelFired_ = false;
  runSignIn(
      [this, cancel,
       alive = std::weak_ptr<bool>(alive_)](std::function<void(const Result<void>&)> done) {
        container_.notifier(accountSessionProvider)
            ->signInWithBrowser(
                cancel, [this, cancel, alive, done = std::move(done)](const Result<void>& result) {
                  // The handle is cleared only while it is still this attempt's.
                  if (alive.lock() && browserWait_ &&
                      browserWait_->whenCancelled() == cancel.whenCancelled()) {
                    browserWait_.reset();
                  }
                  // Comes after the handle is cleared, because done() ends in showState(), which
                  // would otherwise still draw the button as waiting.
                  done(result);
                });
      },
      false);
}

// Runs one attempt at a time; the callers check busy_ first. The attempt has to call the function
// it is given with its result, since that is what ends the busy state.
void SignInScreen::runSignIn(Attempt attempt, bool password) {
  busy_ = true;
  passwordAttempt_ = password;
  // An error from the previous attempt goes away as soon as a new one starts.
  errorText_.reset();
  showState();
  try {
    attempt([this, alive = std::weak_ptr<bool>(alive_)](const Result<void>& result) {
      if (!alive.lock()) return;
      // A screen that is no longer mapped still has its state reset, but it shows no error and
      // does not report the sign-in.
      const bool shown = get_mapped();
      if (!result.ok()) {
        bool cancelled = false;
        // The error is held as an exception pointer, so its type can only be seen by throwing it
        // again. A failure with the code "cancelled" stays silent; other exceptions end in the
        // empty handler and are shown as errors.
        try {
          std::rethrow_exception(result.error());
        } catch (const CloudApiFailure& failure) {
          cancelled = failure.code() == "cancelled";
        } catch (...) {
        }
        if (!cancelled && shown) errorText_ = userMessageOf(result.error());
      }
      busy_ = false;
      passwordAttempt_ = false;
      showState();
      // Called after the state has been reset and shown, because the callback may close the
      // screen.
      if (result.ok() && shown && onSignedIn_) onSignedIn_();
    });
  } catch (...) {
    // The session could not even be reached (no secret store, no client).
    browserWait_.reset();
    // After a throw no result is awaited, so the busy state is undone here; otherwise both sign-in
    // buttons would stay insensitive.
    busy_ = false;
    passwordAttempt_ = false;
    errorText_ = userMessageOf(std::current_exception());
    showState();
  }
}

void SignInScreen::openWebPage(const std::string& path) {
  // The path is appended as it stands, so it has to bring its own leading slash, as "/register"
  // does.
  const std::string url = container_.read(cloudEndpointsProvider).webBaseUrl + path;
  // Taken before the link is opened, since that call may run code that removes the screen. The
  // message is shown only if the screen still exists and is mapped.
  const WeakWidget self(*this);
  container_.read(openLinkProvider)(url);
  if (self.get() && self.mounted() && get_mapped()) {
    showMessageSnackBar(*this, currentTexts().openedInBrowser());
  }
}

}  // namespace tandrel
