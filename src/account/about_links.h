#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// Where the About page's buttons lead; one value for the whole run, from
// the build settings.
struct AboutLinks {
  std::string productSite;
  std::string makerSite;
  std::string instagram;
  std::string xProfile;
  // Where the rating request leads.
  std::string makerGoogleProfile;
  // Digits with the country code; used when the remote configuration gives
  // no usable contact.
  std::string defaultSupportNumber;
  // The click-to-chat address a number is appended to, without a trailing
  // "/", and the hosts whose https links are taken as they are.
  std::string chatBase;
  std::vector<std::string> chatHosts;
  bool operator==(const AboutLinks&) const = default;
};

AboutLinks builtInAboutLinks();

// The support chat link for the remote configuration's contact: an https
// link on one of the click-to-chat hosts as it is; otherwise the contact's
// digits (a leading "0" becomes the country code "62") on the click-to-chat
// base, or the default number when 8 to 15 digits do not remain.
std::string supportContactLink(const std::optional<std::string>& contact,
                               const AboutLinks& links = builtInAboutLinks());

// The link with its query replaced by the one parameter "text" (escaped);
// the link unchanged when it does not parse.
std::string withTextQuery(const std::string& link, const std::string& text);

// The host of an address ("https://www.x.com/a" gives "www.x.com"); the
// address itself when it has none.
std::string hostNameOf(const std::string& url);

}  // namespace tandrel
