#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/app_settings.h"

namespace tandrel {

class GeminiClient;
class HttpClient;

// Whether an AI task may run, and with which client.
struct AiAccess {
  bool ok = false;
  // Set when refused; shown to the user as it stands.
  std::string message;
  // Set when allowed.
  std::shared_ptr<const GeminiClient> client;
};

// The entry of the secret store that holds the API key.
inline constexpr const char* kGeminiApiKeySecret = "gemini_api_key";

// A client for the key, none when the key is absent or empty (a key of
// only white space counts as given).
std::shared_ptr<const GeminiClient> makeGeminiClient(const std::optional<std::string>& apiKey,
                                                     const AiModels& models,
                                                     std::shared_ptr<const HttpClient> http);
// AI turned off refuses first, then a missing client; the refusal texts are
// the same in every interface language.
AiAccess aiAccessFor(bool aiEnabled, std::shared_ptr<const GeminiClient> client);

}  // namespace tandrel
