/*
 * Reduces addresses to a normalized origin and builds the other checks on it. originOf signals
 * anything it does not accept with an empty string, and its callers compare and test that string
 * instead of catching errors.
 */
#include "core/url_origin.h"

#include <algorithm>
#include <cctype>

namespace tandrel {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string originOf(const std::string& url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "";
  std::string scheme = lower(url.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return "";
  auto hostStart = schemeEnd + 3;
  auto hostEnd = url.find_first_of("/?#", hostStart);
  std::string authority = lower(url.substr(
      hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart));
  if (authority.empty() || authority.find('@') != std::string::npos ||
      authority.find('\\') != std::string::npos) {
    return "";
  }
  std::string defaultPort = scheme == "https" ? ":443" : ":80";
  // Port 443 is dropped for https and 80 for http; https with port 80 keeps it and so stays a
  // different origin.
  if (authority.ends_with(defaultPort)) authority.resize(authority.size() - defaultPort.size());
  return scheme + "://" + authority;
}

bool isSameOrigin(const std::string& a, const std::string& b) {
  std::string origin = originOf(a);
  // Without the empty test, two rejected addresses would count as the same origin.
  return !origin.empty() && origin == originOf(b);
}

bool isKeySafeOrigin(const std::string& url) {
  std::string origin = originOf(url);
  if (origin.starts_with("https://")) return true;
  // The colon in the prefix matters: a host such as 127.0.0.1.example.com matches neither form.
  return origin == "http://127.0.0.1" || origin.starts_with("http://127.0.0.1:");
}

std::string resolveUrl(const std::string& base, const std::string& location) {
  std::string origin = originOf(base);
  if (location.find("://") != std::string::npos) return originOf(location).empty() ? "" : location;
  if (origin.empty()) return "";
  if (location.starts_with("//")) return origin.substr(0, origin.find(':')) + ":" + location;
  if (location.starts_with("/")) return origin + location;
  auto pathStart = base.find('/', base.find("://") + 3);
  std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
  // For a base path "/a/b?x=1" and the location "c", the query is cut to give "/a/b", the last
  // slash then leaves "/a/", and the result ends in "/a/c".
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

}  // namespace tandrel
