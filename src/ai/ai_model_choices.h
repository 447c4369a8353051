#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"

// The Gemini model names the settings offer for each kind of request.

namespace tandrel {

enum class AiModelKind { text, pro, tts, image, video };

inline constexpr std::array<AiModelKind, 5> kAiModelKinds = {
    AiModelKind::text, AiModelKind::pro, AiModelKind::tts, AiModelKind::image, AiModelKind::video};

// The settings key that holds the kind's model ("gemini_model_tts").
std::string_view aiModelSettingsKey(AiModelKind kind);
// The kind's model in the settings.
const std::string& aiModelOf(const AiModels& models, AiModelKind kind);
// The names offered before any list is loaded, the kind's default first.
const std::vector<std::string>& aiModelSuggestions(AiModelKind kind);
// Whether a name from the service's list is a model of this kind.
bool isAiModelOfKind(AiModelKind kind, std::string_view name);
// The picker's names without repeats: the current value, the kind's
// suggestions, then the loaded names of this kind in their order.
std::vector<std::string> aiModelChoices(AiModelKind kind, const std::string& current,
                                        const std::vector<std::string>& loaded);

}  // namespace tandrel
