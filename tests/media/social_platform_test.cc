/*
 * Checks two lookups used for downloads from social sites: which platform a link belongs to, and
 * which message the user sees for a given yt-dlp output. Both are plain table tests, with the
 * input printed when a case fails. The platform supplies the site name in some of the messages.
 * For the messages the order of the rules matters, since one output may match several of them.
 */
#include "media/social_platform.h"

#include <gtest/gtest.h>

#include <vector>

#include "l10n/current_texts.h"
#include "media/ytdlp_error_message.h"

namespace tandrel {
namespace {

TEST(PlatformOfUrlTest, MatchesDomainsAndTheirSubdomainsOnly) {
  struct Case {
    const char* url;
    SocialPlatform expected;
  };
  const std::vector<Case> cases = {
      {"https://www.youtube.com/watch?v=abc", SocialPlatform::youtube},
      {"https://m.youtube.com/shorts/abc", SocialPlatform::youtube},
      {"  https://youtu.be/abc \n", SocialPlatform::youtube},
      {"HTTPS://WWW.YOUTUBE.COM/watch?v=abc", SocialPlatform::youtube},
      {"https://www.instagram.com/reel/abc/", SocialPlatform::instagram},
      {"https://instagr.am/p/abc", SocialPlatform::instagram},
      {"https://web.facebook.com/watch/?v=1", SocialPlatform::facebook},
      {"https://fb.watch/abc/", SocialPlatform::facebook},
      {"https://fb.com/story.php", SocialPlatform::facebook},
      {"https://vm.tiktok.com/ZMabc/", SocialPlatform::tiktok},
      {"https://www.tiktok.com/@someone/video/1", SocialPlatform::tiktok},
      {"https://x.com/someone/status/1", SocialPlatform::x},
      {"https://mobile.twitter.com/someone/status/1", SocialPlatform::x},
      {"https://user:pw@www.youtube.com:443/watch", SocialPlatform::youtube},
      // Look-alike hosts: the domain's letters without the dot before them,
      // or the domain inside another host or in the path.
      {"https://notyoutube.com/watch", SocialPlatform::other},
      {"https://youtube.com.evil.example/watch", SocialPlatform::other},
      {"https://fakex.com/a", SocialPlatform::other},
      {"https://example.com/youtube.com", SocialPlatform::other},
      {"https://example.com/?u=https://youtu.be/abc", SocialPlatform::other},
      {"https://vimeo.com/1", SocialPlatform::other},
      // No host.
      {"youtube.com/watch?v=abc", SocialPlatform::other},
      {"file:///home/u/youtube.com", SocialPlatform::other},
      {"not a link", SocialPlatform::other},
      {"", SocialPlatform::other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platformOfUrl(c.url), c.expected) << c.url;
  }
}

// Matching looks at the text of the output, while the site name comes from the platform argument
// and not from the bracketed tag. The output tagged [x] is passed with other, so its message uses
// the fallback name.
TEST(FriendlyYtDlpErrorTest, FirstMatchingRuleGivesTheMessage) {
  const AppLocalizations& t = currentTexts();
  struct Case {
    const char* output;
    SocialPlatform platform;
    std::string expected;
  };
  // Several outputs hold the words of more than one rule and so pin their order. "Private video.
  // Sign in" must be reported as private, not as a sign-in request. "rate-limit reached or login
  // required" must be reported as a rate limit. "Unable to download webpage" alone decides
  // nothing: with HTTP Error 404 the video is unavailable, with a failed getaddrinfo it is a
  // connection problem. The bot message is written with a typographic apostrophe, which must match
  // too. Output that fits no rule, including an empty one, points to the log.
  const std::vector<Case> cases = {
      {"ERROR: [youtube] abc: Private video. Sign in if you've been granted access",
       SocialPlatform::youtube, t.downloadContentPrivate()},
      {"ERROR: [instagram] abc: This account is private", SocialPlatform::instagram,
       t.downloadContentPrivate()},
      {"ERROR: [tiktok] 1: HTTP Error 429: Too Many Requests", SocialPlatform::tiktok,
       t.siteRateLimited("TikTok")},
      {"ERROR: [instagram] abc: Requested content is not available, rate-limit reached or login "
       "required",
       SocialPlatform::instagram, t.siteRateLimited("Instagram")},
      {"ERROR: [youtube] abc: Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser "
       "or --cookies for the authentication.",
       SocialPlatform::youtube, t.siteRequiresSignIn("YouTube")},
      {"ERROR: [facebook] 1: LOGIN REQUIRED", SocialPlatform::facebook,
       t.siteRequiresSignIn("Facebook")},
      {"ERROR: [twitter] 1: No video could be found in this tweet", SocialPlatform::x,
       t.downloadPostHasNoVideo()},
      {"ERROR: [youtube] abc: This video is not available in your country", SocialPlatform::youtube,
       t.downloadGeoBlocked()},
      {"ERROR: [generic] abc: This video is not available from your location due to geo "
       "restriction",
       SocialPlatform::other, t.downloadGeoBlocked()},
      {"ERROR: Unsupported URL: https://example.com/", SocialPlatform::other,
       t.downloadUnsupportedUrl()},
      {"ERROR: [youtube] abc: Video unavailable. This video has been removed by the uploader",
       SocialPlatform::youtube, t.downloadVideoUnavailable()},
      {"ERROR: [generic] x: Unable to download webpage: HTTP Error 404: Not Found",
       SocialPlatform::other, t.downloadVideoUnavailable()},
      // Extraction comes before access refused; case does not matter.
      {"ERROR: [TikTok] 1: UNABLE TO EXTRACT universal data; HTTP ERROR 403: Forbidden",
       SocialPlatform::tiktok, t.siteChangedPages("TikTok")},
      {"ERROR: [x] 1: unable to extract guest token", SocialPlatform::other,
       t.siteChangedPages(t.downloadSiteFallbackName())},
      {"ERROR: unable to download video data: HTTP Error 403: Forbidden", SocialPlatform::youtube,
       t.downloadAccessDenied()},
      {"ERROR: Unable to download webpage: <urlopen error [Errno -3] getaddrinfo failed>",
       SocialPlatform::youtube, t.downloadConnectionProblem()},
      {"ERROR: [generic] None: '--version' is not a valid URL.", SocialPlatform::other,
       t.downloadFailedSeeLog()},
      {"", SocialPlatform::other, t.downloadFailedSeeLog()},
  };
  for (const auto& c : cases) {
    // Prints the output on failure, since the table has no case names.
    EXPECT_EQ(friendlyYtDlpError(c.output, c.platform), c.expected) << c.output;
  }
}

}  // namespace
}  // namespace tandrel
