/*
 * Tells which social platform a link belongs to from its host name alone, and gives the platforms'
 * display names. platformOfUrl takes the lower-case host and compares it with a table of domains,
 * where the first match wins. A link without a readable host, or with an unlisted one, is
 * SocialPlatform::other.
 */
#include "media/social_platform.h"

#include <array>
#include <initializer_list>

#include <glib.h>

#include "core/ascii_text.h"

namespace tandrel {
namespace {

struct PlatformDomains {
  SocialPlatform platform;
  std::initializer_list<std::string_view> domains;
};

// Tried in this order; the short-link domains belong to their platform.
const std::array<PlatformDomains, 5> kDomains = {{
    {SocialPlatform::youtube, {"youtube.com", "youtu.be"}},
    {SocialPlatform::instagram, {"instagram.com", "instagr.am"}},
    {SocialPlatform::facebook, {"facebook.com", "fb.watch", "fb.com"}},
    {SocialPlatform::tiktok, {"tiktok.com"}},
    {SocialPlatform::x, {"x.com", "twitter.com"}},
}};

std::string lowerCaseHost(std::string_view url) {
  const std::string text(trimAsciiWhiteSpace(url));
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return {};
  std::string host = g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  return asciiLowerCase(host);
}

bool isDomainOrSubdomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

std::string_view socialPlatformDisplayName(SocialPlatform platform) {
  switch (platform) {
    case SocialPlatform::youtube:
      return "YouTube";
    case SocialPlatform::instagram:
      return "Instagram";
    case SocialPlatform::facebook:
      return "Facebook";
    case SocialPlatform::tiktok:
      return "TikTok";
    case SocialPlatform::x:
      return "X / Twitter";
    case SocialPlatform::other:
      break;
  }
  // SocialPlatform::other has no name, so callers get an empty view.
  return {};
}

SocialPlatform platformOfUrl(std::string_view url) {
  const std::string host = lowerCaseHost(url);
  if (host.empty()) return SocialPlatform::other;
  for (const auto& entry : kDomains) {
    for (std::string_view domain : entry.domains) {
      if (isDomainOrSubdomain(host, domain)) return entry.platform;
    }
  }
  return SocialPlatform::other;
}

}  // namespace tandrel
