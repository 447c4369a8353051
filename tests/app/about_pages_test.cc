/*
 * Checks the banner, the about page and the licences dialog as real GTK widgets in test windows.
 * The about page gets a container whose database, clock, settings and link opener are replaced, so
 * a click ends in a recorded URL and the year is fixed. The dialog reads its texts from two
 * temporary directories through a store that outlives each opening. Layout tests sit on both sides
 * of a width limit, since an off-by-one there would show only at that single width.
 */
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <mutex>

#include "account/about_links.h"
#include "account/account_providers.h"
#include "app/licence_registry.h"
#include "app/ui/about_page.h"
#include "app/ui/brand_banner.h"
#include "app/ui/licences_dialog.h"
#include "captions/font_library.h"
#include "core/app_providers.h"
#include "core/asset_paths.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/open_link_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::waitUntil;

// Switches the current texts to English while it lives and sets Indonesian on leaving, whatever
// was set before. It also starts GTK, so it must come before a window is made.
struct English {
  English() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~English() { setCurrentTexts(AppLocalizations::forLocale("id")); }
};

// The red of the front card's gradient near its top edge, right of the
// centre: above the promise's lines and right of the logo.
bool frontCardAt(const Glib::RefPtr<Gdk::Pixbuf>& pixels, int x, int y) {
  // A row can be longer than width times channels, so the offset uses the rowstride.
  const auto* p = pixels->get_pixels() + std::ptrdiff_t(y) * pixels->get_rowstride() +
                  std::ptrdiff_t(x) * pixels->get_n_channels();
  // A high red value is not enough: white has one too, but no distance to green and blue.
  return p[0] > 140 && p[0] - p[1] > 70 && p[0] - p[2] > 45;
}

TEST(BrandBanner, CardsOnlyAbove560Pixels) {
  English english;
  for (const int width : {560, 561, 900}) {
    SCOPED_TRACE(width);
    testing::TestWindow window(width, BrandBanner::kHeight);
    auto* banner = Gtk::make_managed<BrandBanner>();
    window.show(*banner);
    ASSERT_TRUE(testing::waitUntilPlaced(*banner));
    ASSERT_EQ(banner->get_allocated_width(), width);
    EXPECT_EQ(banner->get_allocated_height(), BrandBanner::kHeight);
    EXPECT_EQ(banner->showsCards(), width > 560);
    const auto pixels = testing::drawnPixels(window.window());
    const int x = static_cast<int>(banner->frontCardCentreX()) + 40;
    // Looks at the drawn pixels as well, so the flag cannot claim cards that were never painted.
    EXPECT_EQ(frontCardAt(pixels, x, BrandBanner::kHeight / 2 - 40), width > 560);
    if (width == 561) window.screenshot("brand_banner_561");
  }
}

class AboutPageTest : public ::testing::Test {
 protected:
  // Call it before building the page. The reference stays valid until the fixture ends or make is
  // called again, as emplace destroys the earlier container.
  Container& make(std::map<std::string, std::string> settings = {}) {
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    container_.emplace(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db_),
        initialSettingsProvider.overrideWithValue(std::move(settings)),
        aboutPageClockProvider.overrideWithValue(std::function<DateTime()>(
            [] { return DateTime::parseIso8601("2031-06-15T12:00:00Z"); })),
        openLinkProvider.overrideWithValue([this](const std::string& url) {
          // The lock is shared with lastLink, so recording and reading may happen on different
          // threads.
          std::lock_guard lock(mutex_);
          links_.push_back(url);
          return true;
        }),
    });
    return *container_;
  }
  std::string lastLink() {
    std::lock_guard lock(mutex_);
    return links_.empty() ? "" : links_.back();
  }

  English english_;
  // Destroyed after the container and the database declared below it, whose file lies inside.
  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::optional<Container> container_;
  std::mutex mutex_;
  std::vector<std::string> links_;
};

TEST_F(AboutPageTest, SupportFollowsTheRemoteContactAndTheYearIsTheClocks) {
  // Stored as JSON text. The number loses its blanks and its leading 0 becomes 62, giving
  // 6281234567890.
  auto& container = make({{"cloud_config", R"({"contact_whatsapp":"0812 3456 7890"})"}});
  testing::TestWindow window(1000, 800);
  auto* page = Gtk::make_managed<AboutPage>(container);
  window.show(*page);
  const std::string base = builtInAboutLinks().chatBase;
  auto* contact = static_cast<Gtk::Button*>(findWidgetByName(*page, "about-contact"));
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->get_tooltip_text(), "Chat with our team on WhatsApp");
  contact->clicked();
  EXPECT_EQ(lastLink(), base + "/6281234567890");
  // The button is the one found before, so the new number must reach a page that is already shown;
  // here the plus sign and the blanks go.
  container.notifier(remoteConfigProvider)->set({.supportContact = "+62 811 2222 3333"});
  contact->clicked();
  EXPECT_EQ(lastLink(), base + "/6281122223333");
  // An empty configuration falls back to the built-in number, not to the one in the settings at
  // the start.
  container.notifier(remoteConfigProvider)->set({});
  contact->clicked();
  EXPECT_EQ(lastLink(), base + "/" + builtInAboutLinks().defaultSupportNumber);

  static_cast<Gtk::Button*>(findWidgetByName(*page, "news-rate"))->clicked();
  EXPECT_EQ(lastLink(), builtInAboutLinks().makerGoogleProfile);
  static_cast<Gtk::Button*>(findWidgetByName(*page, "news-instagram"))->clicked();
  EXPECT_EQ(lastLink(), builtInAboutLinks().instagram);
  auto* rights = static_cast<Gtk::Label*>(findWidgetByName(*page, "about-rights"));
  EXPECT_EQ(rights->get_text(), "© 2031 Osterlin. All rights reserved.");
  EXPECT_EQ(static_cast<Gtk::Label*>(findWidgetByName(*page, "about-version"))->get_text(),
            "Version 1.0.4");
  window.screenshot("about_page");
}

TEST_F(AboutPageTest, FollowAndRateCardSideBySideFrom720Pixels) {
  auto& container = make();
  testing::TestWindow window(900, 400);
  auto* card = Gtk::make_managed<FollowAndRateCard>(container);
  card->set_valign(Gtk::ALIGN_START);
  window.show(*card);
  ASSERT_TRUE(testing::waitUntilPlaced(*card));
  // The two groups: the card's children holding the buttons.
  const auto groupOf = [&](const char* button) {
    // Climbs until the parent is the card itself. An unknown button name ends in null, which the
    // assertion below catches.
    Gtk::Widget* widget = findWidgetByName(*card, button);
    while (widget && widget->get_parent() != card) widget = widget->get_parent();
    return widget;
  };
  auto* follow = groupOf("news-instagram");
  auto* rate = groupOf("news-rate");
  ASSERT_TRUE(follow && rate);
  for (const int width : {719, 720}) {
    SCOPED_TRACE(width);
    int minimum = 0;
    int natural = 0;
    // The height depends on the width, because the groups stack when narrow. Allocating directly
    // gives exactly 719 and 720 pixels without resizing the window.
    card->get_preferred_height_for_width(width, minimum, natural);
    Gtk::Allocation allocation(0, 0, width, natural);
    card->size_allocate(allocation);
    EXPECT_EQ(card->sideBySide(), width >= 720);
    int followX = 0;
    int followY = 0;
    int rateX = 0;
    int rateY = 0;
    // Positions are translated to the card, because a GTK 3 allocation is not relative to the
    // parent widget.
    ASSERT_TRUE(follow->translate_coordinates(*card, 0, 0, followX, followY));
    ASSERT_TRUE(rate->translate_coordinates(*card, 0, 0, rateX, rateY));
    if (width >= 720) {
      EXPECT_GT(rateX, width / 2);
      EXPECT_LT(followX, width / 2);
      EXPECT_EQ(rateY, followY);
      EXPECT_EQ(rate->get_allocated_height(), follow->get_allocated_height());
    } else {
      // Stacked: the second group starts below the end of the first, with at least a pixel between
      // them.
      EXPECT_GT(rateY, followY + follow->get_allocated_height());
      EXPECT_LT(rateX, width / 2);
    }
  }
}

TEST(Licences, EveryShippedFontHasItsNoticeAndLicence) {
  testing::ensureThemedGtk();
  const auto fonts = shippedNoticeFonts(builtInFontFiles());
  std::set<std::string> families;
  // A set, because several files can give the same family name and one notice covers a family.
  for (const auto& file : builtInFontFiles()) families.insert(fontFileFamily(file));
  EXPECT_EQ(fonts.size(), families.size()) << "a shipped family missing from the notices";
  for (const auto& font : fonts) {
    SCOPED_TRACE(font.name);
    EXPECT_TRUE(std::filesystem::is_regular_file(assetPath(font.licenceAsset)));
  }
}

class LicencesDialogTest : public ::testing::Test {
 protected:
  LicencesDialogTest() {
    registerBundledLicences();
    // Only these three texts exist in the two directories, so a library such as SQLite shows what
    // the dialog says when nothing is found.
    testing::writeFile(assets_ / "fonts/licences/Anton.txt", "Anton OFL");
    testing::writeFile(docs_ / "ffmpeg" / "copyright", "FFmpeg copyright file");
    testing::writeFile(docs_ / "libgtk-3-0" / "copyright", "GTK copyright file");
    // Shared with the container, so the test can ask the same store what has been read.
    store_ = std::make_shared<NoticeTextStore>(assets_.path(), docs_.path());
    container_.emplace(std::vector<ProviderOverride>{
        noticeTextStoreProvider.overrideWithValue(store_),
    });
  }

  LicencesDialog* open() {
    auto* dialog = showLicencesDialog(window_.window(), *container_);
    dialog->set_default_size(700, 400);
    return dialog;
  }

  // Built before the window, since it is what starts GTK.
  English english_;
  testing::TestWindow window_{300, 200};
  testing::TempDir assets_;
  testing::TempDir docs_;
  std::shared_ptr<NoticeTextStore> store_;
  std::optional<Container> container_;
};

TEST_F(LicencesDialogTest, ListsNoticesThenLibrariesAndKeepsTextsForTheNextOpening) {
  const auto notices = licenceNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.front().names.front(), "FFmpeg");

  // Closed at once: the texts still being read are dropped quietly.
  auto* first = open();
  first->response(Gtk::RESPONSE_CLOSE);
  // Reading goes on in the store after the dialog has closed, and the second opening relies on
  // that.
  ASSERT_TRUE(waitUntil([&] {
    return std::ranges::all_of(notices,
                               [&](const auto& n) { return store_->loadedTextOf(n).has_value(); });
  }));
  // Lets callbacks meant for the closed dialog run before the next one opens.
  testing::settle();

  auto* dialog = open();
  EXPECT_FALSE(dialog->loading()) << "read by the first opening";
  const auto names = dialog->entryNames();
  // Gives the position, or names.size() for a name not listed, so a result below the size proves
  // that the name is there.
  const auto at = [&](const std::string& name) {
    return std::ranges::find(names, name) - names.begin();
  };
  EXPECT_EQ(at("FFmpeg"), 0);
  EXPECT_LT(at("Twemoji (sticker emoji)"), at("Font: Anton"));
  EXPECT_LT(at("Font: Anton"), at("Font: Bebas Neue"));
  EXPECT_LT(at("Font: Titan One"), at("GTK"));
  for (const char* library : {"GTK", "gtkmm", "GLib", "libcurl", "SQLite", "OpenSSL", "ICU",
                              "PCRE2", "libsecret", "libnotify", "cpp-httplib", "nlohmann-json"}) {
    EXPECT_LT(at(library), static_cast<long>(names.size())) << library;
  }
  EXPECT_EQ(dialog->selectedIndex(), 0);
  EXPECT_NE(dialog->shownText().find("FFmpeg copyright file"), std::string::npos);
  EXPECT_EQ(dialog->shownText().find("tool/ffmpeg"), std::string::npos);
  dialog->select(static_cast<int>(at("Font: Anton")));
  EXPECT_EQ(dialog->shownText(), "Anton OFL");
  dialog->select(static_cast<int>(at("GTK")));
  EXPECT_EQ(dialog->shownText(), "GTK copyright file");
  dialog->select(static_cast<int>(at("SQLite")));
  EXPECT_NE(dialog->shownText().find("not installed"), std::string::npos);
  dialog->response(Gtk::RESPONSE_CLOSE);
  testing::settle();
}

}  // namespace
}  // namespace tandrel
