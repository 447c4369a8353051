/*
 * Turns an API key into a client and a client into permission to run AI tasks. A missing key
 * travels as a null client, which aiAccessFor then reports as a key still to be entered.
 */
#include "ai/ai_access.h"

#include "ai/gemini_client.h"

namespace tandrel {

std::shared_ptr<const GeminiClient> makeGeminiClient(const std::optional<std::string>& apiKey,
                                                     const AiModels& models,
                                                     std::shared_ptr<const HttpClient> http) {
  if (!apiKey || apiKey->empty()) return nullptr;
  return std::make_shared<const GeminiClient>(*apiKey, models, std::move(http));
}

AiAccess aiAccessFor(bool aiEnabled, std::shared_ptr<const GeminiClient> client) {
  if (!aiEnabled) return {false, "Fitur AI dimatikan di Settings.", nullptr};
  if (!client) return {false, "Isi API key Gemini di Settings.", nullptr};
  return {true, "", std::move(client)};
}

}  // namespace tandrel
