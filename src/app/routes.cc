/*
 * Maps location strings to pages and builds such strings from ids. matchRoute cuts off the query,
 * splits the path at slashes and compares it with each pattern of the one route table, then
 * decodes the parameters and the query into a RouteMatch. The builders at the end spell out the
 * same paths as the table's patterns, so a change to a pattern must be made in both places.
 */
#include "app/routes.h"

#include <algorithm>

namespace tandrel {

namespace {

// The views point into `path`, whose text must outlive them. A trailing slash adds no segment, so
// "/projects/" splits like "/projects", while a doubled slash inside the path gives an empty
// segment.
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.starts_with('/')) path.remove_prefix(1);
  while (!path.empty()) {
    auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape is kept as written.
std::string percentDecoded(std::string_view text, bool plusIsSpace) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the percent sign, so a cut-off "%4" falls through and
    // is copied literally, as is "%zz".
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexValue(text[i + 1]);
      int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Skipping the digits means decoded text is not examined again: with `plusIsSpace`,
        // "a%2Bb+c" becomes "a+b c", the escaped plus surviving.
        i += 2;
        continue;
      }
    }
    out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
  }
  return out;
}

std::map<std::string, std::string> queryOf(std::string_view location) {
  std::map<std::string, std::string> query;
  auto mark = location.find('?');
  if (mark == std::string_view::npos) return query;
  std::string_view rest = location.substr(mark + 1);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    if (!pair.empty()) {
      // Only the first equals sign separates, so "a=b=c" gives the key "a" and the value "b=c". A
      // name without one gets an empty value.
      auto eq = pair.find('=');
      std::string key = percentDecoded(pair.substr(0, eq), true);
      std::string value =
          eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1), true);
      // try_emplace keeps the first value of a repeated key: "a=1&a=2" yields "1".
      query.try_emplace(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return query;
}

}  // namespace

const std::vector<RouteDefinition>& routeTable() {
  // Built on the first call and kept for the run, so references to its entries stay valid. The
  // views in it refer to string literals.
  static const std::vector<RouteDefinition> table = {
      {RoutePage::projects, "/projects", "Projects"},
      {RoutePage::project, "/projects/:projectId", "Project"},
      {RoutePage::asset, "/projects/:projectId/assets/:assetId", "Source"},
      {RoutePage::clipper, "/projects/:projectId/reels/:reelId", "Clipping"},
      {RoutePage::editor, "/projects/:projectId/reels/:reelId/edit", "Editor"},
      {RoutePage::jobs, "/jobs", "Queue"},
      {RoutePage::exports, "/exports", "Exports"},
      {RoutePage::schedule, "/schedule", "Schedule"},
      {RoutePage::settings, "/settings", "Settings"},
      {RoutePage::account, "/account", "Account"},
      {RoutePage::news, "/news", "News"},
      {RoutePage::newsItem, "/news/:id", "News item"},
      {RoutePage::about, "/about", "About"},
  };
  return table;
}

const RouteDefinition& routeOf(RoutePage page) {
  const auto& table = routeTable();
  // The search result is dereferenced unchecked, so each RoutePage value must have an entry in the
  // table; a new page needs its row there.
  return *std::find_if(table.begin(), table.end(),
                       [page](const RouteDefinition& r) { return r.page == page; });
}

std::string_view locationPath(std::string_view location) {
  return location.substr(0, location.find_first_of("?#"));
}

std::optional<RouteMatch> matchRoute(std::string_view location) {
  std::string_view path = locationPath(location);
  if (!path.starts_with('/')) return std::nullopt;
  // Splitting comes before decoding, so an escaped slash ("%2F") stays inside its parameter
  // instead of starting a new segment.
  auto segments = segmentsOf(path);
  for (const auto& route : routeTable()) {
    auto pattern = segmentsOf(route.pattern);
    // Patterns match only at equal length: "/projects/p1/reels/r1" has four segments and can be
    // the clipper but not the editor, which needs a fifth, "edit".
    if (pattern.size() != segments.size()) continue;
    RouteMatch match{route.page, {}, {}};
    bool matches = true;
    for (size_t i = 0; i < pattern.size() && matches; ++i) {
      if (pattern[i].starts_with(':')) {
        matches = !segments[i].empty();
        // Plus signs stay as they are here; they stand for spaces only in the query.
        match.params[std::string(pattern[i].substr(1))] = percentDecoded(segments[i], false);
      } else {
        // Fixed segments are compared undecoded and with case, so "/Jobs" does not match "/jobs".
        matches = pattern[i] == segments[i];
      }
    }
    if (!matches) continue;
    match.query = queryOf(location);
    return match;
  }
  return std::nullopt;
}

std::string projectRoutePath(std::string_view projectId) {
  return "/projects/" + std::string(projectId);
}

std::string reelRoute(std::string_view projectId, std::string_view reelId) {
  return projectRoutePath(projectId) + "/reels/" + std::string(reelId);
}

std::string reelEditRoute(std::string_view projectId, std::string_view reelId) {
  return reelRoute(projectId, reelId) + "/edit";
}

std::string assetRoute(std::string_view projectId, std::string_view assetId) {
  return projectRoutePath(projectId) + "/assets/" + std::string(assetId);
}

}  // namespace tandrel
