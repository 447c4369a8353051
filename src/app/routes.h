#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The pages of the route table, in its declaration order.
enum class RoutePage {
  projects,
  project,
  asset,
  clipper,
  editor,
  jobs,
  exports,
  schedule,
  settings,
  account,
  news,
  newsItem,
  about,
};

struct RouteDefinition {
  RoutePage page;
  // The full path with ":name" parameters.
  std::string_view pattern;
  // The page's name, shown by pages still to be built.
  std::string_view title;
};

// Every route, top-level routes in their order, children after their parent.
const std::vector<RouteDefinition>& routeTable();

// A location resolved to its page: path parameters and query parameters,
// percent-decoded.
struct RouteMatch {
  RoutePage page;
  std::map<std::string, std::string> params;
  std::map<std::string, std::string> query;
  bool operator==(const RouteMatch&) const = default;
};

// The location's path without its query.
std::string_view locationPath(std::string_view location);
// The route of the location; none when no route matches (an empty parameter
// never matches).
std::optional<RouteMatch> matchRoute(std::string_view location);
const RouteDefinition& routeOf(RoutePage page);

inline constexpr std::string_view kInitialLocation = "/projects";

std::string projectRoutePath(std::string_view projectId);
std::string reelRoute(std::string_view projectId, std::string_view reelId);
std::string reelEditRoute(std::string_view projectId, std::string_view reelId);
std::string assetRoute(std::string_view projectId, std::string_view assetId);

}  // namespace tandrel
