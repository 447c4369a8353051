#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pango/pango.h>

#include "captions/caption_text_style.h"

namespace tandrel {

// One run of text of a caption or text paragraph in one style.
struct TextSpan {
  std::string text;
  CaptionTextStyle style;
};

struct PangoLayoutDeleter {
  void operator()(PangoLayout* layout) const;
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;

// The spans laid out as one paragraph: left to right, centred, no width
// limit, lines broken only at line breaks of the text. Every caption and
// text on the canvas is measured and drawn through this one layout, so
// frames fit the lettering. A null context takes the shared measuring
// context (unhinted metrics), which painters use too.
PangoLayoutPtr layoutTextParagraph(PangoContext* context, const std::vector<TextSpan>& spans);

struct TextExtent {
  double width = 0;
  double height = 0;
};

// The logical size in pixels of the paragraph of one span, laid out on a
// process-wide context without hinting (UI thread). Sizes are kept per text
// and style, so repeated hit tests measure nothing.
TextExtent measureTextParagraph(const TextSpan& span);

// Drops the kept sizes: fonts were registered, so a family may now draw
// with another face (UI thread).
void forgetTextMeasurements();

}  // namespace tandrel
