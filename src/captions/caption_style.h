#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "captions/caption_enums.h"
#include "core/json_fwd.h"

namespace tandrel {

// The lettering of caption lines and text overlays. Colours are ARGB; sizes
// and distances are at drawing scale 1.
struct CaptionStyle {
  std::string font = "Arial";
  double size = 72;
  bool bold = true;
  bool italic = false;
  int64_t color = 0xFFFFFFFF;
  int64_t highlightColor = 0xFFFFD60A;
  int64_t outlineColor = 0xFF000000;
  double outlineWidth = 6;  // 0: no outline
  int64_t shadowColor = 0x80000000;
  double shadowDistance = 2;  // 0: no shadow
  // When set, a box is drawn behind the text and neither outline nor shadow.
  std::optional<int64_t> boxColor;
  bool upperCase = false;

  bool operator==(const CaptionStyle&) const = default;
};

// The default lettering of a translation's second track.
CaptionStyle translationCaptionStyle();
CaptionStyle captionPresetStyle(CaptionPreset preset);

Json toJson(const CaptionStyle& style);
// Missing or null keys take the defaults; a wrong type (a real in a colour)
// throws JsonReadError.
CaptionStyle captionStyleFromJson(const Json& json);

}  // namespace tandrel
