#pragma once

#include <string>

#include "captions/caption_enums.h"
#include "captions/caption_style.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "core/shared_map.h"
#include "transcribe/transcript_segment.h"

namespace tandrel {

// The translation of the captions.
struct CaptionTranslation {
  std::string language;
  CaptionTranslationMode mode = CaptionTranslationMode::bilingual;
  // Per media asset id, the translated segments (with source-media times).
  SharedMap<std::string, SharedList<TranscriptSegment>> segments;
  SharedList<std::string> glossary;  // terms the translator keeps unchanged
  CaptionStyle style = translationCaptionStyle();
  double y = 0.84;
  CaptionHighlight highlight = CaptionHighlight::none;

  bool operator==(const CaptionTranslation&) const = default;
};

Json toJson(const CaptionTranslation& translation);
// Unknown enumeration names fall back; a wrong type throws JsonReadError.
CaptionTranslation captionTranslationFromJson(const Json& json);

}  // namespace tandrel
