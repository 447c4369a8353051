#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/row_records.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_settings.h"

namespace tandrel {

// Where a template layer lands on the target reel: start keeps its times,
// end keeps its distance to the reel's end, whole stretches it over the reel.
enum class TemplateAnchor { start, end, whole };

// The prefix that marks a layer or track of a composition as coming from a
// template.
inline constexpr std::string_view kTemplatePrefix = "tpl-";

// A placeholder of a template: a text slot, or an image slot for an image
// whose whole path is one placeholder.
struct TemplateSlot {
  std::string name;
  bool image = false;
  bool operator==(const TemplateSlot&) const = default;
};

// A reusable dressing of a reel: its template layers and their tracks, the
// caption look, grade, LUT, background and audio mix, and a per-clip
// pattern of zooms, transitions, filters and effects. Saved templates are
// rows of the templates table; the built-in ones live only in the program.
struct OverlayTemplate {
  std::string id;
  std::string name;
  std::string desc;
  // Template texts, images and their tracks, captions without lines, mix,
  // LUT, background colour, colour adjustments and grade graph.
  ReelComposition look;
  // Used cyclically over the target's segments: only the zooms, the zoom
  // ramp, the transition, the filter and the effects carry meaning.
  std::vector<SegmentSettings> pattern;
  // A layer without an entry counts as start.
  std::map<std::string, TemplateAnchor> anchors;
  // The length of the reel the template was made from (ms).
  int64_t ref = 0;
  bool builtIn = false;

  // The stored text: "tpl", "desc" (when set), "look", "pattern" and
  // "anchors" (when not empty), "ref", in that order.
  std::string toJson() const;
  // Reads a row. Data without "tpl" is a legacy row: the whole text is the
  // look. Throws JsonReadError for data that is not a JSON object or whose
  // parts have the wrong types (a "ref" that is no finite number included).
  static OverlayTemplate fromRow(const TemplateRow& row);
  // The text slots of the look's texts in order, then the image slots; each
  // name once, the first occurrence winning.
  std::vector<TemplateSlot> slots() const;

  bool operator==(const OverlayTemplate&) const = default;
};

std::string_view templateAnchorName(TemplateAnchor anchor);
// "start", "end" or "whole"; anything else reads as start.
TemplateAnchor templateAnchorFromName(std::string_view name);

// A placeholder "{name}" with name made of ASCII letters, digits and "_".
struct PlaceholderMatch {
  std::size_t begin = 0;  // the "{"
  std::size_t end = 0;    // one past the "}"
  std::string name;
};
// Every placeholder of the text, left to right, not overlapping.
std::vector<PlaceholderMatch> templatePlaceholders(std::string_view text);
// The text with every placeholder replaced by its value (empty without one).
std::string fillTemplatePlaceholders(std::string_view text,
                                     const std::map<std::string, std::string>& values);
// The name when the whole text is one placeholder.
std::optional<std::string> wholePlaceholder(std::string_view text);
bool hasTemplatePrefix(std::string_view id);
// The id with the template prefix in front unless it has it already.
std::string withTemplatePrefix(const std::string& id);

// The length of a reel with a composition: the later of the main sequence's
// end and the overlays' end.
int64_t templateReelLength(const Reel& reel, const ReelComposition& composition);

// A new template from the open reel: its "tpl-" texts and texts with
// placeholders, all its images, their tracks, its caption look, grade, mix,
// LUT and background, one pattern entry per segment and the anchors the
// layers' times give.
OverlayTemplate createOverlayTemplate(const std::string& id, const std::string& name,
                                      const ReelComposition& composition, const Reel& reel);

// The span of a template layer on a reel of length `length`: none when it
// ends up 99 ms or shorter.
std::optional<std::pair<int64_t, int64_t>> anchoredSpan(const OverlayTemplate& overlayTemplate,
                                                        const std::string& layerId, int64_t start,
                                                        int64_t end, int64_t length);

// The reel's composition with the template applied: the earlier template
// layers removed, the look taken, the pattern laid over the segments and the
// template's layers placed by their anchors with their placeholders filled.
ReelComposition applyOverlayTemplate(const OverlayTemplate& overlayTemplate,
                                     const ReelComposition& composition, const Reel& reel,
                                     const std::map<std::string, std::string>& values);

}  // namespace tandrel
