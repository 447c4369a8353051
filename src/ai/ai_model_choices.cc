/*
 * Ties each kind of AI request to its settings key, its configured model, its built-in suggestions
 * and a test for names the service lists. aiModelChoices combines the last two with the current
 * value into the list a picker shows. The switches name each kind and have no default, so
 * compilers that check enum switches can point out a new kind that was forgotten; the return after
 * each switch serves only values outside the enum.
 */
#include "ai/ai_model_choices.h"

#include <algorithm>
#include <unordered_set>

namespace tandrel {
namespace {

// Parts of a name that mark a Gemini model as not a text model.
constexpr std::array<std::string_view, 6> kNotText = {"tts",  "image", "embedding",
                                                      "live", "audio", "vision"};

}  // namespace

std::string_view aiModelSettingsKey(AiModelKind kind) {
  switch (kind) {
    case AiModelKind::text:
      return "gemini_model_text";
    case AiModelKind::pro:
      return "gemini_model_pro";
    case AiModelKind::tts:
      return "gemini_model_tts";
    case AiModelKind::image:
      return "gemini_model_image";
    case AiModelKind::video:
      return "gemini_model_video";
  }
  return "gemini_model_text";
}

// The reference points into models and is valid only as long as that object.
const std::string& aiModelOf(const AiModels& models, AiModelKind kind) {
  switch (kind) {
    case AiModelKind::text:
      return models.textModel;
    case AiModelKind::pro:
      return models.proModel;
    case AiModelKind::tts:
      return models.speechModel;
    case AiModelKind::image:
      return models.imageModel;
    case AiModelKind::video:
      return models.videoModel;
  }
  return models.textModel;
}

// The lists are static, so the returned reference stays valid and aiModelChoices may hold views
// into them.
const std::vector<std::string>& aiModelSuggestions(AiModelKind kind) {
  static const std::vector<std::string> text = {"gemini-2.5-flash", "gemini-2.5-flash-lite",
                                                "gemini-2.0-flash"};
  static const std::vector<std::string> pro = {"gemini-2.5-pro", "gemini-2.5-flash"};
  static const std::vector<std::string> tts = {"gemini-2.5-flash-preview-tts",
                                               "gemini-2.5-pro-preview-tts"};
  static const std::vector<std::string> image = {"gemini-2.5-flash-image",
                                                 "imagen-4.0-generate-001"};
  static const std::vector<std::string> video = {"veo-3.0-fast-generate-001",
                                                 "veo-3.0-generate-001"};
  switch (kind) {
    case AiModelKind::text:
      return text;
    case AiModelKind::pro:
      return pro;
    case AiModelKind::tts:
      return tts;
    case AiModelKind::image:
      return image;
    case AiModelKind::video:
      return video;
  }
  return text;
}

bool isAiModelOfKind(AiModelKind kind, std::string_view name) {
  const auto has = [name](std::string_view part) { return name.find(part) != std::string::npos; };
  switch (kind) {
    case AiModelKind::text:
    case AiModelKind::pro:
      // "gemini-2.5-flash" passes, "gemini-2.5-flash-image" is stopped by its "image" part. Text
      // and pro share this test, so a loaded flash model is offered for both.
      return name.starts_with("gemini") && std::none_of(kNotText.begin(), kNotText.end(), has);
    case AiModelKind::tts:
      return has("tts");
    case AiModelKind::image:
      return has("image") || name.starts_with("imagen");
    case AiModelKind::video:
      return name.starts_with("veo");
  }
  return false;
}

std::vector<std::string> aiModelChoices(AiModelKind kind, const std::string& current,
                                        const std::vector<std::string>& loaded) {
  std::vector<std::string> choices;
  // Views of the arguments, which outlive this call (not of the copies).
  std::unordered_set<std::string_view> seen;
  // insert reports whether the name was new, so the first occurrence fixes its position. Views of
  // the copies in choices would dangle when the vector grows and moves its strings.
  const auto add = [&](const std::string& name) {
    if (seen.insert(name).second) choices.push_back(name);
  };
  // Added without a kind test, so a configured name stays selectable even if no list knows it.
  add(current);
  for (const auto& name : aiModelSuggestions(kind)) add(name);
  for (const auto& name : loaded) {
    if (isAiModelOfKind(kind, name)) add(name);
  }
  return choices;
}

}  // namespace tandrel
