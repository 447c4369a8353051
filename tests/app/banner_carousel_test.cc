/*
 * Checks the banner carousel on its own and then the strip that fills it from the banners
 * provider. The fixture places a carousel in a window, drives its timer from a manual clock and
 * collects the ids that its open and dismiss callbacks report. Tests send pointer events or click
 * named buttons, then read the current page, dots, arrows and those ids. The last test serves one
 * banner from a fake service and follows its dismissal into the stored settings.
 */
#include "app/ui/banner_carousel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "account/account_providers.h"
#include "account/cloud_harness.h"
#include "account/news_providers.h"
#include "account/ui/network_picture.h"
#include "ai/ai_providers.h"
#include "app/ui/banner_card.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/open_link_provider.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::findWidgetByName;
using testing::waitUntil;

// One full period of the page timer. Advancing the manual clock by it turns a free-running
// carousel by one page.
constexpr int64_t kTurn = CarouselController::kPeriodMs;

// The id "a" gives the title "Banner a". The other fields keep their defaults, so a test that
// needs a link or a fixed banner sets it afterwards.
std::vector<Banner> bannersOf(std::initializer_list<const char*> ids) {
  std::vector<Banner> banners;
  for (const char* id : ids)
    banners.push_back(Banner{.id = id, .title = std::string("Banner ") + id});
  return banners;
}

class BannerCarousel : public ::testing::Test {
 protected:
  // Runs before each test, so a language set by an earlier one does not reach texts compared here,
  // such as the "Close" tooltip.
  BannerCarousel() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }

  // The carousel is managed by the window it is placed in, so the returned reference is good only
  // until window_ is replaced or destroyed.
  Carousel& show(std::vector<Banner> banners, int width = 800) {
    // The display's real pointer may rest where the window appears (an
    // earlier test left it there): it goes to the screen's far corner, and
    // each case starts with it outside the carousel.
    const auto screen = Gdk::Screen::get_default();
    Gdk::Display::get_default()->get_default_seat()->get_pointer()->warp(
        screen, screen->get_width() - 1, screen->get_height() - 1);
    window_.emplace(width, 320);
    auto* carousel = Gtk::make_managed<Carousel>(
        std::move(banners), [this](const Banner& b) { opened_.push_back(b.id); },
        [this](const Banner& b) { dismissed_.push_back(b.id); }, loader_, clock_);
    window_->show(*carousel);
    EXPECT_TRUE(testing::waitUntilPlaced(*carousel));
    // Sends a leave event as well, so the carousel does not count as hovered, which would show its
    // arrows and hold its pages.
    testing::PointerEvents(*carousel).cross(-1, -1, false);
    return *carousel;
  }

  // Time moves only when a test advances this clock, so pages turn without real waiting.
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::shared_ptr<NetworkPictureLoader> loader_ =
      std::make_shared<NetworkPictureLoader>(std::make_shared<const HttpClient>());
  // Empty at first, because members are built before the constructor's body has set up GTK. A
  // window made directly as a member would come too early.
  std::optional<testing::TestWindow> window_;
  std::vector<std::string> opened_;
  std::vector<std::string> dismissed_;
};

TEST_F(BannerCarousel, TheAreaFollowsTheWidth) {
  // Widths of 100 and 500 both give 132, so a narrow carousel does not shrink below that height.
  for (const auto& [width, height] : {std::pair{500, 132}, {800, 160}, {1200, 200}, {100, 132}}) {
    EXPECT_EQ(bannerPageHeight(width), height) << width;
  }
  auto& carousel = show(bannersOf({"a"}), 800);
  auto* pages = findWidgetByName(carousel, "banner-pages");
  ASSERT_NE(pages, nullptr);
  // Uses the width the carousel really received, which need not be the 800 asked for.
  EXPECT_EQ(pages->get_allocated_height(), bannerPageHeight(carousel.get_allocated_width()));
}

TEST_F(BannerCarousel, OneBannerHasNoArrowsDotsOrTurning) {
  auto& carousel = show(bannersOf({"a"}));
  // The pointer enters first, because arrows are hidden without hover even when there are several
  // banners.
  testing::PointerEvents(carousel).cross(20, 20, true);
  EXPECT_FALSE(carousel.arrowsShown());
  EXPECT_EQ(carousel.dotCount(), 0u);
  EXPECT_FALSE(carousel.timerRunning());
}

TEST_F(BannerCarousel, ThreeBannersWrapBothWaysAndHoverHoldsThem) {
  auto& carousel = show(bannersOf({"a", "b", "c"}));
  EXPECT_EQ(carousel.dotCount(), 3u);
  EXPECT_FALSE(carousel.arrowsShown());
  testing::PointerEvents(carousel).cross(40, 40, true);
  ASSERT_TRUE(carousel.arrowsShown());
  // Starting on page 0, the left arrow wraps to 2, the right arrow wraps back to 0, and one more
  // click gives 1.
  carousel.leftArrow().clicked();
  EXPECT_EQ(carousel.currentIndex(), 2);
  carousel.rightArrow().clicked();
  EXPECT_EQ(carousel.currentIndex(), 0);
  carousel.rightArrow().clicked();
  EXPECT_EQ(carousel.currentIndex(), 1);
  // Resting on the carousel: the page stays.
  clock_->advance(3 * kTurn);
  EXPECT_EQ(carousel.currentIndex(), 1);
  testing::PointerEvents(carousel).cross(40, 40, false, 0, 500);
  EXPECT_FALSE(carousel.arrowsShown());
  // With the pointer gone, each period turns one page: from 1 to 2, then over the end to 0.
  clock_->advance(kTurn);
  EXPECT_EQ(carousel.currentIndex(), 2);
  clock_->advance(kTurn);
  EXPECT_EQ(carousel.currentIndex(), 0);
  window_->screenshot("banner_carousel");
}

TEST_F(BannerCarousel, CardsOpenOnlyWithALinkAndCloseOnlyWhenAllowed) {
  auto banners = bannersOf({"plain", "linked"});
  // The first banner has no link and may not be closed, so its card must have neither button. The
  // second has both.
  banners[0].dismissible = false;
  banners[1].linkUrl = "https://x.test";
  banners[1].tone = BannerTone::promo;
  auto& carousel = show(banners);
  const auto& cards = carousel.cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(findWidgetByName(*cards[0], "banner-open"), nullptr);
  EXPECT_EQ(findWidgetByName(*cards[0], "banner-close"), nullptr);
  EXPECT_FALSE(cards[0]->opens());
  ASSERT_NE(findWidgetByName(*cards[1], "banner-open"), nullptr);
  static_cast<Gtk::Button*>(findWidgetByName(*cards[1], "banner-open"))->clicked();
  EXPECT_EQ(opened_, std::vector<std::string>{"linked"});
  auto* close = static_cast<Gtk::Button*>(findWidgetByName(*cards[1], "banner-close"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->get_tooltip_text(), "Close");
  close->clicked();
  // The dismissal is waited for, while the opening above is expected within the click itself.
  ASSERT_TRUE(waitUntil([&] { return dismissed_.size() == 1; }));
  EXPECT_EQ(dismissed_[0], "linked");
}

TEST_F(BannerCarousel, ADragTurnsThePagesAndIsNoClick) {
  auto banners = bannersOf({"a", "b", "c"});
  // Links make a click visible: a swipe wrongly taken for a click would add an id to opened_.
  for (auto& banner : banners) banner.linkUrl = "https://x.test/" + banner.id;
  auto& carousel = show(banners);
  const double width = carousel.get_allocated_width();
  testing::PointerEvents pointer(carousel);
  guint32 time = 1000;
  // A drag by `dx` from the middle of the page area, in small steps.
  auto swipe = [&](double dx) {
    // At a width of 800, a share of -0.4 presses at 400 and moves left by 320, in eight steps of
    // 40 pixels to 80. Events are 16 ms apart, and the 500 ms added at the end separate one swipe
    // from the next.
    const double x = width / 2;
    pointer.press(x, 40, time);
    for (int step = 1; step <= 8; ++step) pointer.drag(x + dx * step / 8, 42, time += 16);
    pointer.release(x + dx, 42, time += 16);
    time += 500;
    testing::settle();
  };
  struct Step {
    double share;  // of the page width, negative to the left
    int page;
  };
  // The steps build on each other, since each starts on the page where the last one ended: 0, 1,
  // 1, 2, 2, 1, 1.
  for (const auto& [share, page] :
       std::vector<Step>{{-0.4, 1},    // to the next page
                         {-0.1, 1},    // too short a move: back to where it was
                         {-0.5, 2},    //
                         {-0.5, 2},    // the last page does not wrap under a drag
                         {0.3, 1},     // to the previous page
                         {0.005, 1}})  // under the slop: a click, which opens
  {
    swipe(share * width);
    EXPECT_EQ(carousel.currentIndex(), page) << share;
  }
  // Just the last, tiny move counts as a click. It falls on page 1, whose banner is "b".
  EXPECT_EQ(opened_, std::vector<std::string>{"b"});
}

TEST_F(BannerCarousel, ALShorterListMovesToTheNewLastPage) {
  auto& carousel = show(bannersOf({"a", "b", "c"}));
  // Page 2 does not exist in the list of two, so the index has to drop to 1. Two banners still
  // turn; a single one stops the timer and loses its dots.
  carousel.goToPage(2);
  carousel.setBanners(bannersOf({"a", "b"}));
  EXPECT_EQ(carousel.currentIndex(), 1);
  EXPECT_EQ(carousel.dotCount(), 2u);
  EXPECT_TRUE(carousel.timerRunning());
  carousel.setBanners(bannersOf({"a"}));
  EXPECT_FALSE(carousel.timerRunning());
  EXPECT_EQ(carousel.dotCount(), 0u);
}

TEST_F(BannerCarousel, NoTimerWhenAnimationsAreOff) {
  auto settings = Gtk::Settings::get_default();
  // The setting is shared by the whole process, so it is put back at the end. The check in between
  // is an EXPECT, which lets the restoring line run even when it fails.
  const bool before = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = false;
  auto& carousel = show(bannersOf({"a", "b"}));
  EXPECT_FALSE(carousel.timerRunning());
  settings->property_gtk_enable_animations() = before;
}

// The strip over the banners provider of a container whose service is a
// fake.
TEST_F(BannerCarousel, TheLastDismissalRemovesTheStrip) {
  testing::TempDir dir;
  testing::CloudHarness h;
  // The service offers a single banner, so dismissing it leaves the strip with nothing to show.
  h.serveJson("/v1/banners", 200, {{"data", json::array({{{"id", "only"}, {"title", "Hello"}}})}});
  Container container({
      databaseProvider.overrideWithValue(AppDatabase::open(dir / "t.sqlite")),
      secretStoreProvider.overrideWithValue(h.secrets),
      webClientProvider.overrideWithValue(h.http),
      cloudEndpointsProvider.overrideWithValue(CloudEndpoints{.apiBaseUrl = h.server.url(),
                                                              .webBaseUrl = h.server.url("/web"),
                                                              .pinnedKeyDigests = {"pin="}}),
      openLinkProvider.overrideWithValue([](const std::string&) { return false; }),
  });
  window_.emplace(800, 320);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* strip = Gtk::make_managed<BannerStrip>(container, clock_);
  column->pack_start(*strip, Gtk::PACK_SHRINK);
  window_->show(*column);
  // The banners come from a request, so the strip has no carousel at first and appears once the
  // answer is in.
  ASSERT_TRUE(waitUntil([&] { return strip->carousel() != nullptr && strip->get_visible(); }));
  ASSERT_TRUE(testing::waitUntilPlaced(*strip->carousel()));
  static_cast<Gtk::Button*>(findWidgetByName(*strip, "banner-close"))->clicked();
  ASSERT_TRUE(waitUntil([&] { return strip->carousel() == nullptr; }));
  EXPECT_FALSE(strip->get_visible());
  // The dismissed ids are stored as a JSON list. The write may finish after the strip has gone, so
  // the value is polled.
  EXPECT_TRUE(waitUntil([&] {
    return SettingsRepository(container.read(databaseProvider))
               .getValue("banners_dismissed")
               .get() == R"(["only"])";
  }));
}

}  // namespace
}  // namespace tandrel
