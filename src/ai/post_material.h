#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"

namespace tandrel {

// Target platform of posting material; stored nowhere.
enum class PostPlatform { tiktok, reels, shorts };

// The name written into the request and shown in the platform list.
std::string_view postPlatformDisplayName(PostPlatform platform);

// Material for publishing a reel, read from the AI's answer.
struct PostMaterial {
  std::vector<std::string> titles;
  std::string caption;
  // Each starts with "#".
  std::vector<std::string> hashtags;
  std::string hookText;
  std::string voiceOverScript;

  // Absent fields are empty; a field of another JSON type throws
  // GeminiFailure with the invalid-answer message.
  static PostMaterial fromJson(const Json& answer);
  bool operator==(const PostMaterial&) const = default;
};

// The request text for the reel's spoken content.
std::string buildPostMaterialPrompt(PostPlatform platform, const std::string& reelContent);
// The answer schema: all five fields required.
Json postMaterialSchema();

}  // namespace tandrel
