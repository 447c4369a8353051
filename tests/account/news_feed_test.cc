/*
 * Checks how announcements and banners are read from JSON, fetched over HTTP, kept as a copy in
 * the settings and shown through providers. The first tests call the readers and the stamp check
 * directly; the NewsFeed tests run repositories over a fake server, and the NewsProviders tests
 * put a container on top of the same fakes. A fetch compares the stored stamp with the current
 * audience and the fixture's clock, then uses the copy or asks the server. Tests steer this by
 * moving now_, storing a token or replacing what a path serves, and they count requests to see
 * which way was taken.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "account/account_providers.h"
#include "account/cloud_api_client.h"
#include "account/cloud_harness.h"
#include "account/news_providers.h"
#include "ai/ai_providers.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/json_read.h"
#include "core/open_link_provider.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "support/scoped_time_zone.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

using nlohmann::json;
using std::chrono::system_clock;
using testing::CloudHarness;
using testing::FakeHttpServer;

constexpr int64_t kHourMs = int64_t{3600} * 1000;
// Where the fixture's clock starts, in milliseconds. Expected stamps are written as this value
// with an offset.
constexpr int64_t kStartMs = 1'700'000'000'000;

// Gets the readers' Json type by printing the fields and parsing the text again.
Json item(json fields) { return Json::parse(fields.dump()); }

system_clock::time_point utc(int64_t seconds) {
  return system_clock::time_point(std::chrono::seconds(seconds));
}

TEST(AnnouncementJson, ReadsDefaultsBasesAndDates) {
  // The zone matters for dates without a time, which are read as local midnight. Jakarta is seven
  // hours ahead of UTC, so "2024-03-01" means 17:00 UTC on the day before, which is 1709251200 -
  // 25200 = 1709226000.
  testing::ScopedTimeZone zone("Asia/Jakarta");
  const auto bare = announcementFromJson(item({{"id", "a"}}), "https://api.test");
  EXPECT_EQ(bare, Announcement{.id = "a"});
  EXPECT_FALSE(bare.hasVideo());

  // Only a video or thumbnail address that starts with a slash may get the base in front:
  // "media/t.png" stays relative, and link_url is left alone even with its slash. A null title
  // reads as empty. Ten o'clock at +02:00 is 08:00 UTC, or 1709280000.
  const auto full = announcementFromJson(item({{"id", "b"},
                                               {"kind", "video"},
                                               {"title", nullptr},
                                               {"video_source", "upload"},
                                               {"video_url", "/media/v.mp4"},
                                               {"thumbnail_url", "media/t.png"},
                                               {"link_url", "/keep"},
                                               {"pinned", true},
                                               {"published_at", "2024-03-01T10:00:00+02:00"}}),
                                         "https://api.test");
  EXPECT_EQ(full.kind, AnnouncementKind::video);
  EXPECT_EQ(full.title, "");
  EXPECT_EQ(full.videoUrl, "https://api.test/media/v.mp4");
  EXPECT_EQ(full.thumbnailUrl, "media/t.png");
  EXPECT_EQ(full.linkUrl, "/keep");
  EXPECT_TRUE(full.pinned);
  EXPECT_TRUE(full.hasVideo());
  EXPECT_EQ(full.publishedAt, utc(1709280000));

  struct Case {
    json fields;
    AnnouncementKind kind;
    VideoSource source;
    system_clock::time_point published;
  };
  // Strings that are not recognised fall back to defaults instead of failing. Matching is
  // case-sensitive, so "Video" is not the video kind, and a date that cannot be read leaves the
  // default time point, the epoch.
  const Case cases[] = {
      {{{"kind", "Video"}, {"video_source", "vimeo"}},
       AnnouncementKind::announcement,
       VideoSource::none,
       {}},
      {{{"video_source", ""}, {"published_at", "yesterday"}},
       AnnouncementKind::announcement,
       VideoSource::none,
       {}},
      {{{"video_source", "youtube"}, {"published_at", "2024-03-01"}},
       AnnouncementKind::announcement,
       VideoSource::youtube,
       utc(1709226000)},
      {{{"kind", "video"}, {"published_at", "2024-03-01T00:00:00.250Z"}},
       AnnouncementKind::video,
       VideoSource::none,
       utc(1709251200) + std::chrono::milliseconds(250)},
  };
  for (const auto& c : cases) {
    json fields = c.fields;
    fields["id"] = "x";
    const auto read = announcementFromJson(item(fields));
    EXPECT_EQ(read.kind, c.kind) << fields.dump();
    EXPECT_EQ(read.videoSource, c.source) << fields.dump();
    EXPECT_EQ(read.publishedAt, c.published) << fields.dump();
  }

  // Unlike an unknown string, a value of the wrong type is refused, and so is a missing id or
  // something that is not an object.
  const json wrong[] = {json::object(),
                        {{"id", 7}},
                        {{"id", "a"}, {"title", 3}},
                        {{"id", "a"}, {"pinned", "yes"}},
                        {{"id", "a"}, {"kind", 1}},
                        {{"id", "a"}, {"published_at", 5}},
                        json::array()};
  for (const auto& fields : wrong) {
    EXPECT_THROW(announcementFromJson(item(fields)), JsonReadError) << fields.dump();
  }
}

TEST(AnnouncementJson, WritesTwelveKeysAndReadsThemBack) {
  const Announcement plain{.id = "p", .title = "T", .publishedAt = utc(0)};
  const Json written = toJson(plain);
  // Fields left at their defaults are written too, so the count is the same for a nearly empty
  // announcement.
  EXPECT_EQ(written.size(), 12u);
  EXPECT_EQ(written["video_source"], "");
  EXPECT_EQ(written["published_at"], "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(written["pinned"], false);
  const Announcement video{.id = "v",
                           .kind = AnnouncementKind::video,
                           .videoSource = VideoSource::youtube,
                           .videoUrl = "https://youtu.be/x",
                           .pinned = true,
                           .publishedAt = utc(1709251200) + std::chrono::milliseconds(7)};
  EXPECT_EQ(toJson(video)["published_at"], "2024-03-01T00:00:00.007Z");
  // Goes through the cache text and back. The seven milliseconds of the second item have to
  // survive, or the comparison fails.
  const auto back = parseCachedAnnouncements(announcementsCacheText({plain, video}));
  EXPECT_EQ(back, (std::vector<Announcement>{plain, video}));
  // A missing or unreadable copy counts as an empty list and throws nothing, so a damaged cache
  // cannot stop a fetch at this step.
  EXPECT_TRUE(parseCachedAnnouncements(std::nullopt).empty());
  EXPECT_TRUE(parseCachedAnnouncements("{not json").empty());
}

TEST(BannerJson, ReadsDefaultsAndRefusesWrongTypes) {
  const auto banner =
      bannerFromJson(item({{"id", "b"}, {"image_url", "/p.png"}, {"tone", "alert"}}));
  // The unknown tone "alert" leaves the default tone, and without a base the image address stays
  // as it came.
  EXPECT_EQ(banner, (Banner{.id = "b", .imageUrl = "/p.png"}));
  EXPECT_TRUE(banner.dismissible);
  const auto promo = bannerFromJson(item({{"id", "c"}, {"tone", "promo"}, {"dismissible", false}}));
  EXPECT_EQ(promo.tone, BannerTone::promo);
  EXPECT_FALSE(promo.dismissible);
  EXPECT_EQ(parseCachedBanners(bannersCacheText({banner, promo})),
            (std::vector<Banner>{banner, promo}));
  EXPECT_EQ(toJson(promo).size(), 8u);
  for (const json& fields : {json{{"id", 1}}, json{{"id", "a"}, {"dismissible", 0}},
                             json{{"id", "a"}, {"body", json::array()}}}) {
    EXPECT_THROW(bannerFromJson(item(fields)), JsonReadError) << fields.dump();
  }
  // Entries that are not strings are skipped and a repeated id is kept once, at its first
  // position.
  EXPECT_EQ(parseDismissedIds(R"(["a", 3, "b", "a"])"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(parseDismissedIds("nope").empty());
}

TEST(FeedStamp, TrustsOnlyItsAudienceWithinTheWindow) {
  const auto hour = std::chrono::hours(1);
  struct Case {
    std::optional<std::string> stamp;
    bool fresh;
  };
  // A stamp is the audience, a colon and a time in milliseconds. It is fresh while its age is at
  // least zero and below the window: 3,599,999 ms passes, 3,600,000 does not, and neither does a
  // stamp one millisecond ahead. The lowest 64-bit number is included because subtracting it from
  // the current time would overflow.
  const Case cases[] = {
      {"public:" + std::to_string(kStartMs), true},
      {"public:" + std::to_string(kStartMs - kHourMs + 1), true},
      {"public:" + std::to_string(kStartMs - kHourMs), false},
      {"public:" + std::to_string(kStartMs + 1), false},
      {"app:" + std::to_string(kStartMs), false},
      {"public:12:3", false},
      {"public:", false},
      {"public:12x", false},
      {"public:-9223372036854775808", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isFeedStampFresh(c.stamp, "public", kStartMs, hour), c.fresh)
        << c.stamp.value_or("-");
  }
}

// Repositories over a fake service, a fake keyring, a database and a clock
// the test moves.
class NewsFeed : public ::testing::Test {
 protected:
  NewsFeed()
      : db_(AppDatabase::open(dir_ / "t.sqlite")),
        settings_(std::make_shared<SettingsRepository>(db_)) {}

  // The clock is handed over as a function that reads now_ at each call, so a repository that
  // already exists sees later changes. It points back to the fixture and must not outlive it.
  FeedSource source() {
    return FeedSource{.http = h_.http,
                      .apiBaseUrl = h_.server.url(),
                      .secrets = h_.secrets,
                      .settings = settings_,
                      .nowMs = [this] { return now_; }};
  }
  // Wraps the items in the "data" member where the repositories look for the list.
  void serveFeed(const std::string& path, const json& data) {
    h_.serveJson(path, 200, {{"data", data}});
  }
  size_t requests(const std::string& path) { return h_.requestsFor(path).size(); }
  std::optional<std::string> setting(const std::string& key) {
    return settings_->getValue(key).get();
  }
  // Only stores the token. A repository built earlier picks it up at its next fetch, but the
  // providers also need the account session to be reloaded.
  void signIn() { h_.secrets->write(kCloudAppTokenSecret, "tok"); }

  // The order of these members counts: the directory must exist before the database opens its file
  // there, and the database before the settings that use it. Destruction runs the other way round.
  testing::TempDir dir_;
  CloudHarness h_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<SettingsRepository> settings_;
  int64_t now_ = kStartMs;
};

TEST_F(NewsFeed, TheCopyIsTrustedForAnHourPerAudience) {
  serveFeed("/v1/announcements", json::array({{{"id", "p"}, {"thumbnail_url", "/t.png"}}}));
  serveFeed("/v1/app/announcements", json::array({{{"id", "mine"}}}));
  const AnnouncementsRepository repository(source());

  const auto first = repository.fetch();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].thumbnailUrl, h_.server.url("/t.png"));
  EXPECT_EQ(setting(kAnnouncementsCacheAtSetting), "public:" + std::to_string(kStartMs));
  // One millisecond short of the hour, so the next fetch still answers from the copy and the
  // request count stays at one.
  now_ += kHourMs - 1;
  EXPECT_EQ(repository.fetch(), first);
  EXPECT_EQ(requests("/v1/announcements"), 1u);
  // Passing true asks the server even though the copy is fresh.
  repository.fetch(true);
  EXPECT_EQ(requests("/v1/announcements"), 2u);

  // Signing in changes the audience: the copy no longer counts.
  signIn();
  EXPECT_EQ(repository.fetch()[0].id, "mine");
  const auto app = h_.requestsFor("/v1/app/announcements");
  ASSERT_EQ(app.size(), 1u);
  EXPECT_EQ(app[0].headers.find("authorization")->second, "Bearer tok");
  // The public path was asked without a token; only the app path gets the authorization header.
  EXPECT_TRUE(h_.requestsFor("/v1/announcements")[0].headers.count("authorization") == 0);

  // A stamp from the future (the clock was set back) is not trusted.
  now_ -= 10 * kHourMs;
  repository.fetch();
  EXPECT_EQ(requests("/v1/app/announcements"), 2u);
}

TEST_F(NewsFeed, FailedRepliesFallBackToTheCopyAndBadShapesFail) {
  const AnnouncementsRepository repository(source());
  h_.server.serveStatus("/v1/announcements", 503, "down");
  // With no copy to fall back on, a failed reply gives an empty list. Nothing is stored, so the
  // failure is not remembered as a valid empty feed.
  EXPECT_TRUE(repository.fetch().empty());
  EXPECT_EQ(setting(kAnnouncementsCacheSetting), std::nullopt);

  serveFeed("/v1/announcements", json::array());
  EXPECT_TRUE(repository.fetch().empty());
  // A good reply with no items is stored, which differs from having no copy.
  EXPECT_EQ(setting(kAnnouncementsCacheSetting), "[]");

  serveFeed("/v1/announcements", json::array({{{"id", "kept"}}}));
  // Has to be forced, because the empty copy stored just before is still fresh and would be
  // returned.
  repository.fetch(true);
  struct Case {
    int status;
    std::string body;
    bool fails;
  };
  // A failing status or a body that is not JSON counts as a service problem and falls back to the
  // copy. Valid JSON of the wrong shape throws instead, even though a copy exists.
  const Case cases[] = {
      {500, R"({"data":[]})", false},
      {200, "<html>", false},
      {200, R"([1])", true},
      {200, R"({"data":{"id":"x"}})", true},
      {200, R"({"data":[3]})", true},
      {200, R"({"data":[{"title":"no id"}]})", true},
      {200, R"({"data":[{"id":"x","pinned":"no"}]})", true},
  };
  for (const auto& c : cases) {
    // The case is captured by value because the server keeps the handler beyond this statement.
    h_.server.handle("/v1/announcements", [c](const FakeHttpServer::Request&) {
      return FakeHttpServer::Response{c.status, c.body, {{"Content-Type", "application/json"}}};
    });
    if (c.fails) {
      EXPECT_THROW(repository.fetch(true), JsonReadError) << c.body;
    } else {
      const auto items = repository.fetch(true);
      ASSERT_EQ(items.size(), 1u) << c.body;
      EXPECT_EQ(items[0].id, "kept");
    }
  }
  // The service is unreachable altogether.
  const AnnouncementsRepository offline(FeedSource{source().http, "http://127.0.0.1:1", h_.secrets,
                                                   settings_, [this] { return now_; }});
  // One item still comes back, so the refused replies above have not emptied the copy.
  EXPECT_EQ(offline.fetch(true).size(), 1u);
}

TEST_F(NewsFeed, ARejectedTokenReadsThePublicFeedCachedAsApp) {
  signIn();
  h_.serveJson("/v1/app/announcements", 401, {{"error", {{"code", "app_token_invalid"}}}});
  serveFeed("/v1/announcements", json::array({{{"id", "pub"}}}));
  const AnnouncementsRepository repository(source());
  EXPECT_EQ(repository.fetch()[0].id, "pub");
  // The stamp names the audience that was asked for, not the feed that answered. With "public"
  // here it would not match while the token is stored, and each later fetch would go to the server
  // again.
  EXPECT_EQ(setting(kAnnouncementsCacheAtSetting), "app:" + std::to_string(kStartMs));
  EXPECT_EQ(h_.requestsFor("/v1/announcements")[0].headers.count("authorization"), 0u);
}

TEST_F(NewsFeed, TextInALatinCharsetIsDecoded) {
  h_.server.handle("/v1/announcements", [](const FakeHttpServer::Request&) {
    return FakeHttpServer::Response{200,
                                    "{\"data\":[{\"id\":\"caf\xe9\"}]}",
                                    {{"Content-Type", "application/json; charset=ISO-8859-1"}}};
  });
  // The single byte E9 is é in ISO-8859-1 and becomes the two UTF-8 bytes C3 A9. Read as UTF-8
  // without conversion, it would be invalid.
  EXPECT_EQ(AnnouncementsRepository(source()).fetch()[0].id, "caf\xc3\xa9");
}

TEST_F(NewsFeed, BannersKeepSixHoursAndHideDismissedOnes) {
  serveFeed("/v1/banners", json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}));
  const BannersRepository repository(source());
  EXPECT_EQ(repository.fetch().size(), 3u);
  repository.dismiss("b");
  repository.dismiss("b");
  repository.dismiss("a");
  // The second dismissal of "b" adds nothing, and the ids stay in the order in which they were
  // dismissed.
  EXPECT_EQ(setting(kBannersDismissedSetting), R"(["b","a"])");
  now_ += 6 * kHourMs - 1;
  // Still answered from the copy, so the dismissed ids are removed when the list is read, without
  // a new request.
  const auto shown = repository.fetch();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, "c");
  EXPECT_EQ(requests("/v1/banners"), 1u);
  // Now exactly six hours have passed. The window excludes its end, so the server is asked again.
  now_ += 1;
  repository.fetch();
  EXPECT_EQ(requests("/v1/banners"), 2u);
  // The cache holds the dismissed ones too.
  EXPECT_EQ(parseCachedBanners(setting(kBannersCacheSetting)).size(), 3u);

  settings_->setValue(kBannersDismissedSetting, "{broken").get();
  // A stored list that cannot be parsed counts as empty and is replaced, so the earlier ids are
  // gone and only "c" remains.
  repository.dismiss("c");
  EXPECT_EQ(setting(kBannersDismissedSetting), R"(["c"])");
}

// The providers in a container over the same fakes.
class NewsProviders : public NewsFeed {
 protected:
  // Builds a new container over the same database, secrets and server, so stored state carries
  // over while provider state starts afresh. A reference returned by an earlier call is dangling
  // after this.
  Container& start() {
    container_.reset();
    container_.emplace(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db_),
        secretStoreProvider.overrideWithValue(h_.secrets),
        webClientProvider.overrideWithValue(h_.http),
        cloudEndpointsProvider.overrideWithValue(CloudEndpoints{.apiBaseUrl = h_.server.url(),
                                                                .webBaseUrl = h_.server.url("/web"),
                                                                .pinnedKeyDigests = {"pin="}}),
        feedClockProvider.overrideWithValue([this] { return now_; }),
        openLinkProvider.overrideWithValue([](const std::string&) { return false; }),
    });
    return *container_;
  }
  // Waits until the provider is neither loading for the first time nor refreshing; an error counts
  // as settled too. A timeout marks the test as failed but returns only from this helper, so the
  // caller goes on.
  template <class P>
  void waitLoaded(const P& provider) {
    ASSERT_TRUE(testing::waitUntil([&] {
      const auto& value = container_->read(provider);
      return !value.isLoading() && !value.isRefreshing();
    }));
  }
  std::optional<Container> container_;
};

TEST_F(NewsProviders, ARefreshKeepsTheListShownAndAnErrorReplacesIt) {
  serveFeed("/v1/announcements", json::array({{{"id", "one"}}}));
  auto& c = start();
  EXPECT_TRUE(c.read(announcementsProvider).isLoading());
  waitLoaded(announcementsProvider);
  EXPECT_EQ(c.read(announcementsProvider).value()[0].id, "one");

  // The numeric id makes the reply a bad shape. A failing status would not do here, because the
  // repository would answer with its copy and no error would appear.
  h_.server.handle("/v1/announcements", [](const FakeHttpServer::Request&) {
    return FakeHttpServer::Response{
        200, R"({"data":[{"id":2}]})", {{"Content-Type", "application/json"}}};
  });
  c.notifier(announcementsProvider)->refresh();
  // Taken right after the refresh starts, while the old list is still shown.
  const auto during = c.read(announcementsProvider);
  EXPECT_TRUE(during.isRefreshing());
  EXPECT_EQ(during.value()[0].id, "one");
  waitLoaded(announcementsProvider);
  EXPECT_TRUE(c.read(announcementsProvider).hasError());
}

TEST_F(NewsProviders, DismissalsStayAcrossContainersAndSignIn) {
  serveFeed("/v1/banners", json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}));
  serveFeed("/v1/app/banners", json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}));
  auto& c = start();
  waitLoaded(bannersProvider);
  auto banners = c.notifier(bannersProvider);
  banners->dismiss("a");
  banners->dismiss("c");
  // Hidden before anything is stored.
  ASSERT_EQ(c.read(bannersProvider).value().size(), 1u);
  // Both stored; the two writes run on workers in either order.
  ASSERT_TRUE(testing::waitUntil([&] {
    // Sorted because the stored order depends on which write ran first.
    auto ids = parseDismissedIds(setting(kBannersDismissedSetting));
    std::sort(ids.begin(), ids.end());
    return ids == std::vector<std::string>{"a", "c"};
  }));

  auto& again = start();
  waitLoaded(bannersProvider);
  EXPECT_EQ(again.read(bannersProvider).value(), (BannerList{Banner{.id = "b"}}));
  // Held until the end of the test, so the provider has a listener while the session changes.
  const auto shown = again.listen(bannersProvider, [] {});
  signIn();
  // The token is already in the store, but the session has to read it again before the providers
  // follow.
  again.notifier(accountSessionProvider)->reload();
  // Waiting for the request comes first: the provider may still look settled just after the
  // reload, and waitLoaded alone could then pass on the old public list.
  ASSERT_TRUE(testing::waitUntil([&] { return requests("/v1/app/banners") == 1; }));
  waitLoaded(bannersProvider);
  // The ids dismissed while signed out also hide banners of the signed-in feed, so they are not
  // kept per audience.
  EXPECT_EQ(again.read(bannersProvider).value(), (BannerList{Banner{.id = "b"}}));
}

}  // namespace
}  // namespace tandrel
