/*
 * Splits a caption line, moves it in time or to another lane, and turns a line or a plain text
 * into text overlays. Splitting and moving in time hand a builder to replaceCaptionLine, which
 * supplies the line and makes the commit; a lane change goes through updateCaptionLines, which
 * stores lines just as given. The two functions that make overlays fill a copy of the composition
 * and commit it themselves, so an early return leaves the controller untouched.
 */
#include "timeline/ops/caption_edits.h"

#include <algorithm>

#include "captions/caption_look.h"
#include "timeline/model_helpers.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/tracks.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/track_helpers.h"
#include "transcribe/transcript_words.h"

namespace tandrel {
namespace {

// Applies to both sides of a cut, so a line shown for less than 200 ms cannot be split at all.
constexpr int64_t kShortestPartMs = 100;
constexpr std::size_t kWordsPerText = 4;

using Words = std::vector<CaptionWord>;

// Words before and from d (ms into the line), the second part timed from d.
// When a part would be empty both carry every word, limited to their part.
std::pair<Words, Words> splitWordsAt(const SharedList<CaptionWord>& words, int64_t d) {
  Words first;
  Words second;
  for (CaptionWord word : words) {
    // The start decides, so a word across the cut goes to the first part only: with d = 600, a
    // word from 400 to 900 is cut to 400 to 600.
    if (word.start < d) {
      word.end = std::min(word.end, d);
      first.push_back(std::move(word));
    } else {
      // Word times count from their line's start and the second line starts at the cut, so 700 to
      // 950 becomes 100 to 350 for d = 600.
      word.start -= d;
      word.end -= d;
      second.push_back(std::move(word));
    }
  }
  if (!first.empty() && !second.empty()) return {first, second};
  // Starts over from the uncut list so that neither line is left without text. Words 0 to 400 and
  // 400 to 900 cut at 600 give 0 to 400 and 400 to 600 for the first part, 0 to 0 and 0 to 300 for
  // the second. An empty list gives two empty parts.
  first.clear();
  second.clear();
  for (const CaptionWord& word : words) {
    CaptionWord a = word;
    a.start = std::min(a.start, d);
    a.end = std::min(a.end, d);
    first.push_back(std::move(a));
    CaptionWord b = word;
    // Each copy starts at 0 here, even a word that began after the cut; the limit on the end keeps
    // a word finished before the cut from going negative.
    b.start = 0;
    b.end = std::max<int64_t>(word.end - d, 0);
    second.push_back(std::move(b));
  }
  return {first, second};
}

std::string joinedTexts(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    // Tests the result rather than the position, so empty texts at the front add no leading space.
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

// A text track made for a caption line's text, placed after the aimed track
// when that is an extra track of another kind (first for the main track).
std::pair<std::vector<Track>, std::string> withNewTextTrack(
    const ReelComposition& composition, const std::optional<std::string>& aimedId) {
  std::vector<Track> tracks = composition.tracks.toVector();
  const auto textTracks = std::count_if(tracks.begin(), tracks.end(),
                                        [](const Track& t) { return t.kind == TrackKind::text; });
  Track track;
  track.id = newId();
  track.kind = TrackKind::text;
  // Numbered by how many text tracks there are, whatever their names: with two of them the new one
  // gets 3.
  track.name = trackKindLabel(TrackKind::text) + " " + std::to_string(textTracks + 1);
  // Without an aimed id, or with an id that matches no track, the new track goes to the end of the
  // list.
  auto at = tracks.end();
  if (aimedId && *aimedId == kMainTrackId) {
    at = tracks.begin();
  } else if (aimedId) {
    const auto aimed = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const Track& t) { return t.id == *aimedId; });
    if (aimed != tracks.end()) at = aimed + 1;
  }
  tracks.insert(at, track);
  return {std::move(tracks), track.id};
}

}  // namespace

bool splitCaptionLineAt(TimelineController& controller, const std::string& lineId, int64_t timeMs,
                        const std::string& newLineId) {
  const auto layout = captionLayoutFor(controller, lineId);
  // Measured on the times the line is shown at, not the stored ones. A part of exactly 100 ms
  // passes: a line shown from 1000 to 2000 can be cut from 1100 to 1900. A time outside the line
  // makes one difference negative and fails here too.
  if (!layout || timeMs - layout->start < kShortestPartMs ||
      layout->end - timeMs < kShortestPartMs) {
    return false;
  }
  return replaceCaptionLine(controller, lineId, [&](const CaptionLine& line) {
    // The builder receives the laid-out line, so its start is on the same clock as timeMs and d is
    // the cut in the line's own time.
    const int64_t d = timeMs - line.start;
    auto [firstWords, secondWords] = splitWordsAt(line.words, d);
    Words firstTranslated;
    Words secondTranslated;
    if (!line.translatedWords.empty()) {
      std::tie(firstTranslated, secondTranslated) = splitWordsAt(line.translatedWords, d);
    }
    CaptionLine first = line;
    first.end = timeMs;
    first.words = std::move(firstWords);
    first.translatedWords = std::move(firstTranslated);
    CaptionLine second = line;
    second.id = newLineId;
    second.start = timeMs;
    second.words = std::move(secondWords);
    second.translatedWords = std::move(secondTranslated);
    // The second line begins at the cut, so it must not inherit the start offset of the whole
    // line.
    second.startOffset = 0;
    return std::vector<CaptionLine>{std::move(first), std::move(second)};
  });
}

std::optional<SelectedItem> captionLineToText(TimelineController& controller,
                                              const std::string& lineId,
                                              std::optional<std::string> key,
                                              const std::optional<std::string>& trackId) {
  const ReelComposition& composition = controller.composition();
  const CaptionTrack& captions = composition.captions;
  const auto line = captionLine(controller, lineId);
  if (!line) return std::nullopt;
  const auto layout = captionLayoutFor(controller, lineId);
  // The overlay should appear where the caption was showing; the stored times serve only for a
  // line that is not laid out.
  const int64_t start = layout ? layout->start : line->start;
  const int64_t end = layout ? layout->end : line->end;
  const bool replaceMode =
      captions.translation && captions.translation->mode != CaptionTranslationMode::bilingual;
  std::string text;
  if (layout) {
    const auto translated = layout->translatedTexts();
    text = joinedTexts(replaceMode && !translated.empty() ? translated : layout->wordTexts());
  } else {
    text = replaceMode && !line->translatedWords.empty() ? captionLineTranslatedText(*line)
                                                         : captionLineText(*line);
  }
  // An empty result, such as a translation without text, falls back to the line's original words.
  if (text.empty()) text = captionLineText(*line);
  const CaptionTrack look = withLook(captions, line->animation, line->x, line->y, line->style);

  ReelComposition next = composition;
  std::string target;
  const auto aimed = trackId ? composition.trackById(*trackId) : std::nullopt;
  // Only an extra text track is used as it is, and then it must be unlocked and free over the
  // span. Every other aim, the main track included, leads to a new track instead of a refusal.
  if (aimed && aimed->kind == TrackKind::text && !aimed->isMain()) {
    if (aimed->locked || !isTrackFree(composition, aimed->id, start, end)) return std::nullopt;
    target = aimed->id;
  } else {
    auto [tracks, id] = withNewTextTrack(composition, trackId);
    next.tracks = SharedList<Track>(std::move(tracks));
    target = std::move(id);
  }
  TextOverlay overlay;
  overlay.id = newId();
  overlay.text = std::move(text);
  overlay.start = start;
  overlay.end = end;
  overlay.style = look.style;
  overlay.x = look.x;
  overlay.y = look.y;
  overlay.animation = look.lineAnimation;
  overlay.trackId = target;
  auto texts = next.texts.toVector();
  // Pushed as a copy, because the overlay's id is needed again for the selection.
  texts.push_back(overlay);
  next.texts = SharedList<TextOverlay>(std::move(texts));
  std::vector<CaptionLine> lines;
  // The list is known to exist, since captionLine found the line in it.
  for (const CaptionLine& l : *captions.lines) {
    if (l.id != lineId) lines.push_back(l);
  }
  next.captions.lines = SharedList<CaptionLine>(std::move(lines));
  next.captions.edited = true;
  // The new overlay and the removed line go into one commit; the selection follows because the
  // overlay exists in the composition only from here on.
  controller.commit(std::move(next), std::move(key));
  SelectedItem selection{SelectionKind::text, overlay.id};
  controller.select(selection);
  return selection;
}

bool moveCaptionLineToTrack(TimelineController& controller, const std::string& lineId,
                            const std::optional<std::string>& laneKey,
                            std::optional<std::string> key) {
  auto line = captionLine(controller, lineId);
  if (!line) return false;
  // An empty key is a value of its own and names the main lane, so only a missing key asks for a
  // new lane.
  const std::string target = laneKey.value_or(nextCaptionLaneId(controller.composition().captions));
  if (line->trackKey == target) return false;
  line->trackKey = target;
  updateCaptionLines(controller, {{lineId, *line}}, std::move(key));
  return true;
}

void updateCaptionLines(TimelineController& controller,
                        const std::map<std::string, CaptionLine>& lines,
                        std::optional<std::string> key) {
  CaptionTrack track = controller.composition().captions;
  std::vector<CaptionLine> list =
      track.lines ? track.lines->toVector() : std::vector<CaptionLine>{};
  for (CaptionLine& line : list) {
    // Ids in the map that match no line are ignored. Unlike replaceCaptionLine, this neither
    // retimes nor sorts, so the lines keep their places in the list even when a start has changed.
    if (const auto found = lines.find(line.id); found != lines.end()) line = found->second;
  }
  track.lines = SharedList<CaptionLine>(std::move(list));
  track.edited = true;
  updateCaptionTrack(controller, std::move(track), std::move(key));
}

bool moveCaptionLine(TimelineController& controller, const std::string& lineId, int64_t startMs,
                     std::optional<std::string> key) {
  return replaceCaptionLine(
      controller, lineId,
      [startMs](const CaptionLine& line) {
        CaptionLine moved = line;
        moved.start = std::max<int64_t>(startMs, 0);
        // Shifts the end by the distance really moved after the limit at 0: a line from 500 to
        // 1500 moved to -200 lands on 0 to 1000. The words are relative to the start and need no
        // change.
        moved.end = line.end + (moved.start - line.start);
        return std::vector<CaptionLine>{std::move(moved)};
      },
      std::move(key));
}

void addTextsFromWords(TimelineController& controller, int64_t startMs, int64_t durationMs,
                       const std::string& text) {
  const auto words = spreadWordsOverSpan(text, startMs, startMs + durationMs);
  const CaptionTrack& captions = controller.composition().captions;
  ReelComposition next = controller.composition();
  auto texts = next.texts.toVector();
  for (std::size_t i = 0; i < words.size(); i += kWordsPerText) {
    // The last group may be short: ten words give the index ranges 0 to 3, 4 to 7 and 8 to 9.
    const std::size_t last = std::min(i + kWordsPerText, words.size()) - 1;
    std::vector<std::string> group;
    for (std::size_t j = i; j <= last; ++j) group.push_back(words[j].text);
    TextOverlay overlay;
    overlay.id = newId();
    overlay.text = joinedTexts(group);
    // The text runs from its first word's start to its last word's end, so the groups follow the
    // spread of the words.
    overlay.start = words[i].start;
    overlay.end = words[last].end;
    overlay.style = captions.style;
    overlay.x = 0.5;
    overlay.y = captions.y;
    overlay.animation = TextAnimation::none;
    texts.push_back(std::move(overlay));
  }
  next.texts = SharedList<TextOverlay>(std::move(texts));
  controller.commit(std::move(next));
}

}  // namespace tandrel
