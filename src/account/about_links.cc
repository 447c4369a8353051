/*
 * Supplies the About page's addresses from build settings and builds or takes apart links with
 * GLib's URI parser. supportContactLink turns a configured contact, a link or a phone number, into
 * a chat address; withTextQuery can then add a message. Text that does not parse raises no error:
 * each function has a fallback.
 */
#include "account/about_links.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tandrel {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Null when the text is not an absolute URI, as with a bare phone number; callers must check.
UriPtr parsed(const std::string& text) {
  return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
}

std::string lowered(std::string text) {
  for (char& c : text) c = g_ascii_tolower(c);
  return text;
}

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    // A missing comma gives npos, which min turns into the end of the text; start then passes the
    // size and ends the loop. "a.com, B.com," gives "a.com" and "b.com", the empty last item being
    // skipped.
    const std::size_t end = std::min(text.find(',', start), text.size());
    std::string item = text.substr(start, end - start);
    g_strstrip(item.data());
    // g_strstrip works in place and ends the text with an earlier null byte, which std::string
    // does not notice; the size is corrected here.
    item.resize(std::char_traits<char>::length(item.c_str()));
    if (!item.empty()) items.push_back(lowered(item));
    start = end + 1;
  }
  return items;
}

std::string withoutTrailingSlash(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

AboutLinks builtInAboutLinks() {
  return AboutLinks{
      .productSite = TANDREL_PRODUCT_SITE,
      .makerSite = TANDREL_MAKER_SITE,
      .instagram = TANDREL_INSTAGRAM_PROFILE,
      .xProfile = TANDREL_X_PROFILE,
      .makerGoogleProfile = TANDREL_MAKER_GOOGLE_PROFILE,
      .defaultSupportNumber = TANDREL_SUPPORT_NUMBER,
      .chatBase = withoutTrailingSlash(TANDREL_CHAT_BASE),
      .chatHosts = commaList(TANDREL_CHAT_HOSTS),
  };
}

std::string supportContactLink(const std::optional<std::string>& contact, const AboutLinks& links) {
  std::string text = contact.value_or("");
  g_strstrip(text.data());
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (auto uri = parsed(text)) {
    const char* host = g_uri_get_host(uri.get());
    // The host is compared in lower case, as commaList stored the list that way. A link that fails
    // this test is treated like a number below.
    if (g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") == 0 && host &&
        std::ranges::find(links.chatHosts, lowered(host)) != links.chatHosts.end()) {
      return text;
    }
  }
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.starts_with('0')) digits.replace(0, 1, "62");
  // Counted after the country code went in: "0812-3456-789" becomes "628123456789", 12 digits, and
  // is kept, while a contact without digits gives the default number.
  if (digits.size() < 8 || digits.size() > 15) digits = links.defaultSupportNumber;
  return links.chatBase + "/" + digits;
}

std::string withTextQuery(const std::string& link, const std::string& text) {
  auto uri = parsed(link);
  if (!uri) return link;
  char* escaped = g_uri_escape_string(text.c_str(), nullptr, false);
  // The query is already escaped, "a b&c" being "text=a%20b%26c"; the flag keeps GLib from
  // escaping each "%" again.
  GUri* replaced = g_uri_build(G_URI_FLAGS_ENCODED_QUERY, g_uri_get_scheme(uri.get()),
                               g_uri_get_userinfo(uri.get()), g_uri_get_host(uri.get()),
                               g_uri_get_port(uri.get()), g_uri_get_path(uri.get()),
                               (std::string("text=") + escaped).c_str(), nullptr);
  g_free(escaped);
  char* joined = g_uri_to_string(replaced);
  std::string result = joined;
  g_free(joined);
  g_uri_unref(replaced);
  return result;
}

std::string hostNameOf(const std::string& url) {
  auto uri = parsed(url);
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  return host && *host ? std::string(host) : url;
}

}  // namespace tandrel
