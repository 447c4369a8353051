/*
 * Turns a caption style into one or two drawing layers at a given scale. A box rules out both
 * shadow and outline, so a boxed style yields the fill alone.
 */
#include "captions/caption_text_style.h"

#include "captions/caption_style.h"

namespace tandrel {

std::pair<CaptionTextStyle, std::optional<CaptionTextStyle>> toTextStyle(
    const CaptionStyle& style, double scale, std::optional<int64_t> colorOverride) {
  CaptionTextStyle fill;
  fill.family = style.font;
  fill.fontSize = style.size * scale;
  fill.weight = style.bold ? 800 : 400;
  fill.italic = style.italic;
  fill.color = colorOverride.value_or(style.color);
  fill.background = style.boxColor;
  // libass pads an opaque box by the outline width.
  if (style.boxColor) fill.backgroundPadding = style.outlineWidth * scale;
  const bool boxed = style.boxColor.has_value();
  if (style.shadowDistance > 0 && !boxed) {
    const double offset = style.shadowDistance * scale;
    fill.shadow = CaptionTextStyle::Shadow{style.shadowColor, offset, offset};
  }
  if (boxed || style.outlineWidth <= 0) return {fill, std::nullopt};

  CaptionTextStyle outline = fill;
  outline.color = style.color;
  // The fill already carries the shadow; keeping it here would draw it twice.
  outline.shadow.reset();
  // A stroke is centred on the glyph edge and the fill covers its inner half, hence the doubling:
  // width 6 at scale 0.5 gives a stroke of 6, of which 3 show.
  outline.stroke = CaptionTextStyle::Stroke{style.outlineColor, 2 * style.outlineWidth * scale};
  return {fill, outline};
}

}  // namespace tandrel
