/*
 * Drives the account page, the sign-in layer and the rail's account chip inside the application
 * root, with a fake cloud service and keyring behind them. A test sets the service's replies,
 * calls startAt, opens the sign-in screen where needed and then waits for page and chip to change.
 * What a click does at once is checked directly, while what follows from a reply is checked
 * through waitUntil. Links that would open a browser land in a list.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <mutex>

#include "account/account_providers.h"
#include "account/cloud_harness.h"
#include "ai/ai_providers.h"
#include "app/ui/account_cards.h"
#include "app/ui/account_chip.h"
#include "app/ui/account_page.h"
#include "app/ui/home_shell.h"
#include "app/ui/page_layers.h"
#include "app/ui/sign_in_screen.h"
#include "app_root_fixture.h"
#include "controls/ui/message_bar.h"
#include "core/http_client.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::findWidgetByName;
using testing::findWidgets;
using testing::waitUntil;

// The application root over a fake cloud service on 127.0.0.1, at
// "/account".
class AccountPagesTest : public testing::AppRootTest {
 protected:
  // Call it once the replies needed at startup are set. Without configured, the list of key
  // digests is empty and the page offers no sign-in; with signedIn, a token is stored before the
  // application first looks for one.
  AccountPage& startAt(bool configured = true, bool signedIn = false) {
    if (signedIn) {
      // The lock ends with this block, before the root starts and reads the same keyring.
      std::lock_guard lock(cloud_.keyring.mutex);
      cloud_.keyring.stored[kCloudAppTokenSecret] = "tok-1";
    }
    auto& root = startWith({
        .more = {secretStoreProvider.overrideWithValue(cloud_.secrets),
                 webClientProvider.overrideWithValue(cloud_.http),
                 cloudEndpointsProvider.overrideWithValue(CloudEndpoints{
                     .apiBaseUrl = cloud_.server.url(),
                     .webBaseUrl = cloud_.server.url("/web"),
                     .pinnedKeyDigests = configured ? std::vector<std::string>{"pin="}
                                                    : std::vector<std::string>{}})},
        .openLink =
            [this](const std::string& url) {
              std::lock_guard lock(linksMutex_);
              links_.push_back(url);
              return false;
            },
    });
    testing::waitForStartup([&] { return root.gate().stage() == StartupStage::app; },
                            "the app stage");
    root.go("/account");
    EXPECT_TRUE(waitUntil([&] { return findWidgetByName(root, "account-page") != nullptr; }));
    return *static_cast<AccountPage*>(findWidgetByName(root, "account-page"));
  }

  // Searched anew on each call, because a language change rebuilds the page and a kept reference
  // would dangle.
  AccountPage& page() {
    return *static_cast<AccountPage*>(findWidgetByName(*root_, "account-page"));
  }
  AccountChip& chip() {
    return *static_cast<AccountChip*>(findWidgetByName(*root_, "rail/account"));
  }
  PageLayers& layers() { return root_->shell().layers(); }

  // Waits until the field has its place, so that focus and keys work on return. The reference is
  // good until the layer closes.
  SignInScreen& openSignIn() {
    auto* button = static_cast<Gtk::Button*>(findWidgetByName(page(), "account-sign-in"));
    EXPECT_NE(button, nullptr);
    button->clicked();
    EXPECT_TRUE(waitUntil([&] { return page().signInScreen() != nullptr; }));
    auto& screen = *page().signInScreen();
    EXPECT_TRUE(testing::waitUntilPlaced(screen.emailField()));
    return screen;
  }

  // "(hidden)" stands for a missing, wrong or invisible label and keeps that apart from a visible
  // label with empty text, which a failed profile gives.
  std::string text(const char* name) {
    auto* label = dynamic_cast<Gtk::Label*>(findWidgetByName(page(), name));
    return label && label->is_visible() ? std::string(label->get_text()) : "(hidden)";
  }
  std::string rowValue(const char* name) {
    auto* row = dynamic_cast<AccountInfoRow*>(findWidgetByName(page(), name));
    return row && row->is_visible() ? row->value() : "(hidden)";
  }
  // is_visible tells only the widget's own flag; being mapped also needs its parents to be shown.
  bool shown(const char* name) {
    auto* widget = findWidgetByName(page(), name);
    return widget && widget->is_visible() && widget->get_mapped();
  }

  // Sets the profile answer, which is used both at a start with a stored token and after a
  // password sign-in.
  void serveProfile(const json& user, const json& merchant) {
    cloud_.serveJson("/v1/app/session/me", 200, {{"user", user}, {"merchant", merchant}});
  }

  testing::CloudHarness cloud_;
  std::mutex linksMutex_;
  std::vector<std::string> links_;
};

TEST_F(AccountPagesTest, AnUnconfiguredBuildOffersNoSignInAndTheChipFollowsTheLocation) {
  auto& page = startAt(false);
  EXPECT_TRUE(testing::hasLabel(page, "You're not signed in"));
  EXPECT_EQ(findWidgetByName(page, "account-sign-in"), nullptr);
  EXPECT_FALSE(page.showsSignedIn());
  EXPECT_EQ(testing::selectedRailItems(*root_), std::vector<std::string>{"rail/account"});
  EXPECT_TRUE(chip().ringHighlighted()) << "selected";
  // A path below /account still counts as the account's place.
  root_->go("/account/x");
  EXPECT_TRUE(chip().selected());
  root_->go("/jobs");
  EXPECT_FALSE(chip().selected());
  EXPECT_FALSE(chip().ringHighlighted());
  EXPECT_EQ(chip().initials(), "");
  EXPECT_EQ(chip().get_tooltip_text(), "Account");
}

TEST_F(AccountPagesTest, PasswordSignInClosesTheLayerAndShowsTheProfileInPlace) {
  cloud_.serveJson("/v1/app/login", 200, {{"app_token", "tok-2"}});
  serveProfile({{"name", "élodie marie"},
                {"email", "elo@x.io"},
                {"created_at", "2025-03-04T10:00:00Z"},
                {"last_login_at", "2026-12-01T08:30:00Z"},
                {"email_verified_at", "2025-03-04T10:05:00Z"}},
               {{"business_name", "Studio Elo"}, {"country", "ID"}});
  startAt();
  auto& screen = openSignIn();
  EXPECT_FALSE(layers().empty());
  EXPECT_FALSE(root_->shell().get_children().empty());

  // The form checks itself before anything is sent.
  screen.submit();
  EXPECT_TRUE(screen.emailError().is_visible());
  EXPECT_TRUE(screen.passwordError().is_visible());
  EXPECT_EQ(screen.passwordError().get_text(), "Enter your password");
  EXPECT_TRUE(cloud_.requestsFor("/v1/app/login").empty());

  // U+2003 is a blank outside ASCII, so the trimming has to know Unicode. The password keeps its
  // blanks, as the body compared below shows.
  screen.emailField().set_text("  elo@x.io \u2003");
  screen.passwordField().set_text(" secret ");
  EXPECT_FALSE(screen.passwordField().get_visibility());
  EXPECT_EQ(screen.eyeButton().get_tooltip_text(), "Show password");
  screen.eyeButton().clicked();
  EXPECT_TRUE(screen.passwordField().get_visibility());
  EXPECT_EQ(screen.eyeButton().get_tooltip_text(), "Hide password");
  // Activating the field is what Enter does, so this also checks that Enter submits.
  screen.passwordField().activate();
  // Checked before the main loop runs again, so the reply cannot have been handled yet.
  EXPECT_TRUE(screen.busy());
  EXPECT_FALSE(screen.signInButton().get_sensitive());

  ASSERT_TRUE(waitUntil([&] { return layers().empty() && page().showsSignedIn(); }));
  // The profile comes with a request of its own after the token, so the name may arrive later than
  // the layer closes.
  ASSERT_TRUE(waitUntil([&] { return text("account-display-name") == "élodie marie"; }));
  EXPECT_EQ(root_->location(), "/account");
  const auto body = json::parse(cloud_.requestsFor("/v1/app/login").front().body);
  EXPECT_EQ(body, (json{{"email", "elo@x.io"}, {"password", " secret "}}));
  EXPECT_EQ(text("account-email"), "elo@x.io");
  EXPECT_EQ(text("account-business"), "Studio Elo • ID");
  EXPECT_EQ(rowValue("account-row-business"), "Studio Elo");
  EXPECT_EQ(rowValue("account-row-country"), "ID");
  EXPECT_NE(rowValue("account-row-member-since").find("2025"), std::string::npos);
  EXPECT_NE(rowValue("account-row-last-sign-in").find("2026"), std::string::npos);
  EXPECT_EQ(rowValue("account-row-email"), "Email verified");
  // First letters of the two words, upper-cased beyond ASCII: é becomes É.
  EXPECT_EQ(findWidgets<AccountAvatar>(page()).front()->initials(), "ÉM");
  EXPECT_EQ(chip().initials(), "ÉM");
  EXPECT_TRUE(chip().signedIn());
  EXPECT_EQ(chip().get_tooltip_text(), "elo@x.io");
  EXPECT_TRUE(root_->shell().get_sensitive());
  window_.screenshot("account_signed_in");
}

TEST_F(AccountPagesTest, EscapeClosesTheLayerAndAWrongPasswordShowsTheServiceMessage) {
  cloud_.serveJson("/v1/app/login", 401,
                   {{"error", {{"code", "invalid_credentials"}, {"message", "Wrong password."}}}});
  startAt();
  auto* screen = &openSignIn();
  window_.screenshot("sign_in_screen");
  // The key goes to the window and from there to the focused widget, so focus must be in the layer
  // first.
  ASSERT_TRUE(waitUntil([&] { return screen->emailField().is_focus(); }));
  testing::tapKey(window_.window(), GDK_KEY_Escape);
  ASSERT_TRUE(waitUntil([&] { return layers().empty(); }));
  EXPECT_FALSE(page().showsSignedIn());
  EXPECT_EQ(root_->location(), "/account");

  // The first screen went away with its layer, so the pointer is set again.
  screen = &openSignIn();
  screen->emailField().set_text("jo@x.io");
  screen->passwordField().set_text("wrong");
  screen->submit();
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  EXPECT_EQ(screen->errorText(), "Wrong password.");
  EXPECT_TRUE(screen->errorBox().get_reveal_child());
  EXPECT_TRUE(screen->signInButton().get_sensitive());
  EXPECT_FALSE(layers().empty()) << "the screen does not close itself";
  EXPECT_FALSE(cloud_.storedToken());
  // A new attempt clears the old error.
  screen->submit();
  // Gone at once, before the second reply can bring it back.
  EXPECT_FALSE(screen->errorText());
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  screen->close();
  ASSERT_TRUE(waitUntil([&] { return layers().empty(); }));
}

TEST_F(AccountPagesTest, ALanguageChangeRelabelsTheLayerAndKeepsWhatWasTyped) {
  startAt();
  auto* screen = &openSignIn();
  screen->emailField().set_text("jo@x.io");
  container_->notifier(settingsProvider)->settings().setValue("locale", "id");
  const auto indonesian = AppLocalizations::forLocale("id");
  ASSERT_TRUE(
      waitUntil([&] { return testing::hasLabel(*screen, indonesian.signInWelcomeTitle()); }));
  // The page was rebuilt under the layer, which stays.
  EXPECT_EQ(findWidgets<SignInScreen>(layers()), std::vector<SignInScreen*>{screen});
  // The pointers compared above are equal, so this is the same screen with new labels and not a
  // new one filled again.
  EXPECT_EQ(screen->emailField().get_text(), "jo@x.io");
  EXPECT_TRUE(testing::hasLabel(*screen, indonesian.signInContinueWithGoogle()));
  EXPECT_EQ(root_->location(), "/account");
  container_->notifier(settingsProvider)->settings().setValue("locale", "en");
  ASSERT_TRUE(waitUntil([&] { return testing::hasLabel(*screen, "Welcome to Quorvel"); }));
}

TEST_F(AccountPagesTest, CancellingTheBrowserAttemptShowsNothing) {
  startAt();
  auto& screen = openSignIn();
  screen.browserButton().clicked();
  EXPECT_TRUE(screen.waitingForBrowser());
  EXPECT_TRUE(screen.busy());
  EXPECT_TRUE(screen.browserButton().get_sensitive()) << "it cancels while it waits";
  EXPECT_FALSE(screen.signInButton().get_sensitive());
  EXPECT_TRUE(testing::hasLabel(screen, "Waiting for the browser… Cancel"));
  auto* host = MessageBarHost::nearest(screen);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->shownMessage());
  EXPECT_EQ(host->shownMessage()->text, "Opened in your browser");
  // The link may be opened after the click has returned, so the list is polled.
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(linksMutex_);
    return !links_.empty();
  }));
  {
    // The lock is held in a block of its own, because the clicks further down lead to the callback
    // that takes the same mutex.
    std::lock_guard lock(linksMutex_);
    EXPECT_TRUE(links_.front().starts_with(cloud_.server.url("/web") + "/app/connect?"));
  }
  screen.browserButton().clicked();
  // A second click while the attempt is still ending must not open the browser again; the count of
  // three links below would then be four.
  screen.browserButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return !screen.busy(); }));
  // Cancelling is the user's choice and not a failure, so no error is shown.
  EXPECT_FALSE(screen.errorText());
  EXPECT_FALSE(screen.errorBox().get_reveal_child());
  EXPECT_FALSE(screen.waitingForBrowser());
  EXPECT_TRUE(testing::hasLabel(screen, "Continue with Google"));
  EXPECT_FALSE(page().showsSignedIn());

  // The two web pages open in the browser and say so.
  static_cast<Gtk::Button*>(findWidgetByName(screen, "sign-in-forgot"))->clicked();
  static_cast<Gtk::Button*>(findWidgetByName(screen, "sign-in-sign-up"))->clicked();
  std::lock_guard lock(linksMutex_);
  ASSERT_EQ(links_.size(), 3u);
  EXPECT_EQ(links_[1], cloud_.server.url("/web") + "/forgot-password");
  EXPECT_EQ(links_[2], cloud_.server.url("/web") + "/register");
}

TEST_F(AccountPagesTest, DetailsShowOnlyWhatTheProfileKnows) {
  // An empty name and no business, last sign-in or verification date, so the fallback for each
  // missing value can be seen.
  serveProfile({{"name", ""}, {"email", "jo.doe@x.io"}, {"created_at", "2025-03-04T10:00:00Z"}},
               {{"country", "ID"}});
  startAt(true, true);
  ASSERT_TRUE(waitUntil([&] { return text("account-email") == "jo.doe@x.io"; }));
  EXPECT_EQ(text("account-display-name"), "jo.doe@x.io");
  EXPECT_EQ(text("account-business"), "(hidden)") << "no third line without a business";
  // A missing business leaves a dash in its row, whereas the row of a missing last sign-in is
  // hidden.
  EXPECT_EQ(rowValue("account-row-business"), "—");
  EXPECT_EQ(rowValue("account-row-country"), "ID");
  EXPECT_NE(rowValue("account-row-member-since"), "(hidden)");
  EXPECT_EQ(rowValue("account-row-last-sign-in"), "(hidden)");
  EXPECT_EQ(rowValue("account-row-email"), "Email not verified");
  // Without a name the initials come from the part before the @, split at the dot: jo.doe gives
  // JD.
  EXPECT_EQ(chip().initials(), "JD");
}

TEST_F(AccountPagesTest, AFailedProfileKeepsLogOutAndLoggingOutSignsOut) {
  // A profile that cannot be loaded does not end the session: the page stays signed in and still
  // offers to log out, with only the details missing.
  cloud_.serveJson("/v1/app/session/me", 500, {{"error", {{"code", "boom"}, {"message", "down"}}}});
  cloud_.serveJson("/v1/app/session/logout", 200, json::object());
  startAt(true, true);
  ASSERT_TRUE(waitUntil([&] {
    return page().showsSignedIn() && container_->read(accountProfileProvider).hasError();
  }));
  EXPECT_EQ(text("account-display-name"), "");
  EXPECT_FALSE(shown("account-details"));
  EXPECT_TRUE(shown("account-log-out-card"));
  EXPECT_EQ(chip().initials(), "");
  EXPECT_TRUE(chip().signedIn());

  static_cast<Gtk::Button*>(findWidgetByName(page(), "account-log-out"))->clicked();
  // Logging out asks first, so the session stays until the dialog is answered.
  ASSERT_TRUE(waitUntil([&] { return !testing::openConfirmDialogs().empty(); }));
  testing::openConfirmDialogs().front()->popWithTrue();
  // Page and chip are waited for together, since either may change first.
  ASSERT_TRUE(waitUntil([&] { return !page().showsSignedIn() && !chip().signedIn(); }));
  // The token must leave the store too, or the next start would be signed in again.
  EXPECT_FALSE(cloud_.storedToken());
  EXPECT_TRUE(testing::hasLabel(page(), "You're not signed in"));
}

}  // namespace
}  // namespace tandrel
