#include <glib.h>

#include <string>
#include <string_view>

#include "account/account_profile.h"
#include "account/cloud_api_client.h"
#include "account/cloud_api_failure.h"
#include "account/remote_app_config.h"
#include "fuzz_support.h"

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
    fuzz::require(g_utf8_validate(text.data(), gssize(text.size()), nullptr),
                  "decoded text is UTF-8");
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
