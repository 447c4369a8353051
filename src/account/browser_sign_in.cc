/*
 * Builds the two texts of the browser sign-in that need no network: the address to open and the
 * page that answers the browser afterwards.
 */
#include "account/browser_sign_in.h"

namespace tandrel {

// Each value is encoded because the redirect address itself holds ":" and "/", and a device name
// may hold "&" or blanks, which would otherwise break up the query.
std::string connectPageUrl(const std::string& webBase, const ConnectPageValues& values) {
  return webBase + "/app/connect?redirect_uri=" + percentEncode(values.redirectUri) +
         "&state=" + percentEncode(values.state) +
         "&code_challenge=" + percentEncode(values.codeChallenge) +
         "&device_name=" + percentEncode(values.deviceName) + "&os=linux";
}

std::string loopbackResultPage(bool success) {
  // The product's name and these fixed Indonesian texts, whatever the
  // interface language: the browser tab is outside the application.
  const std::string heading = success ? "Berhasil terhubung ✓" : "Login dibatalkan";
  const std::string paragraph = success
                                    ? "Silakan kembali ke aplikasi Quorvel. Tab ini boleh ditutup."
                                    : "Kembali ke aplikasi untuk mencoba lagi.";
  // Heading and paragraph go in unescaped, which suits only fixed texts without markup characters.
  return "<!doctype html>\n"
         "<html><head><meta charset=\"utf-8\"><title>Quorvel</title>\n"
         "<style>html,body{height:100%;margin:0}"
         "body{display:grid;place-items:center;background:#0b0b10;color:#fafafa;"
         "font-family:system-ui,-apple-system,sans-serif}"
         "h1{font-size:22px}p{color:#a1a1aa}</style></head>\n"
         "<body><div><h1>" +
         heading + "</h1><p>" + paragraph + "</p></div></body></html>\n";
}

}  // namespace tandrel
