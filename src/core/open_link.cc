/*
 * Turns a web address into a "launch" call on the link plug-in's channel, after a check of its
 * scheme and form. The returned function reports a refusal or a PlatformException as false.
 */
#include "core/open_link.h"

#include <nlohmann/json.hpp>

#include "core/ascii_text.h"
#include "core/logging.h"
#include "core/method_channel.h"

namespace tandrel {

bool isOpenableLink(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string scheme = asciiLowerCase(std::string_view(url).substr(0, colon));
  if (scheme == "mailto") return colon + 1 < url.size();
  if (scheme != "http" && scheme != "https") return false;
  // An address with a host after "//".
  return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3 && url[colon + 3] != '/';
}

OpenLink openLinkThrough(Messenger& messenger) {
  // The messenger is captured by reference and must outlive the returned function.
  return [&messenger](const std::string& url) {
    if (!isOpenableLink(url)) {
      logger("OpenLink").warning("refused to open a link of an unsupported kind");
      return false;
    }
    try {
      const auto answer =
          MethodChannel(messenger, channels::kUrlLauncher).invoke("launch", {{"url", url}});
      // An answer that is not a JSON boolean counts as not opened.
      return answer.is_boolean() && answer.get<bool>();
    } catch (const PlatformException& error) {
      logger("OpenLink").warning("cannot open a link: " + error.code());
      return false;
    }
  };
}

}  // namespace tandrel
