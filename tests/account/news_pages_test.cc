/*
 * Drives the news pages as real GTK widgets over a fake server, a fake link opener and a shell
 * script in place of yt-dlp. Each test serves a feed, calls start() for the container, puts a page
 * in a window with show() and waits, because the list arrives only while the main loop runs.
 * Widgets are found by name or by their text. Clicks then show up in what the fixture records: the
 * addresses opened and the number of players made.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>

#include "account/account_providers.h"
#include "account/cloud_harness.h"
#include "account/news_providers.h"
#include "account/ui/announcement_page.h"
#include "account/ui/announcement_video.h"
#include "account/ui/news_card.h"
#include "account/ui/news_grid.h"
#include "account/ui/news_page.h"
#include "ai/ai_providers.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/status_badge.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/open_link_provider.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/timer_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/mpv_media_player.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::findWidgetByName;
using testing::findWidgets;
using testing::waitUntil;

// Ends each text with a bar, so a search for "Video|" needs a text that ends there and does not
// match a title such as "Video without address". Labels come first and badges after them, whatever
// their place on screen.
std::string labelsOf(Gtk::Widget& root) {
  std::string out;
  for (auto* label : findWidgets<Gtk::Label>(root)) out += label->get_text() + "|";
  for (auto* badge : findWidgets<PillView>(root)) out += badge->text() + "|";
  return out;
}

TEST(NewsGridColumns, OnePerThreeHundredSixtyPixelsUpToFour) {
  // Each pair sits at an edge of the whole-number division by 360: 719 gives 1 and 720 gives 2. A
  // width of 200 would give 0 and is raised to 1, while 3000 would give 8 and is held at 4.
  const std::pair<int, int> cases[] = {{200, 1},  {719, 1},  {720, 2},  {1079, 2},
                                       {1080, 3}, {1439, 3}, {1440, 4}, {3000, 4}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(newsGridColumns(width), columns) << width;
}

// News pages in a container over a fake service, a fake keyring, a fake
// link opener and a yt-dlp the test writes.
class NewsPages : public ::testing::Test {
 protected:
  // GTK has to be ready before a widget is made, and the texts are set to English because the
  // tests search for English labels.
  NewsPages() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }

  void serveFeed(const json& data) { h_.serveJson("/v1/announcements", 200, {{"data", data}}); }

  // The script stands in for yt-dlp, and the default one fails at once. It is written before the
  // container is built, since the tool locator override carries its path.
  tandrel::Container& start(const std::string& ytDlpScript = "#!/bin/sh\nexit 1\n") {
    const auto ytDlp = dir_ / "yt-dlp";
    testing::writeFile(ytDlp, ytDlpScript);
    // Without the execute permission the script could not be started at all.
    std::filesystem::permissions(ytDlp, std::filesystem::perms::owner_all);
    ToolLocator locator;
    locator.overrides[Tool::ytDlp] = ytDlp.string();
    MpvMediaPlayerConfig config;
    // The null output of mpv plays without a sound device, so the tests can run on a machine that
    // has none.
    config.audioOutput = "null";
    config.network = true;
    config.allowPlainHttp = true;
    auto players = mpvMediaPlayers(mainLoopTimerClock(), config);
    container_.emplace(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")),
        secretStoreProvider.overrideWithValue(h_.secrets),
        webClientProvider.overrideWithValue(h_.http),
        cloudEndpointsProvider.overrideWithValue(CloudEndpoints{.apiBaseUrl = h_.server.url(),
                                                                .webBaseUrl = h_.server.url("/web"),
                                                                .pinnedKeyDigests = {"pin="}}),
        openLinkProvider.overrideWithValue([this](const std::string& url) {
          opened_.push_back(url);
          return true;
        }),
        toolLocatorProvider.overrideWithValue(locator),
        newsPlayerFactoryProvider.overrideWithValue([this, players]() {
          // Counts the players made before passing the call on, which lets a test prove that none
          // was created.
          ++playersMade_;
          return players();
        }),
    });
    return *container_;
  }

  // Replaces the window, which takes the page shown before with it. A reference from an earlier
  // call must not be used after the next one, nor after window_ is reset.
  template <class Page>
  Page& show(Page* page, int width = 900) {
    window_.emplace(width, 700);
    window_->show(*page);
    return *page;
  }

  testing::TempDir dir_;
  testing::CloudHarness h_;
  std::optional<tandrel::Container> container_;
  // Declared after the container and so destroyed before it, because the page in the window was
  // built on a reference to that container.
  std::optional<testing::TestWindow> window_;
  std::vector<std::string> opened_;
  std::atomic<int> playersMade_{0};
};

TEST_F(NewsPages, CardsFollowTheVideoFlagAndChipsFilterByKind) {
  serveFeed(json::array({
      {{"id", "v1"}, {"kind", "video"}, {"title", "Video without address"}, {"pinned", true}},
      {{"id", "a1"},
       {"title", "Uploaded"},
       {"video_source", "upload"},
       {"video_url", "/v.mp4"},
       {"published_at", "2024-03-05T12:00:00Z"}},
      {{"id", "a2"}, {"title", "Plain"}, {"excerpt", "Short"}},
  }));
  auto& c = start();
  std::vector<std::string> went;
  auto& page =
      show(Gtk::make_managed<NewsPage>(c, [&](const std::string& to) { went.push_back(to); }));
  // There is no grid until the feed has loaded, so the pointer is tested before the cards are
  // counted.
  ASSERT_TRUE(waitUntil([&] { return page.grid() && page.grid()->cardsMade() == 3; }));
  auto cards = findWidgets<NewsCard>(page);
  ASSERT_EQ(cards.size(), 3u);
  // This item is of the video kind but has no address, so its card reads as an announcement
  // without a play badge. The next card is the reverse: no kind, but an uploaded file, and it is
  // shown as a video.
  const std::string video = labelsOf(*cards[0]);
  EXPECT_NE(video.find("Announcement|"), std::string::npos) << video;
  EXPECT_NE(video.find("Read more"), std::string::npos) << video;
  EXPECT_NE(video.find("Pinned"), std::string::npos) << video;
  EXPECT_EQ(findWidgetByName(*cards[0], "news-play-badge"), nullptr);
  const std::string uploaded = labelsOf(*cards[1]);
  EXPECT_NE(uploaded.find("Video|"), std::string::npos) << uploaded;
  EXPECT_NE(uploaded.find("Watch now"), std::string::npos) << uploaded;
  // Noon UTC falls on 5 March from UTC-12 to just short of UTC+12, so the expected day holds
  // across those zones.
  EXPECT_NE(uploaded.find("Mar 5, 2024"), std::string::npos) << uploaded;
  EXPECT_NE(findWidgetByName(*cards[1], "news-play-badge"), nullptr);
  EXPECT_EQ(findWidgetByName(*cards[2], "news-pinned"), nullptr);

  cards[2]->clicked();
  EXPECT_EQ(went, std::vector<std::string>{"/news/a2"});
  ASSERT_TRUE(testing::waitUntilPlaced(*page.grid()));
  // Compared with the width the grid really got, which need not be the 900 pixels of the window.
  EXPECT_EQ(page.grid()->columns(), newsGridColumns(page.grid()->get_allocated_width()));

  page.setFilter(AnnouncementKind::video);
  ASSERT_EQ(page.grid()->cardsMade(), 1u);
  // The chips go by the kind in the feed and not by the flag that draws the card, so "v1" stays
  // and the playable "a1" is filtered out.
  EXPECT_EQ(static_cast<NewsCard*>(page.grid()->cards()[0])->itemId(), "v1");
  window_->screenshot("news_page");

  serveFeed(json::array({{{"id", "a9"}}}));
  c.notifier(announcementsProvider)->refresh();
  // The feed is not empty, but its single item has no kind and counts as an announcement. The
  // video filter is still set after the refresh and leaves nothing to show.
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(page, "news-empty") != nullptr; }));
  EXPECT_NE(labelsOf(page).find("No announcements yet"), std::string::npos);
  EXPECT_EQ(page.filter(), AnnouncementKind::video);
}

TEST_F(NewsPages, ALongFeedMakesCardsAsTheyComeIntoView) {
  json items = json::array();
  for (int i = 0; i < 200; ++i)
    items.push_back({{"id", "n" + std::to_string(i)}, {"title", "Item"}});
  serveFeed(items);
  auto& c = start();
  auto& page = show(Gtk::make_managed<NewsPage>(c, nullptr), 1200);
  ASSERT_TRUE(waitUntil([&] { return page.grid() != nullptr; }));
  ASSERT_TRUE(testing::waitUntilPlaced(*page.grid()));
  // At most three columns fit in 1200 pixels, and only part of the 200 cards exists before any
  // scrolling.
  EXPECT_LT(page.grid()->cardsMade(), 200u);
  auto* scroller = static_cast<Gtk::ScrolledWindow*>(findWidgetByName(page, "news-scroller"));
  auto adjustment = scroller->get_vadjustment();
  // Scrolling down makes the rest, a few rows at a time.
  ASSERT_TRUE(waitUntil([&] {
    // Repeated at each poll because the end of the scroll range can move as rows are added, so a
    // single jump may stop short of the last item.
    adjustment->set_value(adjustment->get_upper());
    return page.grid()->cardsMade() == 200;
  }));
}

TEST_F(NewsPages, TheAnnouncementPageShowsTheItemOrNotFound) {
  serveFeed(json::array({{{"id", "a b"},
                          {"title", "Release notes"},
                          {"thumbnail_url", "/t.png"},
                          {"body", "<p>Hello <a href=\"/guide\">guide</a></p>"},
                          {"link_url", "https://site.test/x"}}}));
  auto& c = start();
  auto& missing = show(Gtk::make_managed<AnnouncementPage>(c, "nope"));
  // Whether the id exists is known only once the feed has loaded, so the message has to be waited
  // for.
  ASSERT_TRUE(
      waitUntil([&] { return findWidgetByName(missing, "announcement-not-found") != nullptr; }));
  EXPECT_NE(labelsOf(missing).find("Announcement not found"), std::string::npos);

  auto& page = show(Gtk::make_managed<AnnouncementPage>(c, "a b"));
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(page, "announcement-title") != nullptr; }));
  const std::string shown = labelsOf(page);
  EXPECT_NE(shown.find("Release notes"), std::string::npos);
  EXPECT_NE(shown.find("Open link"), std::string::npos);
  EXPECT_NE(findWidgetByName(page, "announcement-thumbnail"), nullptr);
  EXPECT_EQ(findWidgetByName(page, "announcement-video"), nullptr);
  static_cast<Gtk::Button*>(findWidgetByName(page, "announcement-link"))->clicked();
  EXPECT_EQ(opened_, std::vector<std::string>{"https://site.test/x"});
  // The page takes the id as it is, with its blank, while the path carries it percent-encoded.
  EXPECT_EQ(newsItemPath("a b"), "/news/a%20b");
}

TEST_F(NewsPages, AnUploadedVideoPlaysWhenItsPageOpens) {
  const auto clip = testing::makeTestClip(dir_.path());
  h_.server.serveFile("/media/clip.mp4", testing::readFile(clip));
  serveFeed(json::array({{{"id", "up"},
                          {"kind", "announcement"},
                          {"video_source", "upload"},
                          {"video_url", "/media/clip.mp4"}}}));
  auto& c = start();
  auto& page = show(Gtk::make_managed<AnnouncementPage>(c, "up"));
  AnnouncementVideo* video = nullptr;
  // The page creates the video widget only after the feed has loaded, so it is looked up again at
  // each poll. A position above zero means that playback has really begun, not just that a player
  // exists.
  ASSERT_TRUE(waitUntil([&] {
    auto found = findWidgets<AnnouncementVideo>(page);
    video = found.empty() ? nullptr : found[0];
    return video && video->player() && video->player()->positionMs().state() > 0;
  }));
  EXPECT_EQ(playersMade_, 1);
  EXPECT_TRUE(video->player()->errors().empty());
  // Full screen moves the video to a window of its own and back.
  auto* button = static_cast<Gtk::Button*>(findWidgetByName(page, "news-full-screen"));
  ASSERT_NE(button, nullptr);
  button->clicked();
  ASSERT_NE(video->fullScreenWindow(), nullptr);
  // The button moved along with the video, so it is now found in the new window and no longer in
  // the page.
  EXPECT_EQ(findWidgetByName(page, "news-full-screen"), nullptr);
  EXPECT_NE(findWidgetByName(*video->fullScreenWindow(), "news-full-screen"), nullptr);
  // The window must be on screen before a key press is sent to it.
  ASSERT_TRUE(waitUntil([&] { return video->fullScreenWindow()->get_mapped(); }));
  testing::pressKey(*video->fullScreenWindow(), GDK_KEY_Escape);
  ASSERT_TRUE(waitUntil([&] { return video->fullScreenWindow() == nullptr; }));
  ASSERT_NE(findWidgetByName(page, "news-full-screen"), nullptr);
  EXPECT_TRUE(video->player()->errors().empty());
  // Closing the page while in full screen takes the window with it.
  static_cast<Gtk::Button*>(findWidgetByName(page, "news-full-screen"))->clicked();
  // The test ends with the full screen window open, so the fixture's teardown is what closes the
  // page.
  ASSERT_NE(video->fullScreenWindow(), nullptr);
}

TEST_F(NewsPages, AYouTubeVideoThatCannotResolveKeepsPlay) {
  serveFeed(json::array(
      {{{"id", "yt"}, {"video_source", "youtube"}, {"video_url", "https://youtu.be/private"}}}));
  auto& c = start();
  auto& page = show(Gtk::make_managed<AnnouncementPage>(c, "yt"));
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(page, "news-play") != nullptr; }));
  // Unlike an uploaded file, a YouTube video makes no player when its page opens; it waits for a
  // click on play.
  EXPECT_EQ(playersMade_, 0);
  static_cast<Gtk::Button*>(findWidgetByName(page, "news-play"))->clicked();
  // Checked without waiting, so the notice has to appear during the click itself.
  EXPECT_NE(findWidgetByName(page, "news-preparing"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(page, "news-video-error") != nullptr; }));
  EXPECT_NE(findWidgetByName(page, "news-play"), nullptr);
  static_cast<Gtk::Button*>(findWidgetByName(page, "news-watch-on-youtube"))->clicked();
  // The button opens the address from the feed, which works even though yt-dlp gave nothing to
  // play.
  EXPECT_EQ(opened_, std::vector<std::string>{"https://youtu.be/private"});
  EXPECT_EQ(playersMade_, 0);
}

TEST_F(NewsPages, ClosingThePageWhileYtDlpWorksStartsNoPlayer) {
  const auto release = dir_ / "release";
  const auto done = dir_ / "done";
  serveFeed(json::array(
      {{{"id", "yt"}, {"video_source", "youtube"}, {"video_url", "https://youtu.be/x"}}}));
  // The script blocks until the release file exists, then prints an address and creates the done
  // file. This lets the test choose the moment at which the result arrives.
  auto& c = start("#!/bin/sh\nwhile [ ! -e '" + release.string() +
                  "' ]; do sleep 0.05; done\necho http://127.0.0.1:9/x.mp4\ntouch '" +
                  done.string() + "'\n");
  auto& page = show(Gtk::make_managed<AnnouncementPage>(c, "yt"));
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(page, "news-play") != nullptr; }));
  static_cast<Gtk::Button*>(findWidgetByName(page, "news-play"))->clicked();
  // The page goes away while the script is still blocked, and only then is the script released. In
  // the opposite order the result could arrive while the page is still open.
  window_.reset();
  testing::writeFile(release, "");
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(done); }));
  // The done file shows only that the script has printed its address. The main loop keeps running
  // for a while, so that a late result would have time to start a player and fail the check below.
  testing::pumpFor(300);
  EXPECT_EQ(playersMade_, 0);
}

}  // namespace
}  // namespace tandrel
