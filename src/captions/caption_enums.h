#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tandrel {

// How the spoken word of a caption line stands out.
enum class CaptionHighlight { karaoke, activeWord, popWord, none };
// Entrance of a caption line or a text overlay.
enum class TextAnimation { none, fade, pop, slideUp, typewriter, wordPop };
enum class CaptionTranslationMode { replace, bilingual };
// Ready-made caption looks; each holds a complete CaptionStyle (captionPresetStyle).
enum class CaptionPreset {
  clean,
  kervosh,
  greenPop,
  boxed,
  neon,
  impact,
  pastel,
  yellowBox,
  minimal,
  purple
};

// The tables of stored value names, in value order (see EnumNames in
// core/json_read.h).
std::span<const std::pair<CaptionHighlight, std::string_view>> captionHighlightNames();
std::span<const std::pair<TextAnimation, std::string_view>> textAnimationNames();
std::span<const std::pair<CaptionTranslationMode, std::string_view>> captionTranslationModeNames();
std::span<const std::pair<CaptionPreset, std::string_view>> captionPresetNames();

std::string_view nameOf(CaptionHighlight value);
std::string_view nameOf(TextAnimation value);
std::string_view nameOf(CaptionTranslationMode value);
std::string_view nameOf(CaptionPreset value);

// The text form "Type.value", also the key of the localized label.
std::string textOf(CaptionHighlight value);
std::string textOf(TextAnimation value);
std::string textOf(CaptionTranslationMode value);
std::string textOf(CaptionPreset value);

// Display texts used when the localized label table has no entry.
std::string_view defaultLabelOf(CaptionHighlight value);
std::string_view defaultLabelOf(TextAnimation value);
std::string_view defaultLabelOf(CaptionPreset value);

}  // namespace tandrel
