/*
 * Builds the prompt and the JSON schema for a model that writes posting material about a reel, and
 * turns the model's answer back into a PostMaterial. The property names in the schema and the
 * names fromJson looks up are spelled out separately and must stay the same. Reading is more
 * lenient than the schema: a missing or null field becomes empty, while one of the wrong type is
 * reported through failInvalidAnswer.
 */
#include "ai/post_material.h"

#include <nlohmann/json.hpp>

#include "ai/gemini_client.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

std::string textField(const Json& answer, const char* name) {
  auto it = answer.find(name);
  if (it == answer.end() || it->is_null()) return "";
  if (!it->is_string()) failInvalidAnswer(answer, std::string(name) + " is not a text");
  return it->get<std::string>();
}

std::vector<std::string> listField(const Json& answer, const char* name) {
  std::vector<std::string> values;
  auto it = answer.find(name);
  if (it == answer.end() || it->is_null()) return values;
  if (!it->is_array()) failInvalidAnswer(answer, std::string(name) + " is not a list");
  for (const Json& value : *it) {
    // One element that is not a string, null included, rejects the whole answer instead of being
    // skipped.
    if (!value.is_string())
      failInvalidAnswer(answer, std::string(name) + " holds a value that is not a text");
    values.push_back(value.get<std::string>());
  }
  return values;
}

}  // namespace

std::string_view postPlatformDisplayName(PostPlatform platform) {
  switch (platform) {
    case PostPlatform::tiktok:
      return "TikTok";
    case PostPlatform::reels:
      return "Instagram Reels";
    case PostPlatform::shorts:
      return "YouTube Shorts";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // about a platform left unhandled.
  return "";
}

PostMaterial PostMaterial::fromJson(const Json& answer) {
  // On a list or a string, find would report each field as absent, so without this check such an
  // answer would pass as empty material.
  if (!answer.is_object()) failInvalidAnswer(answer, "the answer is not an object");
  PostMaterial material;
  material.titles = listField(answer, "titles");
  material.caption = textField(answer, "caption");
  for (std::string tag : listField(answer, "hashtags")) {
    // The prompt does not ask for the sign, so both forms are taken: "resep" becomes "#resep" and
    // "#resep" stays as it is.
    if (!tag.starts_with('#')) tag.insert(0, "#");
    material.hashtags.push_back(std::move(tag));
  }
  material.hookText = textField(answer, "hook_text");
  material.voiceOverScript = textField(answer, "voice_over_script");
  return material;
}

std::string buildPostMaterialPrompt(PostPlatform platform, const std::string& reelContent) {
  std::string name(postPlatformDisplayName(platform));
  return "Buat materi posting untuk " + name +
         " dari isi reel berikut, dalam bahasa yang sama dengan transkrip/isi:\n- titles: 3 opsi "
         "judul pendek yang memancing klik (tanpa clickbait menyesatkan)\n- caption: caption "
         "posting 1\u20133 kalimat + CTA yang sesuai " +
         name +
         "\n- hashtags: 5\u201310 hashtag relevan\n- hook_text: teks on-screen untuk 3 detik "
         "pertama (maks 8 kata)\n- voice_over_script: naskah voice-over 20\u201340 detik yang "
         "merangkum isi\n\nIsi reel:\n" +
         reelContent;
}

Json postMaterialSchema() {
  Json text = {{"type", "STRING"}};
  Json texts = {{"type", "ARRAY"}, {"items", text}};
  return {{"type", "OBJECT"},
          {"properties",
           {{"titles", texts},
            {"caption", text},
            {"hashtags", texts},
            {"hook_text", text},
            {"voice_over_script", text}}},
          {"required",
           Json::array({"titles", "caption", "hashtags", "hook_text", "voice_over_script"})}};
}

}  // namespace tandrel
