/*
 * Turns styled runs of text into a Pango layout and measures single runs. The spans are joined
 * into one string, and each one's style becomes attributes over its byte range. Measuring goes
 * through the same layout code on one shared, unhinted context and remembers the result by style
 * and text. That context and the remembered sizes are process-wide and have no lock, so calls that
 * use them must stay on one thread.
 */
#include "captions/text_paragraph.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <fmt/format.h>

#include "captions/ass_text.h"
#include "captions/font_face.h"

#include <unordered_map>

namespace tandrel {
namespace {

constexpr std::size_t kMaxMeasured = 4096;

// Widens one 8-bit channel to Pango's 16 bits: multiplying by 0x101 repeats the byte, so 0xFF
// becomes 0xFFFF and 0x80 becomes 0x8080.
guint16 channel(int64_t argb, int shift) { return guint16(((argb >> shift) & 0xFF) * 0x101); }

std::unordered_map<std::string, TextExtent>& measuredSizes() {
  static std::unordered_map<std::string, TextExtent> measured;
  return measured;
}

PangoContext* sharedContext() {
  static PangoContext* context = [] {
    PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Unhinted metrics: sizes scale smoothly with the preview and do not
    // depend on the surface a layout is drawn on.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(made, options);
    cairo_font_options_destroy(options);
    return made;
  }();
  return context;
}

void addSpanAttributes(PangoAttrList* list, const TextSpan& span, guint start, guint end) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, span.style.family.c_str());
  // An absolute size is in device units rather than points, so the screen's resolution does not
  // change it.
  pango_font_description_set_absolute_size(font, span.style.fontSize * PANGO_SCALE);
  pango_font_description_set_weight(font, PangoWeight(span.style.weight));
  pango_font_description_set_style(font,
                                   span.style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  const int64_t color = span.style.color;
  PangoAttribute* attributes[] = {
      pango_attr_font_desc_new(font),
      pango_attr_line_height_new(span.style.lineHeight),
      pango_attr_foreground_new(channel(color, 16), channel(color, 8), channel(color, 0)),
      pango_attr_foreground_alpha_new(channel(color, 24)),
      // One shaping language whatever the interface's: a family's face is
      // then the one the render is told to use.
      pango_attr_language_new(pango_language_from_string(kCaptionFontLanguage)),
      // libass, which burns captions in, does not kern: nor does the
      // preview, so words keep their widths and places.
      pango_attr_font_features_new("kern 0"),
  };
  // The attribute made from the description holds its own copy.
  pango_font_description_free(font);
  for (PangoAttribute* attribute : attributes) {
    attribute->start_index = start;
    attribute->end_index = end;
    // The list takes ownership of the attribute, so it is not freed here.
    pango_attr_list_insert(list, attribute);
  }
}

}  // namespace

void PangoLayoutDeleter::operator()(PangoLayout* layout) const { g_object_unref(layout); }

PangoLayoutPtr layoutTextParagraph(PangoContext* context, const std::vector<TextSpan>& spans) {
  if (!context) context = sharedContext();
  PangoLayoutPtr layout(pango_layout_new(context));
  std::string text;
  PangoAttrList* list = pango_attr_list_new();
  for (const TextSpan& span : spans) {
    // Pango's attribute indices count UTF-8 bytes, not characters, and the string's size gives
    // just that: after a first span "é" the next one starts at 2.
    const auto start = guint(text.size());
    text += span.text;
    addSpanAttributes(list, span, start, guint(text.size()));
  }
  pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
  pango_layout_set_attributes(layout.get(), list);
  pango_attr_list_unref(list);
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  pango_layout_set_width(layout.get(), -1);
  pango_layout_set_auto_dir(layout.get(), FALSE);
  return layout;
}

TextExtent measureTextParagraph(const TextSpan& span) {
  auto& measured = measuredSizes();
  const CaptionTextStyle& s = span.style;
  // The key holds each style field the span's attributes use except the colour, which does not
  // alter the size, so a recoloured text finds its kept entry.
  std::string key = fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f", s.family, s.fontSize, s.weight,
                                s.italic, s.lineHeight);
  key += span.text;
  if (auto found = measured.find(key); found != measured.end()) return found->second;
  const PangoLayoutPtr layout = layoutTextParagraph(sharedContext(), {span});
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const TextExtent extent{double(logical.width) / PANGO_SCALE,
                          double(logical.height) / PANGO_SCALE};
  // A full store is emptied as a whole rather than entry by entry, which bounds its size without
  // tracking use.
  if (measured.size() >= kMaxMeasured) measured.clear();
  measured.emplace(std::move(key), extent);
  return extent;
}

void forgetTextMeasurements() { measuredSizes().clear(); }

}  // namespace tandrel
