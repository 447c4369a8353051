/*
 * Builds both faces of the account page once, as two children of a stack, and afterwards switches
 * between them and refills the labels in place. The constructor creates the children, subscribes
 * to the session and the profile and calls update(); a later change of either one leads back to
 * update(), which reads both providers afresh. Signing in pushes a screen onto the enclosing
 * PageLayers, which can outlive the page, so the closing callback holds weak references and a
 * shared slot instead of the page. Signing out goes through a confirmation dialog in a free
 * function that needs just a widget and the container.
 */
#include "app/ui/account_page.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "account/account_providers.h"
#include "account/profile_initials.h"
#include "app/ui/account_cards.h"
#include "app/ui/logo_mark_image.h"
#include "app/ui/page_layers.h"
#include "app/ui/sign_in_screen.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/max_width_bin.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/text_style.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/logging.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/date_format.h"
#include "l10n/language_code.h"

namespace tandrel {
namespace {

constexpr int kColumnMaxWidth = 760;
constexpr int kInvitationMaxWidth = 520;
constexpr Rgba kVerified = rgbHex(0x34C759);
constexpr Rgba kNotVerified = rgbHex(0xFF9F0A);

Gtk::Label* line(double size, int weight, const Rgba& color) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_xalign(0);
  label->set_line_wrap(true);
  // Breaks inside a word when no space fits, so a long e-mail address wraps instead of forcing the
  // column wider.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_selectable(true);
  styleLabel(*label, {.size = size, .weight = weight, .color = color});
  return label;
}

// The instant in local time in the current language's pattern for each
// skeleton, joined by a space; the stored form when dates cannot be
// formatted.
std::string localDate(const DateTime& at, std::initializer_list<std::string_view> skeletons) {
  const std::string locale = dateLocaleOf(currentTexts().localeName());
  std::string text;
  try {
    for (auto skeleton : skeletons) {
      // The space goes in between parts only: {"yMMMd", "Hm"} gives the date, one space and the
      // time, while {"yMMMd"} alone gets no space at all.
      if (!text.empty()) text += " ";
      text += formatDateSkeleton(
          std::chrono::system_clock::time_point(
              std::chrono::duration_cast<std::chrono::system_clock::duration>(at.sinceEpoch)),
          skeleton, locale);
    }
  } catch (const std::exception& error) {
    // A failure at the second skeleton also discards the part already built, so a half-formatted
    // date is not returned.
    logger("AccountPage").warning(std::string("date not formatted: ") + error.what());
    return at.toText();
  }
  return text;
}

}  // namespace

// The answer and the sign-out result both arrive later, when the context may be destroyed, so the
// callbacks keep a weak reference to it. The container is captured by plain reference and must
// still exist when the dialog is answered.
void confirmSignOut(Gtk::Widget& context, tandrel::Container& container) {
  const auto& texts = currentTexts();
  const WeakWidget self(context);
  showConfirmDialog(
      context, texts.logOutConfirmTitle(), texts.logOutConfirmMessage(), texts.logOut(),
      [self, &container](bool confirmed) {
        if (!confirmed) return;
        try {
          container.notifier(accountSessionProvider)->signOut([self](const Result<void>& result) {
            if (result.ok()) return;
            // Two checks, because the widget can be gone altogether or still exist without being
            // mounted; in either case the failure has nowhere to show and is dropped.
            if (Gtk::Widget* widget = self.get(); widget && self.mounted()) {
              showMessageSnackBar(*widget, userMessageOf(result.error()), true);
            }
          });
        } catch (...) {
          // Covers failures thrown before signOut() can report through its callback, such as a
          // session provider that cannot be read, and shows them the same way.
          if (Gtk::Widget* widget = self.get(); widget && self.mounted()) {
            showMessageSnackBar(*widget, userMessageOf(std::current_exception()), true);
          }
        }
      },
      true);
}

AccountPage::AccountPage(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
  set_name("account-page");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // A stack only switches to a child that is shown.
  auto* signedOut = buildSignedOut();
  // Has to run before update(), which uses avatar_, name_ and the row pointers set here without
  // checking them for null.
  auto* signedIn = buildSignedIn();
  signedOut->show_all();
  signedIn->show_all();
  stack_.add(*signedOut, "signed-out");
  stack_.add(*signedIn, "signed-in");
  // Lets the stack take the height of the visible child, so the short signed-out card does not
  // scroll over the empty height of the signed-in page.
  stack_.set_homogeneous(false);
  auto* column = Gtk::make_managed<MaxWidthBin>(kColumnMaxWidth);
  stack_.set_margin_start(24);
  stack_.set_margin_end(24);
  stack_.set_margin_top(24);
  stack_.set_margin_bottom(40);
  column->add(stack_);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no horizontal scrolling, the content has to fit the width it is given; the labels wrap
  // for this reason.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  try {
    // A session that cannot be listened to leaves a usable page: update() catches a failing read
    // as well and shows the signed-out child.
    sessionChanged_ = container_.listen(accountSessionProvider, [this] { update(); });
  } catch (const std::exception& error) {
    logger("AccountPage").warning(std::string("no account session: ") + error.what());
  }
  profileChanged_ = container_.listen(accountProfileProvider, [this] { update(); });
  // Fills the labels, which start out empty, and picks the child to show without waiting for a
  // first change.
  update();
}

AccountPage::~AccountPage() = default;

Gtk::Widget* AccountPage::buildSignedOut() {
  const auto& texts = currentTexts();
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content->set_halign(Gtk::ALIGN_FILL);
  auto* logo = Gtk::manage(logoMarkImage(72));
  logo->set_halign(Gtk::ALIGN_CENTER);
  content->pack_start(*logo, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.accountSignedOutTitle());
  title->set_margin_top(18);
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_line_wrap(true);
  styleLabel(*title, {.size = 22, .weight = 800, .color = kWhite});
  content->pack_start(*title, Gtk::PACK_SHRINK);
  auto* invitation = Gtk::make_managed<Gtk::Label>(texts.accountSignInInvitation());
  invitation->set_name("account-invitation");
  invitation->set_justify(Gtk::JUSTIFY_CENTER);
  invitation->set_line_wrap(true);
  invitation->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  styleLabel(*invitation, {.size = 14, .weight = 400, .color = kWhite.withOpacity(0.7)});
  auto* narrow = Gtk::make_managed<MaxWidthBin>(kInvitationMaxWidth);
  narrow->set_margin_top(8);
  narrow->add(*invitation);
  content->pack_start(*narrow, Gtk::PACK_SHRINK);
  // Decided once, while the page is built: update() does not come back to it, so a change of the
  // endpoints shows only on a newly built page.
  if (container_.read(cloudEndpointsProvider).isConfigured()) {
    auto* signIn = Gtk::manage(new AccentButton(texts.signIn(), "login", [this] { openSignIn(); }));
    signIn->set_name("account-sign-in");
    signIn->set_halign(Gtk::ALIGN_CENTER);
    signIn->set_margin_top(22);
    content->pack_start(*signIn, Gtk::PACK_SHRINK);
  }
  auto* hero = Gtk::make_managed<AccountHeroCard>(*content);
  hero->set_name("account-signed-out");
  // Keeps the card at its own height at the top when the window is taller than the content.
  hero->set_valign(Gtk::ALIGN_START);
  return hero;
}

// The widgets are managed by their containers, and the members set here are plain pointers into
// that tree, valid as long as the page keeps it. Texts that depend on the profile stay empty until
// update() sets them.
Gtk::Widget* AccountPage::buildSignedIn() {
  const auto& texts = currentTexts();
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  page->set_name("account-signed-in");

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 20);
  avatar_ = Gtk::make_managed<AccountAvatar>();
  row->pack_start(*avatar_, Gtk::PACK_SHRINK);
  auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  names->set_valign(Gtk::ALIGN_CENTER);
  name_ = line(22, 800, kWhite);
  name_->set_name("account-display-name");
  email_ = line(14, 400, kWhite.withOpacity(0.7));
  email_->set_name("account-email");
  email_->set_margin_top(4);
  business_ = line(13, 400, kWhite.withOpacity(0.54));
  business_->set_name("account-business");
  business_->set_margin_top(2);
  // Keeps the constructor's show_all() from showing an empty line; update() makes it visible once
  // there is text for it.
  business_->set_no_show_all(true);
  names->pack_start(*name_, Gtk::PACK_SHRINK);
  names->pack_start(*email_, Gtk::PACK_SHRINK);
  names->pack_start(*business_, Gtk::PACK_SHRINK);
  row->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
  auto* hero = Gtk::make_managed<AccountHeroCard>(*row);
  hero->set_name("account-hero");
  page->pack_start(*hero, Gtk::PACK_SHRINK);

  details_ = Gtk::make_managed<AccountSectionCard>("badge", texts.accountDetailsTitle());
  details_->set_name("account-details");
  businessRow_ = Gtk::make_managed<AccountInfoRow>(texts.accountBusinessName(), "");
  businessRow_->set_name("account-row-business");
  countryRow_ = Gtk::make_managed<AccountInfoRow>(texts.accountCountry(), "");
  countryRow_->set_name("account-row-country");
  memberSinceRow_ = Gtk::make_managed<AccountInfoRow>(texts.accountMemberSince(), "");
  memberSinceRow_->set_name("account-row-member-since");
  lastSignInRow_ = Gtk::make_managed<AccountInfoRow>(texts.accountLastSignIn(), "");
  lastSignInRow_->set_name("account-row-last-sign-in");
  verifiedRow_ = Gtk::make_managed<AccountInfoRow>(texts.email(), "");
  verifiedRow_->set_name("account-row-email");
  for (AccountInfoRow* infoRow :
       {businessRow_, countryRow_, memberSinceRow_, lastSignInRow_, verifiedRow_}) {
    details_->addRow(*infoRow);
  }
  // Shown and hidden by update() alone: the page's show_all leaves them.
  details_->show_all();
  details_->hide();
  // The flag comes after show_all() on purpose: show_all() skips a widget that carries it, so the
  // widgets inside the card and its rows would not be reached. update() later toggles just the
  // card or the row itself and relies on the inner widgets being shown already.
  details_->set_no_show_all(true);
  memberSinceRow_->set_no_show_all(true);
  lastSignInRow_->set_no_show_all(true);
  page->pack_start(*details_, Gtk::PACK_SHRINK);

  auto* logOut = Gtk::make_managed<AccountSectionCard>("logout", texts.logOut());
  logOut->set_name("account-log-out-card");
  auto* button = Gtk::manage(new AccentButton(
      texts.logOut(), "logout", [this] { confirmSignOut(*this, container_); }, false));
  button->set_name("account-log-out");
  button->get_style_context()->add_class("account-log-out");
  button->set_halign(Gtk::ALIGN_START);
  logOut->addRow(*button);
  page->pack_start(*logOut, Gtk::PACK_SHRINK);
  return page;
}

// Asks the stack instead of keeping a second flag, so the answer matches what is on display.
bool AccountPage::showsSignedIn() const { return stack_.get_visible_child_name() == "signed-in"; }

// Sets the whole page from the current state on each call, so it may run any number of times, and
// the order in which session and profile changes arrive does not affect the final result.
void AccountPage::update() {
  bool signedIn = false;
  try {
    // A session that gives no answer yet counts as signed out.
    signedIn = selectSignedIn(container_.read(accountSessionProvider)).value_or(false);
  } catch (const std::exception&) {
    // No session: signed out.
  }
  stack_.set_visible_child(signedIn ? "signed-in" : "signed-out");
  const auto profileState = container_.read(accountProfileProvider);
  const auto* value = profileState.valueOrNull();
  // Needs all three: a signed-in session, a provider that has a value, and a profile inside that
  // value. A profile still held after signing out is therefore ignored, and the code below clears
  // the names.
  const std::optional<AccountProfile> profile =
      signedIn && value && *value ? **value : std::optional<AccountProfile>();
  const auto& texts = currentTexts();
  avatar_->setInitials(profileInitials(profile));
  // An account without a name shows its e-mail address here as well as on the line below.
  name_->set_text(profile ? (profile->name.empty() ? profile->email : profile->name) : "");
  email_->set_text(profile ? profile->email : "");
  // "Studio" with "France" gives "Studio • France", and "Studio" alone stays as it is. A country
  // without a business name gives an empty text, which hides the line; the country then appears
  // only in its details row.
  std::string third;
  if (profile && !profile->businessName.empty()) {
    third = profile->businessName;
    if (!profile->country.empty()) third += " • " + profile->country;
  }
  business_->set_text(third);
  business_->set_visible(!third.empty());
  // While signed in but without a profile yet, the hero stays with blank names and the details
  // card is hidden.
  details_->set_visible(profile.has_value());
  if (profile) {
    businessRow_->setValue(profile->businessName);
    countryRow_->setValue(profile->country);
    // A missing date hides its row. The row may keep an older value while hidden, which is
    // harmless to the display because a date that returns sets the value again in the same pass.
    memberSinceRow_->set_visible(profile->createdAt.has_value());
    if (profile->createdAt) memberSinceRow_->setValue(localDate(*profile->createdAt, {"yMMMd"}));
    lastSignInRow_->set_visible(profile->lastLoginAt.has_value());
    if (profile->lastLoginAt) {
      lastSignInRow_->setValue(localDate(*profile->lastLoginAt, {"yMMMd", "Hm"}));
    }
    verifiedRow_->setValue(
        profile->emailVerified ? texts.accountEmailVerified() : texts.accountEmailNotVerified(),
        profile->emailVerified ? kVerified : kNotVerified);
  }
}

void AccountPage::openSignIn() {
  auto* layers = PageLayers::nearest(*this);
  // Does nothing when the page is not inside a PageLayers or when its screen is already showing,
  // so a second press does not stack another one.
  if (!layers || signInScreen()) return;
  // The callback is needed to construct the screen it will close, so it gets a shared slot that is
  // filled right after construction. Copies of the callback share the slot, and the first call
  // empties it, so closing runs once whichever copy is called.
  auto screen = std::make_shared<Gtk::Widget*>(nullptr);
  // The layer may outlive the page (a language change rebuilds the page).
  const WeakWidget layersRef(*layers);
  auto closeLayer = [layersRef, screen] {
    auto* layer = *screen;
    if (!layer) return;
    *screen = nullptr;
    // Hiding takes the screen off display at once and makes signInScreen() return null from here
    // on, although the layer is removed only later.
    layer->hide();
    const WeakWidget layerRef(*layer);
    // Not from inside the layer's own signal handler.
    Glib::signal_idle().connect_once([layersRef, layerRef] {
      // Both are looked up again because the layers or the screen may have been destroyed before
      // the idle callback runs.
      auto* owner = dynamic_cast<PageLayers*>(layersRef.get());
      if (auto* widget = layerRef.get(); owner && widget) owner->pop(*widget);
    });
  };
  auto* signIn = Gtk::make_managed<SignInScreen>(container_, closeLayer, closeLayer);
  *screen = signIn;
  // Replaces the reference to any earlier screen, which by now is hidden or destroyed.
  signIn_.emplace(*signIn);
  layers->push(*signIn);
}

// Null in three cases: nothing was opened yet, the screen has been destroyed, or it is hidden and
// waiting to be removed.
SignInScreen* AccountPage::signInScreen() const {
  if (!signIn_) return nullptr;
  auto* screen = dynamic_cast<SignInScreen*>(signIn_->get());
  return screen && screen->get_visible() ? screen : nullptr;
}

}  // namespace tandrel
