/*
 * Draws the captions and text overlays showing at timeMs onto a cairo context, with line heights,
 * borders and layering that follow libass. paint selects the cues and overlays; paintCue and
 * paintTextOverlay turn each into fill spans and outline ("behind") spans plus an animation state.
 * paintTextBlock lays the spans out as a Paragraph centred on its anchor and paints shadow, box,
 * outline and glyphs in that order. The animation's scale is applied as a cairo transform, so
 * border sizes are divided by it beforehand to keep their size on screen.
 */
#include "preview/caption_painter.h"

#include <hb-ot.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "captions/ass_text.h"
#include "captions/caption_look.h"
#include "captions/caption_text_style.h"
#include "captions/caption_track.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_composition.h"
#include "timeline/text_animation_state.h"
#include "transcribe/transcript_words.h"

namespace tandrel {
namespace {

// The last word of a cue stays active to the end of the cue.
constexpr int64_t kOpenEndMs = int64_t(1) << 30;
constexpr int64_t kPopWordMs = 150;
constexpr double kPopWordFrom = 1.25;

using Lettering = std::pair<CaptionTextStyle, std::optional<CaptionTextStyle>>;

// The style's lettering with its glyphs at fontScale and its outline, shadow
// and box padding at borderScale: libass keeps those in output pixels when
// \fscx / \fscy scale the text.
Lettering letteringAt(const CaptionStyle& style, double fontScale, double borderScale,
                      std::optional<int64_t> colour = std::nullopt) {
  Lettering styles = toTextStyle(style, fontScale, colour);
  const Lettering border = toTextStyle(style, borderScale);
  styles.first.shadow = border.first.shadow;
  styles.first.backgroundPadding = border.first.backgroundPadding;
  // The second style keeps its glyph size from fontScale, so the outline still fits the filled
  // glyphs. The stroke is copied whole from a call made without the colour override.
  if (styles.second && border.second) styles.second->stroke = border.second->stroke;
  return styles;
}

// The colour with its alpha times `opacity`.
int64_t faded(int64_t argb, double opacity) {
  const double alpha = double((static_cast<uint32_t>(argb) >> 24) & 0xFF);
  // 0xFFFFFFFF at opacity 0.5 becomes 0x80FFFFFF, as 127.5 rounds to 128.
  const auto a = int64_t(std::lround(alpha * std::clamp(opacity, 0.0, 1.0)));
  return (argb & 0xFFFFFF) | (a << 24);
}

void setSource(cairo_t* cr, int64_t argb) {
  const auto v = static_cast<uint32_t>(argb);
  cairo_set_source_rgba(cr, ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0,
                        (v & 0xFF) / 255.0, ((v >> 24) & 0xFF) / 255.0);
}

int alphaOf(int64_t argb) { return int((static_cast<uint32_t>(argb) >> 24) & 0xFF); }

// The spans cut where the script writer switches to a fallback family, those
// pieces taking that family.
std::vector<TextSpan> withFallbackFamilies(const std::vector<TextSpan>& spans) {
  std::vector<TextSpan> out;
  out.reserve(spans.size());
  for (const TextSpan& span : spans) {
    const std::vector<FallbackFontRun> runs = fallbackFontRuns(span.text);
    // A single run that names a fallback family still goes through the loop below, or it would
    // keep the span's own family.
    if (runs.size() <= 1 && (runs.empty() || runs.front().family.empty())) {
      out.push_back(span);
      continue;
    }
    for (const FallbackFontRun& run : runs) {
      // begin and end are offsets within this span. The pieces stay in text order, which the start
      // offsets computed from them rely on.
      TextSpan piece{span.text.substr(run.begin, run.end - run.begin), span.style};
      if (!run.family.empty()) piece.style.family = std::string(run.family);
      out.push_back(std::move(piece));
    }
  }
  return out;
}

// A face's ascent and descent as libass stacks lines: its OS/2 win
// metrics (hhea without them), in ems. Kept on the face itself.
struct LineMetrics {
  double ascent = 0.8;
  double descent = 0.2;
};

LineMetrics lineMetricsOf(PangoFont* font) {
  // HarfBuzz tells user data apart by the key's address, so it has to be one static object.
  static hb_user_data_key_t key;
  // The HarfBuzz font and its face are borrowed from the Pango font and are not released here;
  // only the font created below is.
  hb_font_t* hbFont = font ? pango_font_get_hb_font(font) : nullptr;
  if (!hbFont) return {};
  hb_face_t* face = hb_font_get_face(hbFont);
  if (auto* kept = static_cast<LineMetrics*>(hb_face_get_user_data(face, &key))) return *kept;
  auto* metrics = new LineMetrics;
  hb_font_t* units = hb_font_create(face);  // scaled to font units
  const double upem = std::max(1u, hb_face_get_upem(face));
  hb_position_t ascent = 0;
  hb_position_t descent = 0;
  // Two zero metrics count as missing. With 1000 units per em, an ascent of 1050 and a descent of
  // 350 give 1.05 and 0.35, so a line at font size 40 is 56 px high.
  if (hb_ot_metrics_get_position(units, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &ascent) &&
      hb_ot_metrics_get_position(units, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &descent) &&
      ascent + descent != 0) {
    metrics->ascent = ascent / upem;
    metrics->descent = descent / upem;
  } else {
    hb_font_extents_t extents{};
    hb_font_get_h_extents(units, &extents);
    if (extents.ascender - extents.descender != 0) {
      metrics->ascent = extents.ascender / upem;
      // HarfBuzz reports the descender as negative below the baseline, while descent is kept
      // positive here.
      metrics->descent = -extents.descender / upem;
    }
  }
  hb_font_destroy(units);
  // On success the face owns the metrics and frees them through the callback. With replace set to
  // false the call also fails when the key is already set; ownership then stays here, so the value
  // is copied before the delete.
  if (!hb_face_set_user_data(
          face, &key, metrics, [](void* p) { delete static_cast<LineMetrics*>(p); }, false)) {
    const LineMetrics copy = *metrics;
    delete metrics;
    return copy;
  }
  return *metrics;
}

// A paragraph laid out by Pango across (runs, line breaks, centring) and
// stacked as libass stacks it: each line as high as its glyphs' largest
// ascent plus largest descent, the block centred on the origin.
// The style of the span holding a byte offset.
const CaptionTextStyle& spanStyleAt(const std::vector<TextSpan>& spans,
                                    const std::vector<std::size_t>& starts, int offset) {
  // Finds the last span starting at or before the offset: with starts 0, 6 and 11, offset 5 gives
  // span 0 and offset 6 gives span 1. The list must hold at least one span.
  const auto found =
      std::upper_bound(starts.begin(), starts.end(), std::size_t(std::max(offset, 0)));
  const auto index = std::size_t(std::max<std::ptrdiff_t>(found - starts.begin() - 1, 0));
  return spans[index].style;
}

// Starts are counted in bytes because Pango's item offsets are bytes too. They come out in
// ascending order, as the binary search in spanStyleAt needs.
std::vector<std::size_t> spanStarts(const std::vector<TextSpan>& spans) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (const TextSpan& span : spans) {
    starts.push_back(at);
    at += span.text.size();
  }
  return starts;
}

// Only the joined text counts; the two lists may be cut into spans at different places, since
// styles are looked up by byte offset.
bool sameText(const std::vector<TextSpan>& a, const std::vector<TextSpan>& b) {
  std::string left;
  std::string right;
  for (const TextSpan& span : a) left += span.text;
  for (const TextSpan& span : b) right += span.text;
  return left == right;
}

// One laid-out block in coordinates whose origin is the block's centre. The runs hold raw pointers
// into layout, spans and behindSpans, so those members must stay unchanged once place has run.
struct Paragraph {
  struct Run {
    // Owned by the layout.
    PangoLayoutRun* run;
    const CaptionTextStyle* style;
    // The behind spans' style over the same text (its outline stroke).
    const CaptionTextStyle* behind;
    // The run's left end and its baseline, both relative to the block's centre.
    double x;
    double baseline;
  };
  struct Line {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
  };

  PangoLayoutPtr layout;
  std::vector<TextSpan> spans;
  // Has to be declared after spans: members are initialised in declaration order and this one is
  // computed from them.
  std::vector<std::size_t> starts;
  std::vector<TextSpan> behindSpans;
  std::vector<std::size_t> behindStarts;
  std::vector<Run> runs;
  std::vector<Line> lines;
  double width = 0;
  double height = 0;

  // `behind` spans the same text as `given` in other styles (or nothing):
  // one layout serves both.
  Paragraph(const std::vector<TextSpan>& given, const std::vector<TextSpan>& behind)
      : spans(withFallbackFamilies(given)),
        starts(spanStarts(spans)),
        behindSpans(withFallbackFamilies(behind)),
        behindStarts(spanStarts(behindSpans)) {
    layout = layoutTextParagraph(nullptr, spans);
    place();
  }

  const CaptionTextStyle& styleAt(int offset) const { return spanStyleAt(spans, starts, offset); }

 private:
  // Takes the horizontal positions from Pango but works out the vertical ones itself. The first
  // pass gathers runs and the largest ascent and descent per line; the last pass stacks the lines
  // and sets the baselines.
  void place() {
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Shifts Pango's x positions so that the logical box is centred on 0: a box from 0 to 200 px
    // gives -100.
    const double left = -(double(logical.x) + double(logical.width) / 2) / PANGO_SCALE;
    width = double(logical.width) / PANGO_SCALE;
    struct Extent {
      double ascent = 0;
      double descent = 0;
      // Index into runs of the line's first run; the line ends where the next one's runs begin.
      std::size_t firstRun = 0;
    };
    std::vector<Extent> extents;
    PangoLayoutIter* it = pango_layout_get_iter(layout.get());
    PangoLayoutLine* current = nullptr;
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      // The iterator walks runs, so a new line shows only as a changed line pointer.
      if (line != current) {
        current = line;
        PangoRectangle box;
        pango_layout_iter_get_line_extents(it, nullptr, &box);
        lines.push_back(
            {left + double(box.x) / PANGO_SCALE, 0, double(box.width) / PANGO_SCALE, 0});
        extents.push_back({0, 0, runs.size()});
      }
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
      // Pango ends each line with a null run. Continue in a do-while jumps to the condition, so
      // the iterator still advances, and an empty line keeps the entry made above.
      if (!run) continue;
      PangoRectangle box;
      pango_layout_iter_get_run_extents(it, nullptr, &box);
      const CaptionTextStyle& style = styleAt(run->item->offset);
      const LineMetrics m = lineMetricsOf(run->item->analysis.font);
      extents.back().ascent = std::max(extents.back().ascent, m.ascent * style.fontSize);
      extents.back().descent = std::max(extents.back().descent, m.descent * style.fontSize);
      const CaptionTextStyle* behind =
          behindSpans.empty() ? nullptr
                              : &spanStyleAt(behindSpans, behindStarts, run->item->offset);
      // The baseline stays 0 for now, because the line's ascent is known only after its last run.
      runs.push_back({run, &style, behind, left + double(box.x) / PANGO_SCALE, 0});
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    // A line without glyphs (an empty line) is as high as the one before.
    for (std::size_t i = 0; i < extents.size(); ++i) {
      if (extents[i].ascent + extents[i].descent > 0) continue;
      // The first line has none before it and borrows from the second. If that is empty too, the
      // fallback below uses the first span's font size, and the second line then copies the first.
      const std::size_t from = i > 0 ? i - 1 : i + 1;
      if (from < extents.size()) {
        extents[i].ascent = extents[from].ascent;
        extents[i].descent = extents[from].descent;
      }
      if (extents[i].ascent + extents[i].descent <= 0 && !spans.empty()) {
        extents[i].ascent = 0.8 * spans.front().style.fontSize;
        extents[i].descent = 0.2 * spans.front().style.fontSize;
      }
    }
    height = 0;
    for (const Extent& e : extents) height += e.ascent + e.descent;
    // Two lines of 56 px start at -56 and 0; with an ascent of 42 the first baseline lies at -14.
    double top = -height / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      lines[i].top = top;
      lines[i].height = extents[i].ascent + extents[i].descent;
      const std::size_t end = i + 1 < extents.size() ? extents[i + 1].firstRun : runs.size();
      for (std::size_t r = extents[i].firstRun; r < end; ++r) {
        runs[r].baseline = top + extents[i].ascent;
      }
      top += lines[i].height;
    }
  }
};

// Appends the run's outlines to the current path without painting; the caller strokes it, which
// also clears the path for the next run.
void glyphPath(cairo_t* cr, const Paragraph::Run& run, CanvasPoint shift) {
  cairo_move_to(cr, shift.x + run.x, shift.y + run.baseline);
  pango_cairo_glyph_string_path(cr, run.run->item->analysis.font, run.run->glyphs);
}

// The outline strokes: of the behind spans over the paragraph's glyphs, or
// of a paragraph of their own.
void strokeRuns(cairo_t* cr, const Paragraph& paragraph, CanvasPoint shift, bool silhouette) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const Paragraph::Run& run : paragraph.runs) {
    const CaptionTextStyle& style = run.behind ? *run.behind : *run.style;
    if (!style.stroke || style.stroke->width <= 0 || alphaOf(style.stroke->color) == 0) continue;
    glyphPath(cr, run, shift);
    if (silhouette) {
      // Mask groups keep alpha only, so any opaque colour does.
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
    } else {
      setSource(cr, style.stroke->color);
    }
    // The stroke is centred on the glyph's edge, so half of its width lies outside; the fill
    // painted later covers the inner half.
    cairo_set_line_width(cr, style.stroke->width);
    cairo_stroke(cr);
  }
}

// The stroke colour when every stroked run has the same one.
std::optional<int64_t> oneStrokeColour(const Paragraph& paragraph) {
  // The result is empty both when no run has a visible stroke and when colours differ. Alpha is
  // part of the comparison, so words faded to different degrees count as different colours.
  std::optional<int64_t> colour;
  for (const Paragraph::Run& run : paragraph.runs) {
    const CaptionTextStyle& style = run.behind ? *run.behind : *run.style;
    if (!style.stroke || style.stroke->width <= 0 || alphaOf(style.stroke->color) == 0) continue;
    if (colour && *colour != style.stroke->color) return std::nullopt;
    colour = style.stroke->color;
  }
  return colour;
}

void fillRuns(cairo_t* cr, const Paragraph& fill, CanvasPoint shift, bool silhouette) {
  for (const Paragraph::Run& run : fill.runs) {
    // A fully transparent run is left out of the silhouette too, so a hidden word's glyphs cast no
    // shadow.
    if (alphaOf(run.style->color) == 0) continue;
    if (silhouette) {
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
    } else {
      setSource(cr, run.style->color);
    }
    cairo_move_to(cr, shift.x + run.x, shift.y + run.baseline);
    pango_cairo_show_glyph_string(cr, run.run->item->analysis.font, run.run->glyphs);
  }
}

// libass's opaque box: per line, the advance width × ascent + descent,
// padded on every side; one path so overlapping lines are covered once.
void fillBoxes(cairo_t* cr, const Paragraph& fill) {
  // The first span with a background sets the colour and padding for the whole block.
  const auto boxed = std::find_if(fill.spans.begin(), fill.spans.end(),
                                  [](const TextSpan& s) { return s.style.background.has_value(); });
  if (boxed == fill.spans.end()) return;
  const double pad = boxed->style.backgroundPadding;
  for (const Paragraph::Line& line : fill.lines) {
    if (line.width <= 0) continue;
    cairo_rectangle(cr, line.left - pad, line.top - pad, line.width + 2 * pad,
                    line.height + 2 * pad);
  }
  // All rectangles run the same way round, so the winding rule fills overlaps; even-odd would
  // leave holes where padded boxes meet.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  setSource(cr, *boxed->style.background);
  cairo_fill(cr);
}

// How far the drawing reaches outside the glyphs' ink.
double inkMargin(const std::vector<TextSpan>& behind, const std::vector<TextSpan>& fill) {
  // Measured in the block's own units, before the animation scale. A stroke of 8 gives 6, and a
  // shadow offset of 5 makes it 11.
  double margin = 2;
  for (const TextSpan& span : behind) {
    if (span.style.stroke) margin = std::max(margin, span.style.stroke->width / 2 + 2);
  }
  double extra = 0;
  for (const TextSpan& span : fill) {
    if (span.style.shadow) {
      // The shadow is cast by glyphs and outline but not by the box, so the larger of offset and
      // padding is enough, not their sum.
      extra = std::max({extra, std::abs(span.style.shadow->dx), std::abs(span.style.shadow->dy)});
    }
    if (span.style.background) {
      extra = std::max(extra, span.style.backgroundPadding);
    }
  }
  return margin + extra;
}

// The first shadow found serves the whole block. The pointer leads into fill and is valid only as
// long as that list is.
const CaptionTextStyle::Shadow* shadowOf(const std::vector<TextSpan>& fill) {
  for (const TextSpan& span : fill) {
    if (span.style.shadow) return &*span.style.shadow;
  }
  return nullptr;
}

std::string shownText(const std::string& text, const CaptionStyle& style) {
  return style.upperCase ? upperCased(text) : text;
}

}  // namespace

void paintTextBlock(cairo_t* cr, CanvasPoint anchor, const std::vector<TextSpan>& behind,
                    const std::vector<TextSpan>& fill, double rotation, double opacity,
                    double scale) {
  // Written as negated comparisons so that NaN is turned away as well.
  if (fill.empty() || !(opacity > 0) || !(scale > 0)) return;
  // Behind spans over the same text reuse the fill's layout.
  const bool shared = !behind.empty() && sameText(behind, fill);
  // When the texts differ, the runs get no behind style and the outline is laid out as a paragraph
  // of its own below.
  const Paragraph paragraph(fill, shared ? behind : std::vector<TextSpan>{});
  // Ink may reach past the lines (accents, swashes): a line's height more.
  const double margin = inkMargin(behind, fill) +
                        paragraph.height / double(std::max<std::size_t>(1, paragraph.lines.size()));

  cairo_save(cr);
  // Curves flattened to a third of a pixel: the outline's stroke costs far
  // less than at cairo's tenth, and edges move by less than antialiasing
  // shows.
  cairo_set_tolerance(cr, 0.3);
  // The order matters: with the anchor as origin, the block turns and grows about its own centre.
  // The scale also reaches stroke widths and shadow offsets, which is why callers divide them by
  // it.
  cairo_translate(cr, anchor.x, anchor.y);
  if (rotation != 0) cairo_rotate(cr, rotation * std::numbers::pi / 180);
  if (scale != 1) cairo_scale(cr, scale, scale);
  // Groups below are as large as the block, not the canvas.
  cairo_rectangle(cr, -paragraph.width / 2 - margin, -paragraph.height / 2 - margin,
                  paragraph.width + 2 * margin, paragraph.height + 2 * margin);
  cairo_clip(cr);
  const double shown = std::clamp(opacity, 0.0, 1.0);
  // Kept at function scope because outline may point to it until the last stroke.
  std::optional<Paragraph> own;
  if (!behind.empty() && !shared) own.emplace(behind, std::vector<TextSpan>{});
  const Paragraph* outline = shared ? &paragraph : own ? &*own : nullptr;
  const CaptionTextStyle::Shadow* shadow = shadowOf(fill);
  const std::optional<int64_t> outlineColour = outline ? oneStrokeColour(*outline) : std::nullopt;
  // libass cuts the glyphs out of the outline, so outline and fill fade as
  // one layer; the shadow is a layer of its own under them.
  const bool fading = shown < 1;
  // Taken only when all visible strokes share a colour; otherwise each run has to be stroked in
  // its own colour below.
  if (outline && outlineColour) {
    // One outline colour: the outlined shape is stroked once and serves as
    // the shadow's mask and the outline's (the fill covers its inside).
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    strokeRuns(cr, *outline, {}, true);
    fillRuns(cr, paragraph, {}, true);
    cairo_pattern_t* shape = cairo_pop_group(cr);
    if (shadow) {
      cairo_save(cr);
      // cairo_mask reads the pattern through the current transform, so moving the origin shifts
      // the same mask without drawing the shape again.
      cairo_translate(cr, shadow->dx, shadow->dy);
      // The shadow is painted before the fading group opens, so the opacity goes into its colour
      // instead.
      setSource(cr, faded(shadow->color, shown));
      cairo_mask(cr, shape);
      cairo_restore(cr);
    }
    // Fading box, outline and glyphs one by one would let the outline show through the glyphs, so
    // they are gathered at full strength and faded once at the end.
    if (fading) cairo_push_group(cr);
    fillBoxes(cr, paragraph);
    setSource(cr, *outlineColour);
    cairo_mask(cr, shape);
    cairo_pattern_destroy(shape);
  } else {
    if (shadow) {
      // libass shadows the outlined shape, moved along the text, in one
      // colour.
      const CanvasPoint moved{shadow->dx, shadow->dy};
      // The outline and glyphs are merged into one mask first, so places where they overlap do not
      // darken a translucent shadow.
      cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
      if (outline) strokeRuns(cr, *outline, moved, true);
      fillRuns(cr, paragraph, moved, true);
      cairo_pattern_t* shape = cairo_pop_group(cr);
      setSource(cr, faded(shadow->color, shown));
      cairo_mask(cr, shape);
      cairo_pattern_destroy(shape);
    }
    if (fading) cairo_push_group(cr);
    fillBoxes(cr, paragraph);
    if (outline) strokeRuns(cr, *outline, {}, false);
  }
  // Shared by both branches and still inside the group when fading, so the glyphs lie over the
  // outline's inner half.
  fillRuns(cr, paragraph, {}, false);

  if (fading) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, shown);
  }
  cairo_restore(cr);
}

void CaptionPainter::paint(cairo_t* cr, CanvasSize size) const {
  if (!composition || !(outputWidth > 0) || !(size.width > 0)) return;
  // Styles are sized for outputWidth: a 540 px canvas for a 1080 px output gives 0.5.
  const double scale = size.width / outputWidth;
  const CaptionTrack& track = composition->captions;
  if (track.enabled) {
    const auto drawList = [&](std::span<const CaptionCue> list, const CaptionTrack& lane,
                              bool ownLooks) {
      for (const std::size_t i : activeCueIndices(list, timeMs)) {
        const CaptionCue& cue = list[i];
        // The next cue in the list, whether or not it is active, since it is passed on to settle
        // how long this one stays shown.
        const CaptionCue* next = i + 1 < list.size() ? &list[i + 1] : nullptr;
        const int64_t displayEnd = cueDisplayEnd(cue, next);
        // A cue with an animation, position or style of its own is drawn on a track copy carrying
        // them. The second list is called with ownLooks false, so such settings are ignored there.
        if (ownLooks && (cue.animation || cue.x || cue.y || cue.style)) {
          paintCue(cr, size, withLook(lane, cue.animation, cue.x, cue.y, cue.style), cue,
                   displayEnd, scale);
        } else {
          paintCue(cr, size, lane, cue, displayEnd, scale);
        }
      }
    };
    drawList(cues, track, true);
    if (const std::optional<CaptionTrack> second = secondaryTrack(track)) {
      drawList(secondCues, *second, false);
    }
  }
  // Overlays come after the captions and so lie on top of them; they are drawn even when the
  // caption track is off.
  for (const TextOverlay& overlay : composition->texts) {
    // The end is exclusive: an overlay ending at 2000 ms no longer shows at 2000.
    if (overlay.disabled || timeMs < overlay.start || timeMs >= overlay.end) continue;
    paintTextOverlay(cr, size, overlay, scale);
  }
}

void CaptionPainter::paintCue(cairo_t* cr, CanvasSize size, const CaptionTrack& track,
                              const CaptionCue& cue, int64_t displayEnd, double scale) const {
  if (cue.words.empty()) return;
  std::set<std::string, std::less<>> keywords;
  for (const std::string& k : track.keywords) keywords.insert(keywordKey(k));
  // Caption lines do not reveal word by word.
  TextAnimation animation = track.lineAnimation;
  // These two animations are replaced by none, so the cue appears as a whole.
  if (animation == TextAnimation::typewriter || animation == TextAnimation::wordPop) {
    animation = TextAnimation::none;
  }
  const TextAnimationState state =
      textAnimationState(animation, TextLoop::none, cueStart(cue), displayEnd, timeMs);
  // Guards the division below.
  if (!(state.scale > 0)) return;
  const CaptionStyle& style = track.style;
  const CaptionHighlight mode = track.highlight;
  // At an animation scale of 0.5 borders are built twice as large, and the block's transform
  // brings them back to their normal size.
  const double borderScale = scale / state.scale;

  std::vector<TextSpan> fill;
  std::vector<TextSpan> behind;
  std::string key;
  // Adds the same text to both lists. When every word has an outline style the joined texts match,
  // and paintTextBlock needs only one layout.
  const auto add = [&](std::string text, const Lettering& styles) {
    if (styles.second) behind.push_back({text, *styles.second});
    fill.push_back({std::move(text), styles.first});
  };
  for (std::size_t w = 0; w < cue.words.size(); ++w) {
    const TimedWord& word = cue.words[w];
    const bool last = w + 1 == cue.words.size();
    // A word stays active until the next one starts, so a pause between words keeps the earlier
    // one active.
    const int64_t spanEnd = last ? kOpenEndMs : cue.words[w + 1].start;
    const bool active = word.start <= timeMs && timeMs < spanEnd;
    // Karaoke keeps words highlighted once they have started; the other two modes highlight only
    // the current word.
    bool highlighted =
        (mode == CaptionHighlight::karaoke && timeMs >= word.start) ||
        ((mode == CaptionHighlight::activeWord || mode == CaptionHighlight::popWord) && active);
    // Keywords take the highlight colour in every mode, even while they are not active.
    if (!highlighted && !keywords.empty()) {
      keywordWordKey(word.text, key);
      highlighted = keywords.contains(key);
    }
    double factor = 1;
    if (mode == CaptionHighlight::popWord && active) {
      // Halfway through, at 75 ms, p is 0.5 and the factor 1.125; from 150 ms on it is 1.
      const double p = std::clamp(double(timeMs - word.start) / kPopWordMs, 0.0, 1.0);
      factor = kPopWordFrom - (kPopWordFrom - 1) * p;
    }
    const int64_t colour = highlighted ? style.highlightColor : style.color;
    std::string text = shownText(word.text, style);
    // The exact comparison holds: words that are not popping keep the literal 1, and a finished
    // pop computes 1.25 - 0.25, which is exact in binary.
    if (factor == 1) {
      if (!last) text += ' ';
      add(std::move(text), letteringAt(style, scale, borderScale, colour));
    } else {
      // The script resets the scale after the word: the blank is unscaled.
      add(std::move(text), letteringAt(style, factor * scale, borderScale, colour));
      if (!last) add(" ", letteringAt(style, scale, borderScale, colour));
    }
  }
  // offsetY is a fraction of the canvas height, like track.y, so it is added before multiplying.
  const CanvasPoint anchor{size.width * track.x, size.height * (track.y + state.offsetY)};
  paintTextBlock(cr, anchor, behind, fill, 0, state.opacity, state.scale);
}

void CaptionPainter::paintTextOverlay(cairo_t* cr, CanvasSize size, const TextOverlay& overlay,
                                      double scale) const {
  const CaptionStyle& style = overlay.style;
  const std::string text = shownText(overlay.text, style);
  const TransformSample t = overlay.transformAt(timeMs);
  std::vector<TextSpan> fill;
  std::vector<TextSpan> behind;
  if (!overlay.keyframes.empty()) {
    // Keyframed text takes only its animation's fades.
    const TextAnimationState state =
        textAnimationState(overlay.animation, TextLoop::none, overlay.start, overlay.end, timeMs);
    // This scale becomes the block's transform and the divisor for the borders, so zero or less
    // draws nothing.
    if (!(t.scale > 0)) return;
    const Lettering styles = letteringAt(style, scale, scale / t.scale);
    fill.push_back({text, styles.first});
    if (styles.second) behind.push_back({text, *styles.second});
    paintTextBlock(cr, {size.width * t.x, size.height * t.y}, behind, fill, t.rotation,
                   t.opacity * state.opacity, t.scale);
    return;
  }
  // The word count goes to the animation, and the words are used again below if it returns
  // per-word opacities.
  const std::vector<std::string> words = splitWords(text);
  const TextAnimationState state = textAnimationState(
      overlay.animation, overlay.loop, overlay.start, overlay.end, timeMs, words.size());
  if (!(state.scale > 0)) return;
  const double borderScale = scale / state.scale;
  // Without per-word values the text goes in as one span and keeps its own spacing; the word
  // branch joins the words with single blanks.
  if (!state.wordOpacities) {
    const Lettering styles = letteringAt(style, scale, borderScale);
    fill.push_back({text, styles.first});
    if (styles.second) behind.push_back({text, *styles.second});
  } else {
    for (std::size_t j = 0; j < words.size(); ++j) {
      // Words past the end of the list count as fully shown. A word at opacity 0 is still laid
      // out, so it holds its place in the line.
      const double opacity = j < state.wordOpacities->size() ? (*state.wordOpacities)[j] : 1.0;
      const double wordScale =
          state.wordScales && j < state.wordScales->size() ? (*state.wordScales)[j] : 1.0;
      std::string word = words[j];
      if (j + 1 < words.size()) word += ' ';
      // The word's scale goes into its font size rather than the block's transform, so borders
      // keep borderScale.
      Lettering styles =
          letteringAt(style, scale * wordScale, borderScale, faded(style.color, opacity));
      if (styles.second && styles.second->stroke) {
        // The faded colour passed above does not reach the stroke, so it is faded here; otherwise
        // a hidden word would leave its outline visible.
        styles.second->stroke->color = faded(styles.second->stroke->color, opacity);
        behind.push_back({word, *styles.second});
      }
      fill.push_back({std::move(word), styles.first});
    }
  }
  // The animation's offset and rotation are added to the overlay's own position and angle.
  paintTextBlock(cr, {size.width * t.x, size.height * (t.y + state.offsetY)}, behind, fill,
                 t.rotation + state.rotation, state.opacity, state.scale);
}

}  // namespace tandrel
