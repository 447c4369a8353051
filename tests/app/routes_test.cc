/*
 * Checks the mapping between location strings and pages in both directions. Locations go through
 * matchRoute and must give the expected page, path parameters and query values, while near misses
 * must give no match at all. The path builders are then compared with literal paths or fed back
 * into matchRoute, so a pattern changed without its builder shows up here.
 */
#include "app/routes.h"

#include <gtest/gtest.h>

#include <string>

namespace tandrel {
namespace {

using Params = std::map<std::string, std::string>;

TEST(Routes, EveryLocationResolvesToItsPageAndParameters) {
  struct Case {
    std::string location;
    RoutePage page;
    Params params;
    Params query;
  };
  const Case cases[] = {
      {"/projects", RoutePage::projects, {}, {}},
      {"/projects/p1", RoutePage::project, {{"projectId", "p1"}}, {}},
      {"/projects/p1/assets/a9", RoutePage::asset, {{"projectId", "p1"}, {"assetId", "a9"}}, {}},
      {"/projects/p1/reels/r1", RoutePage::clipper, {{"projectId", "p1"}, {"reelId", "r1"}}, {}},
      {"/projects/p1/reels/r1?asset=a1",
       RoutePage::clipper,
       {{"projectId", "p1"}, {"reelId", "r1"}},
       {{"asset", "a1"}}},
      {"/projects/p1/reels/r1/edit",
       RoutePage::editor,
       {{"projectId", "p1"}, {"reelId", "r1"}},
       {}},
      {"/jobs", RoutePage::jobs, {}, {}},
      {"/exports", RoutePage::exports, {}, {}},
      {"/schedule", RoutePage::schedule, {}, {}},
      {"/settings", RoutePage::settings, {}, {}},
      {"/account", RoutePage::account, {}, {}},
      {"/news", RoutePage::news, {}, {}},
      {"/news/42", RoutePage::newsItem, {{"id", "42"}}, {}},
      {"/about", RoutePage::about, {}, {}},
      // Parameters and query values are decoded; a trailing slash is the same route.
      {"/projects/my%20project/", RoutePage::project, {{"projectId", "my project"}}, {}},
      {"/jobs?x=a%2Fb+c&flag", RoutePage::jobs, {}, {{"x", "a/b c"}, {"flag", ""}}},
  };
  // The last row works through the decoding: in "x=a%2Fb+c&flag" the %2F becomes a slash and the
  // plus a space, giving "a/b c", and flag, which has no equals sign, is kept with an empty value.
  // Whole maps are compared, so an unexpected extra key fails too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    auto match = matchRoute(c.location);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->page, c.page);
    EXPECT_EQ(match->params, c.params);
    EXPECT_EQ(match->query, c.query);
  }
}

TEST(Routes, UnknownLocationsAndMissingParametersMatchNothing) {
  // These sit close to real routes: an empty project or reel id, one piece too many, a missing
  // leading slash, and "/jobsx", which a mere prefix comparison would accept as "/jobs".
  for (const char* location :
       {"/", "", "projects", "/nowhere", "/projects//reels/r1", "/projects/p1/reels/",
        "/projects/p1/reels/r1/edit/more", "/news/42/x", "/jobsx", "/projects/p1/assets"}) {
    EXPECT_FALSE(matchRoute(location).has_value()) << location;
  }
}

TEST(Routes, TableHoldsThirteenRoutesInDeclarationOrderAndPathBuildersMatchIt) {
  const auto& table = routeTable();
  ASSERT_EQ(table.size(), 13u);
  std::vector<std::string_view> topLevel;
  for (const auto& route : table) {
    // The search starts at 1 to skip the leading slash. "/jobs" has no other and is kept; a
    // pattern with a second slash is left out, which leaves eight of the thirteen.
    if (std::string_view(route.pattern).find('/', 1) == std::string_view::npos) {
      topLevel.push_back(route.pattern);
    }
  }
  EXPECT_EQ(topLevel, (std::vector<std::string_view>{"/projects", "/jobs", "/exports", "/schedule",
                                                     "/settings", "/account", "/news", "/about"}));
  EXPECT_EQ(matchRoute(projectRoutePath("p"))->page, RoutePage::project);
  EXPECT_EQ(reelRoute("p", "r"), "/projects/p/reels/r");
  EXPECT_EQ(reelEditRoute("p", "r"), "/projects/p/reels/r/edit");
  const auto asset = matchRoute(assetRoute("p", "a"));
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->page, RoutePage::asset);
  EXPECT_EQ(asset->params,
            (std::map<std::string, std::string>{{"projectId", "p"}, {"assetId", "a"}}));
  EXPECT_EQ(matchRoute(kInitialLocation)->page, RoutePage::projects);
}

}  // namespace
}  // namespace tandrel
