/*
 * Turns yt-dlp's raw error output into one message for the user. The text is lower-cased and
 * searched for the phrases of an ordered rule table, and the first rule with a matching phrase
 * supplies the message. Rules get the current texts and a site name as arguments, so the table
 * itself holds no localized text.
 */
#include "media/ytdlp_error_message.h"

#include <array>
#include <functional>
#include <initializer_list>

#include "core/ascii_text.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

struct ErrorRule {
  // Phrases must be written in lower case, because they are searched for in lower-cased text; any
  // one of them is enough.
  std::initializer_list<std::string_view> phrases;
  std::function<std::string(const AppLocalizations&, const std::string& site)> message;
};

// Tried in order: a text that names several causes gets the first one's
// message (an extraction failure that also shows HTTP 403 is an extraction
// failure).
const std::array<ErrorRule, 10>& errorRules() {
  // Built once, on the first call, and shared by later ones. Broad phrases belong near the end:
  // "Unable to download webpage: HTTP Error 404" also contains "unable to download" from the last
  // rule, but the earlier "http error 404" rule wins and reports the video as unavailable.
  static const std::array<ErrorRule, 10> rules = {{
      {{"private video", "is private", "private account"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadContentPrivate(); }},
      {{"rate-limit", "rate limit", "http error 429"},
       [](const AppLocalizations& t, const std::string& site) { return t.siteRateLimited(site); }},
      {{"sign in to confirm", "login required", "log in", "use --cookies"},
       [](const AppLocalizations& t, const std::string& site) {
         return t.siteRequiresSignIn(site);
       }},
      {{"no video formats found", "there is no video in this post", "no video could be found"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadPostHasNoVideo(); }},
      {{"not available in your country", "geo"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadGeoBlocked(); }},
      {{"unsupported url"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadUnsupportedUrl(); }},
      {{"video unavailable", "has been removed", "content is not available", "http error 404"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadVideoUnavailable(); }},
      {{"unable to extract", "cannot parse data"},
       [](const AppLocalizations& t, const std::string& site) { return t.siteChangedPages(site); }},
      {{"http error 403"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadAccessDenied(); }},
      {{"unable to download", "timed out", "getaddrinfo", "network"},
       [](const AppLocalizations& t, const std::string&) { return t.downloadConnectionProblem(); }},
  }};
  return rules;
}

}  // namespace

std::string friendlyYtDlpError(std::string_view errorOutput, SocialPlatform platform) {
  const AppLocalizations& texts = currentTexts();
  const std::string lower = asciiLowerCase(errorOutput);
  // The order of the rules decides, not where a phrase stands in the output.
  for (const ErrorRule& rule : errorRules()) {
    for (std::string_view phrase : rule.phrases) {
      if (lower.find(phrase) == std::string::npos) continue;
      // The site name is needed only once a rule matches; a platform of "other" has no name of its
      // own to show, so a general localized one is used.
      const std::string site = platform == SocialPlatform::other
                                   ? std::string(texts.downloadSiteFallbackName())
                                   : std::string(socialPlatformDisplayName(platform));
      return rule.message(texts, site);
    }
  }
  // Output that matches no phrase, empty output included, gets the general message that points to
  // the log.
  return texts.downloadFailedSeeLog();
}

}  // namespace tandrel
