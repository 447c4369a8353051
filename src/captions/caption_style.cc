/*
 * Supplies the ready-made caption looks and converts a style to and from JSON. The looks sit in
 * one table built on first use and indexed by the preset's enumeration value; callers get a copy
 * they can alter freely. Reading fills each key that is missing from a default-constructed style,
 * so the defaults in the struct also decide what an incomplete stored style looks like.
 */
#include "captions/caption_style.h"

#include <array>
#include <cstddef>

#include "core/json_read.h"

namespace tandrel {

namespace {

// The braces fill CaptionStyle by position, so the order here must follow the order of its fields;
// italic is fixed to false. In the presets with a box, the outline width of 12 ends up as the
// box's padding in toTextStyle and no stroke is drawn.
CaptionStyle presetStyle(const char* font, double size, bool bold, int64_t color, int64_t hl,
                         int64_t outline, double outlineW, int64_t shadow, double shadowD,
                         std::optional<int64_t> box, bool upper) {
  return {font, size, bold, false, color, hl, outline, outlineW, shadow, shadowD, box, upper};
}

// In CaptionPreset order; clean is exactly the default style.
const std::array<CaptionStyle, 10>& presetStyles() {
  // A new preset needs its entry at the same position as its enumerator, and the array size raised
  // to match.
  static const std::array<CaptionStyle, 10> styles = {
      CaptionStyle{},
      presetStyle("Arial Black", 80, true, 0xFFFFFFFF, 0xFFFFD60A, 0xFF000000, 8, 0x80000000, 2,
                  std::nullopt, true),
      presetStyle("Arial", 80, true, 0xFFFFFFFF, 0xFF34C759, 0xFF000000, 7, 0x80000000, 2,
                  std::nullopt, false),
      presetStyle("Arial", 64, true, 0xFFFFFFFF, 0xFFFF4D6D, 0xFF000000, 12, 0x80000000, 0,
                  0xCC000000, false),
      presetStyle("Arial", 76, true, 0xFFE8FFFF, 0xFF00F0FF, 0xFF0050FF, 5, 0xCC00C8FF, 3,
                  std::nullopt, false),
      presetStyle("Impact", 90, false, 0xFFFFFFFF, 0xFFFF3B30, 0xFF000000, 6, 0x80000000, 2,
                  std::nullopt, true),
      presetStyle("Arial", 70, true, 0xFF3A2E5C, 0xFFE0559A, 0xFFFFF4FB, 8, 0x80000000, 0,
                  std::nullopt, false),
      presetStyle("Arial", 66, true, 0xFF111111, 0xFFD7263D, 0xFF000000, 12, 0x80000000, 0,
                  0xFFFFD60A, false),
      presetStyle("Arial", 52, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 3, 0x80000000, 1,
                  std::nullopt, false),
      presetStyle("Arial Black", 78, true, 0xFFFFFFFF, 0xFFB66DFF, 0xFF000000, 8, 0x80000000, 2,
                  std::nullopt, true),
  };
  return styles;
}

}  // namespace

CaptionStyle translationCaptionStyle() {
  // Font, colours and weight stay those of the default style; size, outline and shadow are reduced
  // together, from 72, 6 and 2.
  CaptionStyle style;
  style.size = 46;
  style.outlineWidth = 4;
  style.shadowDistance = 1;
  return style;
}

CaptionStyle captionPresetStyle(CaptionPreset preset) {
  // The index is not range-checked, so the value must be one of the declared enumerators.
  return presetStyles()[std::size_t(preset)];
}

Json toJson(const CaptionStyle& style) {
  Json json = Json::object();
  json["font"] = style.font;
  json["size"] = style.size;
  json["bold"] = style.bold;
  json["italic"] = style.italic;
  json["color"] = style.color;
  json["hl"] = style.highlightColor;
  json["outline"] = style.outlineColor;
  json["outlineW"] = style.outlineWidth;
  json["shadow"] = style.shadowColor;
  json["shadowD"] = style.shadowDistance;
  // A missing "box" is how no box is stored, as it reads back as an empty optional.
  if (style.boxColor) json["box"] = *style.boxColor;
  json["upper"] = style.upperCase;
  return json;
}

CaptionStyle captionStyleFromJson(const Json& json) {
  requireObject(json, "style");
  const CaptionStyle d;
  CaptionStyle style;
  style.font = readOr<std::string>(json, "font", d.font);
  style.size = readOr<double>(json, "size", d.size);
  style.bold = readOr<bool>(json, "bold", d.bold);
  style.italic = readOr<bool>(json, "italic", d.italic);
  // Colours need 64 bits: opaque white, 0xFFFFFFFF, is 4294967295 and does not fit a signed 32-bit
  // integer.
  style.color = readOr<int64_t>(json, "color", d.color);
  style.highlightColor = readOr<int64_t>(json, "hl", d.highlightColor);
  style.outlineColor = readOr<int64_t>(json, "outline", d.outlineColor);
  style.outlineWidth = readOr<double>(json, "outlineW", d.outlineWidth);
  style.shadowColor = readOr<int64_t>(json, "shadow", d.shadowColor);
  style.shadowDistance = readOr<double>(json, "shadowD", d.shadowDistance);
  style.boxColor = readOptional<int64_t>(json, "box");
  style.upperCase = readOr<bool>(json, "upper", d.upperCase);
  return style;
}

}  // namespace tandrel
