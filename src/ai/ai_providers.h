#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_access.h"
#include "core/db/query_stream.h"
#include "core/db/row_records.h"
#include "core/provider.h"

// The AI client, the access check and the AI tasks in the container.

namespace tandrel {

class AiService;
class Container;
class GeminiClient;
class SecretStore;

// The desktop's secret store; the application root overrides it with the
// store over its view's messenger.
extern const Provider<std::shared_ptr<SecretStore>> secretStoreProvider;
// The stored Gemini API key; none when not stored. The settings screens
// invalidate it after storing a new key, which rebuilds the client.
extern const FutureProvider<std::optional<std::string>> geminiApiKeyProvider;
// A client for the key and the model names of the settings; none without a
// key. Other settings do not rebuild it.
extern const FutureProvider<std::shared_ptr<const GeminiClient>> geminiClientProvider;
// Whether an AI task may start: AI turned on and a key stored.
extern const FutureProvider<AiAccess> aiAccessProvider;
extern const Provider<std::shared_ptr<const AiService>> aiServiceProvider;
// A project's generations rows, newest first, following the table.
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::vector<GenerationRow>>>>>
    projectGenerationsProvider;

// The access check as an action needs it: answered on the main loop once
// aiAccessProvider has a value (a failed check reads as a refusal with its
// message). Main thread.
void checkAiAccess(Container& container, std::function<void(AiAccess)> done);

}  // namespace tandrel
