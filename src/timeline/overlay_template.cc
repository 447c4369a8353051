/*
 * Turns the dressing of one reel into a reusable template and lays it over another.
 * createOverlayTemplate copies layers out of a composition, puts the template prefix on their ids
 * and track ids, and records an anchor per layer, measured against the source reel's length.
 * applyOverlayTemplate drops the layers carrying that prefix, takes over the look, then places the
 * template's layers with their placeholders filled. The prefix ties the two together: by it a
 * second application finds what the first one added. toJson and fromRow convert to and from the
 * stored form, and slots lists the names that need values.
 */
#include "timeline/overlay_template.h"

#include <algorithm>
#include <set>

#include "core/json_parse.h"
#include "core/json_read.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

bool isTemplatePlaceholderChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The placeholder starting at `at` ("{" then word characters then "}").
std::optional<PlaceholderMatch> templatePlaceholderAt(std::string_view text, std::size_t at) {
  // Reads text[at] unchecked, so `at` must lie inside the text; templatePlaceholders and
  // wholePlaceholder both make sure of that.
  if (text[at] != '{') return std::nullopt;
  std::size_t i = at + 1;
  while (i < text.size() && isTemplatePlaceholderChar(text[i])) ++i;
  // Refuses "{}", a brace that is not closed before the text ends, and a name broken by another
  // character, as in "{a b}".
  if (i == at + 1 || i >= text.size() || text[i] != '}') return std::nullopt;
  // For "Hi {name}" with `at` 3 the scan stops at the "}" at 8, giving begin 3, end 9 and the four
  // characters from 4, "name".
  return PlaceholderMatch{at, i + 1, std::string(text.substr(at + 1, i - at - 1))};
}

// Text made up of these four characters alone comes back empty, which makes applyOverlayTemplate
// leave the layer out.
std::string trimmedTemplateText(const std::string& text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The per-clip look a pattern entry carries.
void copyPatternFields(const SegmentSettings& from, SegmentSettings& to) {
  // The other fields of `to` stay as they were: defaults when a template is made, the segment's
  // own settings when one is applied.
  to.zoomStart = from.zoomStart;
  to.zoomEnd = from.zoomEnd;
  to.zoomRampMs = from.zoomRampMs;
  to.transition = from.transition;
  to.transitionMs = from.transitionMs;
  to.filter = from.filter;
  to.effects = from.effects;
}

// Making and applying a template both take the segments in this order, so pattern entry 0 comes
// from the first ordered segment and goes to the first one of the target.
std::vector<std::string> templateSegmentIds(const Reel& reel) {
  std::vector<std::string> ids;
  for (const ReelSegment& segment : orderedSegments(reel.segments.toVector())) {
    ids.push_back(segment.id);
  }
  return ids;
}

}  // namespace

// These names go into the stored JSON and must match the ones templateAnchorFromName compares
// with, or saved anchors would read back as start.
std::string_view templateAnchorName(TemplateAnchor anchor) {
  switch (anchor) {
    case TemplateAnchor::end:
      return "end";
    case TemplateAnchor::whole:
      return "whole";
    case TemplateAnchor::start:
      break;
  }
  return "start";
}

TemplateAnchor templateAnchorFromName(std::string_view name) {
  if (name == "end") return TemplateAnchor::end;
  if (name == "whole") return TemplateAnchor::whole;
  return TemplateAnchor::start;
}

std::vector<PlaceholderMatch> templatePlaceholders(std::string_view text) {
  std::vector<PlaceholderMatch> matches;
  std::size_t at = 0;
  while (at < text.size()) {
    if (auto match = templatePlaceholderAt(text, at)) {
      // A match jumps past its "}", a miss moves on by one character. So in "{{a}" the brace at 0
      // fails and the one at 1 still gives the placeholder a.
      at = match->end;
      matches.push_back(std::move(*match));
    } else {
      ++at;
    }
  }
  return matches;
}

std::string fillTemplatePlaceholders(std::string_view text,
                                     const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // Matches come from the original text, so a value that itself contains "{b}" is inserted as it
  // is and not filled again. For "Hi {a}!" with a = "Bo" the pieces are "Hi ", "Bo" and, after the
  // loop, the tail "!".
  for (const PlaceholderMatch& match : templatePlaceholders(text)) {
    out.append(text.substr(from, match.begin - from));
    if (const auto value = values.find(match.name); value != values.end()) out += value->second;
    from = match.end;
  }
  out.append(text.substr(from));
  return out;
}

std::optional<std::string> wholePlaceholder(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto match = templatePlaceholderAt(text, 0);
  // "{logo}" gives logo, while "{logo}.png" gives nothing and is treated as an ordinary path.
  if (!match || match->end != text.size()) return std::nullopt;
  return std::move(match->name);
}

bool hasTemplatePrefix(std::string_view id) { return id.starts_with(kTemplatePrefix); }

std::string withTemplatePrefix(const std::string& id) {
  return hasTemplatePrefix(id) ? id : std::string(kTemplatePrefix) + id;
}

int64_t templateReelLength(const Reel& reel, const ReelComposition& composition) {
  return TimelineLayout::compute(reel, composition).layerEndMs();
}

// ---- stored form

std::string OverlayTemplate::toJson() const {
  Json json = reservedObject(6);
  // fromRow tells this form from a legacy row by the presence of this key and does not compare its
  // value. The id and name are not written here; they come from the row's own columns.
  json["tpl"] = 1;
  if (!desc.empty()) json["desc"] = desc;
  // The qualification is needed because inside this member function the plain name toJson finds
  // the member, which hides the free functions.
  json["look"] = tandrel::toJson(look);
  if (!pattern.empty()) {
    Json entries = Json::array();
    for (const SegmentSettings& entry : pattern) entries.push_back(tandrel::toJson(entry));
    json["pattern"] = std::move(entries);
  }
  if (!anchors.empty()) {
    Json names = Json::object();
    for (const auto& [id, anchor] : anchors) names[id] = templateAnchorName(anchor);
    json["anchors"] = std::move(names);
  }
  json["ref"] = ref;
  return json.dump();
}

OverlayTemplate OverlayTemplate::fromRow(const TemplateRow& row) {
  const Json json = parseJsonDocument(row.data);
  requireObject(json, "template");
  OverlayTemplate result;
  result.id = row.id;
  result.name = row.name;
  // A legacy row keeps an empty pattern, no anchors and ref 0. Its layers therefore count as
  // start, the anchor whose span does not use ref.
  if (findValue(json, "tpl") == nullptr) {
    result.look = reelCompositionFromJson(json);
    return result;
  }
  result.desc = readOr<std::string>(json, "desc", "");
  if (const Json* look = findValue(json, "look")) {
    result.look = reelCompositionFromJson(requireObject(*look, "look"));
  }
  for (const Json& entry : arrayOrEmpty(json, "pattern")) {
    result.pattern.push_back(segmentSettingsFromJson(requireObject(entry, "pattern")));
  }
  for (const auto& [id, anchor] : objectOrEmpty(json, "anchors").items()) {
    result.anchors[id] = templateAnchorFromName(valueAs<std::string>(anchor, "anchors"));
  }
  result.ref = truncatedOr(json, "ref", 0);
  return result;
}

// ---- slots

std::vector<TemplateSlot> OverlayTemplate::slots() const {
  std::vector<TemplateSlot> slots;
  // Shared by both loops, so a name used in a text and as an image path is listed once, as a text
  // slot.
  std::set<std::string> seen;
  for (const TextOverlay& text : look.texts) {
    for (PlaceholderMatch& match : templatePlaceholders(text.text)) {
      // The set takes its own copy of the name, so moving it into the slot afterwards does not
      // disturb the check.
      if (seen.insert(match.name).second) slots.push_back({std::move(match.name), false});
    }
  }
  for (const ImageOverlay& image : look.images) {
    if (auto name = wholePlaceholder(image.path); name && seen.insert(*name).second) {
      slots.push_back({std::move(*name), true});
    }
  }
  return slots;
}

// ---- making a template

OverlayTemplate createOverlayTemplate(const std::string& id, const std::string& name,
                                      const ReelComposition& composition, const Reel& reel) {
  const int64_t length = templateReelLength(reel, composition);
  std::set<std::string> usedTracks;
  std::vector<TextOverlay> texts;
  for (const TextOverlay& text : composition.texts) {
    if (!hasTemplatePrefix(text.id) && templatePlaceholders(text.text).empty()) continue;
    // Holds the ids without the added prefix, because the composition's tracks are looked up by
    // their original ids below.
    usedTracks.insert(text.trackId);
    TextOverlay taken = text;
    taken.id = withTemplatePrefix(text.id);
    taken.trackId = withTemplatePrefix(text.trackId);
    texts.push_back(std::move(taken));
  }
  std::vector<ImageOverlay> images;
  for (const ImageOverlay& image : composition.images) {
    usedTracks.insert(image.trackId);
    ImageOverlay taken = image;
    taken.id = withTemplatePrefix(image.id);
    taken.trackId = withTemplatePrefix(image.trackId);
    images.push_back(std::move(taken));
  }
  std::vector<Track> tracks;
  for (const Track& track : composition.tracks) {
    if (!usedTracks.contains(track.id)) continue;
    // Starts from a fresh track, so anything beyond id, kind and name falls back to its default.
    Track taken;
    taken.id = withTemplatePrefix(track.id);
    taken.kind = track.kind;
    taken.name = track.name;
    tracks.push_back(std::move(taken));
  }

  OverlayTemplate result;
  result.id = id;
  result.name = name;
  result.look.captions = composition.captions;
  // The lines, the edited mark and the keywords belong to the source reel's speech;
  // applyOverlayTemplate takes them from the target instead.
  result.look.captions.lines = std::nullopt;
  result.look.captions.edited = false;
  result.look.captions.keywords = {};
  result.look.audioMix = composition.audioMix;
  result.look.lutPath = composition.lutPath;
  result.look.backgroundColor = composition.backgroundColor;
  result.look.colorAdjustments = composition.colorAdjustments;
  result.look.gradeGraph = composition.gradeGraph;

  for (const std::string& segmentId : templateSegmentIds(reel)) {
    SegmentSettings entry;
    copyPatternFields(composition.segmentSettings(segmentId), entry);
    result.pattern.push_back(std::move(entry));
  }
  // Allows 50 ms of slack at both ends, and the end test comes first. With length 10000, a layer
  // 0..9000 is start, 8000..10000 is end and 50..9950 is whole. A layer touching neither edge is
  // start too.
  const auto anchorOf = [length](int64_t start, int64_t end) {
    if (end < length - 50) return TemplateAnchor::start;
    if (start > 50) return TemplateAnchor::end;
    return TemplateAnchor::whole;
  };
  // Keyed by the prefixed ids, the ones the look's layers carry, and done before the lists are
  // moved away below.
  for (const TextOverlay& text : texts) result.anchors[text.id] = anchorOf(text.start, text.end);
  for (const ImageOverlay& image : images) {
    result.anchors[image.id] = anchorOf(image.start, image.end);
  }
  result.look.texts = std::move(texts);
  result.look.images = std::move(images);
  result.look.tracks = std::move(tracks);
  result.ref = length;
  return result;
}

// ---- applying a template

std::optional<std::pair<int64_t, int64_t>> anchoredSpan(const OverlayTemplate& overlayTemplate,
                                                        const std::string& layerId, int64_t start,
                                                        int64_t end, int64_t length) {
  const auto found = overlayTemplate.anchors.find(layerId);
  const TemplateAnchor anchor =
      found == overlayTemplate.anchors.end() ? TemplateAnchor::start : found->second;
  int64_t from = start;
  int64_t to = end;
  if (anchor == TemplateAnchor::whole) {
    from = 0;
    to = length;
  } else if (anchor == TemplateAnchor::end) {
    // Shifts both times by the difference in reel length. With ref 10000 and length 6000, a layer
    // at 8000..10000 lands on 4000..6000.
    from = start + length - overlayTemplate.ref;
    to = end + length - overlayTemplate.ref;
  }
  // std::clamp needs a lower bound no greater than the upper one, hence the max with 0. A length
  // of zero or less squeezes the span to nothing and returns none.
  from = std::clamp<int64_t>(from, 0, std::max<int64_t>(length, 0));
  to = std::clamp<int64_t>(to, 0, std::max<int64_t>(length, 0));
  if (to - from <= 99) return std::nullopt;
  return std::pair{from, to};
}

ReelComposition applyOverlayTemplate(const OverlayTemplate& overlayTemplate,
                                     const ReelComposition& composition, const Reel& reel,
                                     const std::map<std::string, std::string>& values) {
  const ReelComposition& look = overlayTemplate.look;

  CaptionTrack captions = look.captions;
  // The caption look comes from the template, but the words and their state stay the target's.
  captions.lines = composition.captions.lines;
  captions.synced = composition.captions.synced;
  captions.edited = composition.captions.edited;
  captions.keywords = composition.captions.keywords;

  AudioMixSettings mix = look.audioMix;
  mix.mainVolume = composition.audioMix.mainVolume;
  mix.muteMain = composition.audioMix.muteMain;
  // Set to the same value whatever the template or the target holds.
  mix.duckDepth = -9;

  ReelComposition next = composition;
  // An empty pattern leaves the segments' settings alone and would also make the modulo below
  // divide by zero.
  if (!overlayTemplate.pattern.empty()) {
    auto settings = composition.settingsBySegment.toMap();
    const std::vector<std::string> ids = templateSegmentIds(reel);
    for (std::size_t j = 0; j < ids.size(); ++j) {
      SegmentSettings segment = composition.segmentSettings(ids[j]);
      // With two entries and five segments the entries go 0, 1, 0, 1, 0. Starting from the
      // segment's current settings keeps the fields a pattern does not carry.
      copyPatternFields(overlayTemplate.pattern[j % overlayTemplate.pattern.size()], segment);
      settings[ids[j]] = std::move(segment);
    }
    next.settingsBySegment = std::move(settings);
  }
  std::vector<TextOverlay> texts;
  for (const TextOverlay& text : composition.texts) {
    if (!hasTemplatePrefix(text.id)) texts.push_back(text);
  }
  std::vector<ImageOverlay> images;
  for (const ImageOverlay& image : composition.images) {
    if (!hasTemplatePrefix(image.id)) images.push_back(image);
  }
  // Copied, not moved: both lists grow below, while `next` must hold just the layers without the
  // prefix until the length and the tracks in use are worked out.
  next.texts = texts;
  next.images = images;
  next.gradeGraph = look.gradeGraph;
  next.colorAdjustments = look.colorAdjustments;
  next.backgroundColor = look.backgroundColor;
  next.lutPath = look.lutPath;
  next.audioMix = mix;
  next.captions = std::move(captions);

  // Measured before the new layers go in and after the earlier template's are gone, so neither
  // stretches the reel the anchors refer to.
  const int64_t length = templateReelLength(reel, next);
  std::set<std::string> newTracks;
  for (const TextOverlay& text : look.texts) {
    // A missing value leaves a gap: "{title}" alone becomes empty and the layer is skipped, while
    // "Hi {name}" is still placed as "Hi".
    std::string filled = trimmedTemplateText(fillTemplatePlaceholders(text.text, values));
    if (filled.empty()) continue;
    const auto span = anchoredSpan(overlayTemplate, text.id, text.start, text.end, length);
    if (!span) continue;
    TextOverlay placed = text;
    // The prefix lets the next application recognise and remove this layer; an id that has it is
    // left unchanged.
    placed.id = withTemplatePrefix(text.id);
    placed.text = std::move(filled);
    placed.start = span->first;
    placed.end = span->second;
    newTracks.insert(placed.trackId);
    texts.push_back(std::move(placed));
  }
  for (const ImageOverlay& image : look.images) {
    std::string path = image.path;
    // An image slot without a value gets an empty path and is skipped; a path that is no
    // placeholder is used as stored.
    if (const auto name = wholePlaceholder(image.path)) {
      const auto value = values.find(*name);
      path = value == values.end() ? std::string() : value->second;
    }
    if (path.empty()) continue;
    const auto span = anchoredSpan(overlayTemplate, image.id, image.start, image.end, length);
    if (!span) continue;
    ImageOverlay placed = image;
    placed.id = withTemplatePrefix(image.id);
    placed.path = std::move(path);
    placed.start = span->first;
    placed.end = span->second;
    newTracks.insert(placed.trackId);
    images.push_back(std::move(placed));
  }

  // `next` still lacks the new layers here, so an earlier template's track stays just when a text
  // or image without the prefix sits on it.
  std::set<std::string> stillUsed;
  for (const TextOverlay& text : next.texts) stillUsed.insert(text.trackId);
  for (const ImageOverlay& image : next.images) stillUsed.insert(image.trackId);
  std::vector<Track> tracks;
  std::set<std::string> listed;
  for (const Track& track : composition.tracks) {
    if (hasTemplatePrefix(track.id) && !stillUsed.contains(track.id)) continue;
    listed.insert(track.id);
    tracks.push_back(track);
  }
  for (const Track& track : look.tracks) {
    // Tracks whose layers were all skipped are not added, and `listed` keeps out an id the
    // composition's kept tracks already have.
    if (newTracks.contains(track.id) && listed.insert(track.id).second) tracks.push_back(track);
  }
  next.texts = std::move(texts);
  next.images = std::move(images);
  next.tracks = std::move(tracks);
  return next.withDefaultTracks();
}

}  // namespace tandrel
