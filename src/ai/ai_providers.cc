/*
 * Chains the AI setup in the container: the stored key leads to a client, and the client together
 * with the settings switch leads to the access answer. The future providers watch their inputs
 * while being built and return a function that does the slow part later, so these functions
 * capture values and never touch the ref. When an earlier link is still loading, a later one
 * repeats its work instead of waiting. checkAiAccess turns the resulting provider into a single
 * callback.
 */
#include "ai/ai_providers.h"

#include "ai/ai_service.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/generation_repository.h"
#include "core/main_loop.h"
#include "core/secret_store.h"
#include "core/shell_providers.h"

namespace tandrel {
namespace {

using ClientPtr = std::shared_ptr<const GeminiClient>;

// The key as the key provider has it, or, while that is still loading, read
// here on the worker: a dependent provider waits for the key either way.
std::optional<std::string> keyOf(const AsyncValue<std::optional<std::string>>& key,
                                 const std::shared_ptr<SecretStore>& store) {
  // A finished read is not repeated, whether it succeeded or failed.
  if (key.hasValue() || key.hasError()) return key.value();
  return store->read(kGeminiApiKeySecret);
}

}  // namespace

const FutureProvider<std::optional<std::string>> geminiApiKeyProvider{
    "geminiApiKeyProvider", [](ProviderRef& ref) {
      return std::function<std::optional<std::string>()>(
          [store = ref.watch(secretStoreProvider)] { return store->read(kGeminiApiKeySecret); });
    }};

const FutureProvider<ClientPtr> geminiClientProvider{
    "geminiClientProvider", [](ProviderRef& ref) {
      auto key = ref.watch(geminiApiKeyProvider);
      auto models = ref.watch(settingsProvider,
                              [](const AppSettings& settings) { return settings.aiModels; });
      // The store is only read, not watched; a change of store still reaches this provider through
      // the watched key.
      return std::function<ClientPtr()>([key, models, store = ref.read(secretStoreProvider),
                                         http = ref.watch(webClientProvider)] {
        return makeGeminiClient(keyOf(key, store), models, http);
      });
    }};

const FutureProvider<AiAccess> aiAccessProvider{
    "aiAccessProvider", [](ProviderRef& ref) {
      bool enabled = ref.watch(settingsProvider,
                               [](const AppSettings& settings) { return settings.aiEnabled; });
      // Returns before the client and the key are watched, so while AI is off this provider
      // neither depends on them nor causes the key to be read.
      if (!enabled) return std::function<AiAccess()>([] { return aiAccessFor(false, nullptr); });
      auto client = ref.watch(geminiClientProvider);
      auto key = ref.watch(geminiApiKeyProvider);
      auto models = ref.watch(settingsProvider,
                              [](const AppSettings& settings) { return settings.aiModels; });
      return std::function<AiAccess()>([client, key, models, store = ref.read(secretStoreProvider),
                                        http = ref.read(webClientProvider)] {
        // While the client provider is loading, an equivalent client is built here from the same
        // key and models, so the answer does not depend on which of the two finishes first.
        if (client.hasValue() || client.hasError()) return aiAccessFor(true, client.value());
        return aiAccessFor(true, makeGeminiClient(keyOf(key, store), models, http));
      });
    }};

const Provider<std::shared_ptr<const AiService>> aiServiceProvider{
    "aiServiceProvider", [](ProviderRef& ref) {
      return std::make_shared<const AiService>(
          std::make_shared<const GenerationRepository>(ref.watch(databaseProvider)));
    }};

const ProviderFamily<std::string,
                     Provider<std::shared_ptr<QueryStream<std::vector<GenerationRow>>>>>
    projectGenerationsProvider{
        "projectGenerationsProvider", [](ProviderRef& ref, const std::string& id) {
          return GenerationRepository(ref.watch(databaseProvider)).watchProjectGenerations(id);
        }};

// The container is captured by reference and must outlive the wait for an answer.
void checkAiAccess(Container& container, std::function<void(AiAccess)> done) {
  // Returns false while the check is loading, which tells the caller to keep listening. Otherwise
  // the answer is posted, so done runs from the main loop and not inside checkAiAccess, even when
  // the value was there already.
  const auto answer = [done](const AsyncValue<AiAccess>& value) {
    if (value.isLoading()) return false;
    AiAccess access =
        value.hasValue() ? value.value() : AiAccess{false, userMessageOf(value.error()), nullptr};
    postToMain([done, access] { done(access); });
    return true;
  };
  if (answer(container.read(aiAccessProvider))) return;
  // The listener shares ownership of its own subscription. That keeps it alive after this function
  // returns, until the first answer replaces it with an empty one.
  auto held = std::make_shared<Subscription>();
  *held = container.listen(aiAccessProvider, [&container, answer, held] {
    if (answer(container.read(aiAccessProvider))) *held = Subscription();
  });
}

}  // namespace tandrel
