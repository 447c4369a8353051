/*
 * Stores and restores a composition's caption track, derives the second track of bilingual
 * captions, and gives the case-blind key for comparing words. Values equal to the default are
 * partly left out when writing, which works because the reader falls back to the same defaults.
 * Reading also puts the lines in time order and works out the synced flag for documents that lack
 * it.
 */
#include "captions/caption_track.h"

#include <algorithm>
#include <vector>

#include <glib.h>

#include "captions/detail/text_list.h"
#include "core/json_read.h"

namespace tandrel {

std::optional<CaptionTrack> secondaryTrack(const CaptionTrack& track) {
  if (!track.enabled || !track.translation ||
      track.translation->mode != CaptionTranslationMode::bilingual) {
    return std::nullopt;
  }
  // Fields not set below keep their defaults, so the second track has no keywords, lines or
  // translation, and passing it through this function again gives nothing. Style, highlight and
  // height come from the translation; the rest follows the main track.
  CaptionTrack second;
  second.enabled = true;
  second.style = track.translation->style;
  second.highlight = track.translation->highlight;
  second.y = track.translation->y;
  second.wordsPerLine = track.wordsPerLine;
  second.x = track.x;
  second.lineAnimation = track.lineAnimation;
  return second;
}

Json toJson(const CaptionTrack& track) {
  Json json = Json::object();
  json["on"] = track.enabled;
  json["style"] = toJson(track.style);
  json["hl"] = nameOf(track.highlight);
  json["words"] = track.wordsPerLine;
  json["y"] = track.y;
  // The value left out here must equal the default of CaptionTrack::x, or a centred track would
  // read back elsewhere.
  if (track.x != 0.5) json["x"] = track.x;
  if (!track.keywords.empty()) json["kw"] = detail::textListToJson(track.keywords);
  if (track.lineAnimation != TextAnimation::none) json["la"] = nameOf(track.lineAnimation);
  if (track.translation) json["tr"] = toJson(*track.translation);
  // An empty list is written as [] and stays distinct from no list: the first means there are no
  // lines, the second that none have been generated.
  if (track.lines) {
    Json lines = Json::array();
    for (const auto& line : *track.lines) lines.push_back(toJson(line));
    json["li"] = std::move(lines);
  }
  json["sync"] = track.synced;
  if (track.edited) json["ed"] = true;
  return json;
}

CaptionTrack captionTrackFromJson(const Json& json) {
  requireObject(json, "captions");
  CaptionTrack track;
  track.enabled = readOr<bool>(json, "on", false);
  if (const Json* style = objectOrNull(json, "style")) track.style = captionStyleFromJson(*style);
  track.highlight = readEnumOr(json, "hl", captionHighlightNames(), CaptionHighlight::karaoke);
  track.wordsPerLine = readOr<int>(json, "words", track.wordsPerLine);
  track.y = readOr<double>(json, "y", track.y);
  track.x = readOr<double>(json, "x", track.x);
  track.keywords = detail::textListFromJson(json, "kw");
  track.lineAnimation = readEnumOr(json, "la", textAnimationNames(), TextAnimation::none);
  if (const Json* translation = objectOrNull(json, "tr")) {
    track.translation = captionTranslationFromJson(*translation);
  }
  const auto lines = json.find("li");
  if (lines != json.end() && lines->is_array()) {
    std::vector<CaptionLine> list;
    list.reserve(lines->size());
    for (const auto& element : *lines) list.push_back(captionLineFromJson(element));
    // Lines with the same start keep their stored order, which a plain sort would not promise.
    std::stable_sort(list.begin(), list.end(),
                     [](const CaptionLine& a, const CaptionLine& b) { return a.start < b.start; });
    track.lines = SharedList<CaptionLine>(std::move(list));
  }
  // Documents from before synced captions have no "sync": their captions were
  // derived from the transcripts whenever no lines were stored.
  track.synced = readOr<bool>(json, "sync", track.enabled && lines == json.end());
  track.edited = readOr<bool>(json, "ed", false);
  return track;
}

std::string keywordKey(std::string_view text) {
  // The length is passed because a string_view need not end in a null byte. GLib returns a newly
  // allocated string, which has to be released with g_free.
  gchar* lower = g_utf8_strdown(text.data(), gssize(text.size()));
  std::string key(lower);
  g_free(lower);
  return key;
}

}  // namespace tandrel
