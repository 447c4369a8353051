#include <glib.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "account/account_profile.h"
#include "account/cloud_api_client.h"
#include "account/cloud_api_failure.h"
#include "account/remote_app_config.h"
#include "fuzz_support.h"

namespace {

// NUL is a UTF-8 character, but g_utf8_validate refuses it when given a
// length: validate the pieces between NULs.
bool isUtf8(std::string_view text) {
  for (size_t start = 0; start <= text.size();) {
    const size_t nul = std::min(text.find('\0', start), text.size());
    if (!g_utf8_validate(text.data() + start, gssize(nul - start), nullptr)) return false;
    start = nul + 1;
  }
  return true;
}

}  // namespace

// Input: a reply body of the cloud service. Whatever its bytes and content
// type, decoding gives valid UTF-8, a reply is an object or a
// CloudApiFailure with a code, and the profile and configuration readers
// never throw.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string body(fuzz::inputText(data, size));
  for (const char* type : {"application/json", "text/html", "text/plain; charset=iso-8859-1",
                           "application/json; charset=\"utf-16\"", "x; charset=nonsense"}) {
    const auto text = decodeReplyText(body, std::string(type));
    fuzz::require(isUtf8(text), "decoded text is UTF-8");
  }
  for (const int status : {200, 409}) {
    try {
      const auto reply = cloudReplyOf(status, body, std::string("application/json"));
      fuzz::require(reply.is_object(), "a reply is an object");
      accountProfileFromJson(reply);
      remoteAppConfigFromJson(reply.value("config", nlohmann::json()));
    } catch (const CloudApiFailure& failure) {
      fuzz::require(status != 200, "a 2xx reply never fails");
      fuzz::require(!failure.code().empty(), "a failure has a code");
    }
  }
  remoteAppConfigFromCache(body);
  return 0;
}
