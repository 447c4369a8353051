/*
 * Writes captions and text overlays as an ASS v4+ script. build emits the header, a style line for
 * each look and then the events, while the other event methods return event lines alone. Caption
 * events go on layer 0 and overlay events on layer 1. An event finds its style by name, and those
 * names are put together once for the style and again for the event, so both places must change
 * together. Positions are fractions of the frame scaled by width_ and height_, and times inside
 * override tags count from the start of their event.
 */
#include "timeline/ass_subtitle_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "captions/ass_text.h"
#include "captions/caption_cue.h"
#include "captions/caption_look.h"
#include "captions/caption_track.h"
#include "captions/text_animation_timing.h"
#include "color/drawn_colour.h"
#include "timeline/keyframe.h"
#include "timeline/overlay_items.h"
#include "timeline/time_math.h"
#include "transcribe/transcript_words.h"

namespace tandrel {
namespace {

// continuedEntrance takes the progress from animationEntranceDuration but the time left from this
// constant and kPopEntranceMs. The two sources have to agree, or a carried-on entrance would run
// at the wrong speed.
constexpr int64_t kSlideMs = 300;
// entranceTags spells out this duration and the starting scale below as literals, 180 and 60;
// change them together.
constexpr int64_t kPopEntranceMs = 180;
constexpr double kPopFromPercent = 60;
// A fraction of the frame height: on a height of 1920 the line starts 96 pixels below its place.
constexpr double kSlideDrop = 0.05;
// Length of one loop step. A pulse repeats after two steps (800 ms), a wiggle after four (1600
// ms).
constexpr int64_t kLoopStepMs = 400;
// The weight the preview draws bold text with; the style line's -1 alone
// gives the 700 face.
constexpr std::string_view kBoldTag = "\\b800";

std::string oneDecimal(double value) {
  char text[48];
  // A negated zero rotation is written as 0.0.
  std::snprintf(text, sizeof text, "%.1f", value + 0.0);
  return text;
}

// ASS alpha is inverted: 00 is opaque and FF invisible. A transparency of 0.5 gives 127.5, which
// rounds to 128 and is written as &H80&.
std::string alphaTag(double transparency) {
  char text[16];
  std::snprintf(text, sizeof text, "&H%02X&",
                unsigned(std::llround(clampTo(transparency, 0.0, 1.0) * 255)));
  return text;
}

// \1a, \3a and \4a at the style's own alphas times an opacity. \alpha
// would set all four to one value: a translucent shadow, fill or box would
// come out opaque once shown.
std::string alphaTags(const CaptionStyle& style, double opacity) {
  const double shown = clampTo(opacity, 0.0, 1.0);
  const auto tag = [&](int64_t argb) {
    // The top byte of the colour is its alpha. With 0x80 and an opacity of 0.5, 128/255 × 0.5 is
    // about 0.251 shown, so the transparency is 0.749 and the tag says BF.
    return alphaTag(1.0 - double((static_cast<uint32_t>(argb) >> 24) & 0xFF) / 255.0 * shown);
  };
  return "\\1a" + tag(style.color) + "\\3a" +
         tag(style.boxColor ? *style.boxColor : style.outlineColor) + "\\4a" +
         tag(style.shadowColor);
}

// "Dialogue: " up to the text field.
void appendDialogueStart(std::string& out, int layer, int64_t start, int64_t end,
                         std::string_view style) {
  out += "Dialogue: ";
  // One character is written, so a layer must lie between 0 and 9.
  out += char('0' + layer);
  out += ',';
  appendAssTime(out, start);
  out += ',';
  appendAssTime(out, end);
  out += ',';
  out += style;
  // Empty name, three zero margins that leave the style's margins in force, and an empty effect.
  // The text is the last field, so commas in it do no harm.
  out += ",,0,0,0,,";
}

// The text must already be escaped and tagged. The newline ends the event, so the text must not
// contain a raw one.
void appendDialogue(std::string& out, int layer, int64_t start, int64_t end, std::string_view style,
                    std::string_view text) {
  appendDialogueStart(out, layer, start, end, style);
  out += text;
  out += '\n';
}

void appendTag(std::string& out, std::string_view open, int64_t value, std::string_view close) {
  // Twenty characters hold the longest int64_t with its sign, so the conversion fits. The value 35
  // between "{\k" and "}" becomes {\k35}.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out += open;
  out.append(digits, end);
  out += close;
}

TextAnimation lineAnimationOf(TextAnimation animation) {
  // Caption lines do not reveal word by word.
  return animation == TextAnimation::typewriter || animation == TextAnimation::wordPop
             ? TextAnimation::none
             : animation;
}

// Used for font sizes, where the em factor can leave a fraction: 50 × 1.1725 is written as 58.625.
std::string threeDecimals(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The weight the preview draws the style with.
int weightOf(const CaptionStyle& style) { return style.bold ? 800 : 400; }

}  // namespace

// Finds the face that draws a family in this style. Without a resolver the family is used as it
// stands; with one, an empty family falls back to the requested name.
FontFace AssSubtitleWriter::faceOf(const std::string& family, const CaptionStyle& style) const {
  if (!faces_) return FontFace{.family = family};
  FontFace face = faces_(family, weightOf(style), style.italic);
  if (face.family.empty()) face.family = family;
  // Written as a negation so that NaN is replaced too, not just zero and negative factors.
  if (!(face.emFactor > 0)) face.emFactor = 1;
  return face;
}

std::string AssSubtitleWriter::escaped(std::string_view text, const CaptionStyle& style) const {
  // Only text beyond ASCII can hold a fallback run.
  if (!faces_ || std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    return escapeAssText(text);
  }
  // A fallback family has its own em factor, so its run needs its own font size to match the text
  // around it.
  return escapeAssText(text, [&](std::string_view family) {
    return "\\fs" + threeDecimals(style.size * faceOf(std::string(family), style).emFactor);
  });
}

// Gives the scale and fade tags of an animation; the slide lives in positionTag. A line split into
// several events passes entrance for its first and exit for its last, otherwise the animation
// would replay at each word.
std::string entranceTags(TextAnimation animation, bool entrance, bool exit) {
  std::string tags;
  if (animation == TextAnimation::pop && entrance) {
    tags += "\\fscx60\\fscy60\\t(0,180,\\fscx100\\fscy100)";
  }
  const auto [fadeIn, fadeOut] = animationFadeTimes(animation);
  const int64_t in = entrance ? fadeIn : 0;
  const int64_t out = exit ? fadeOut : 0;
  if (in > 0 || out > 0) {
    tags += "\\fad(" + std::to_string(in) + "," + std::to_string(out) + ")";
  }
  return tags;
}

// Chains transforms that start where the entrance ends. With an entrance of 180 ms and a length of
// 1000 ms, steps begin at 180, 580 and 980; the last one is cut off by the event's end. A loop
// other than none or pulse is treated as a wiggle.
std::string loopTransformTags(const TextOverlay& overlay, std::size_t wordCount) {
  std::string tags;
  const bool revealed =
      overlay.animation == TextAnimation::typewriter || overlay.animation == TextAnimation::wordPop;
  // Pulse is dropped for overlays revealed word by word: in a word pop, the words' own scale tags
  // would compete with it.
  if (overlay.loop == TextLoop::none || (overlay.loop == TextLoop::pulse && revealed)) {
    return tags;
  }
  const int64_t length = overlay.end - overlay.start;
  static constexpr double kWiggle[] = {4, 0, -4, 0};
  int c = 0;
  for (int64_t t = animationEntranceDuration(overlay.animation, length, wordCount); t < length;
       t += kLoopStepMs, ++c) {
    tags += "\\t(" + std::to_string(t) + "," + std::to_string(t + kLoopStepMs) + ",";
    if (overlay.loop == TextLoop::pulse) {
      const std::string p = c % 2 == 0 ? "108.0" : "100.0";
      tags += "\\fscx" + p + "\\fscy" + p;
    } else {
      // \frz turns counter-clockwise, hence the minus. A rotation of 10 gives -14.0, -10.0, -6.0
      // and -10.0 in turn.
      tags += "\\frz" + oneDecimal(-(overlay.rotation + kWiggle[c % 4]));
    }
    tags += ')';
  }
  return tags;
}

// On a 1080 × 1920 frame, x 0.5 and y 0.8 give \pos(540,1536). With a slide entrance it becomes
// \move(540,1632,540,1536,0,300), starting 0.05 of the height lower.
std::string AssSubtitleWriter::positionTag(TextAnimation animation, double x, double y,
                                           bool entrance) const {
  const long long px = std::llround(x * width_);
  const long long py = std::llround(y * height_);
  char text[96];
  if (animation == TextAnimation::slideUp && entrance) {
    std::snprintf(text, sizeof text, "\\move(%lld,%lld,%lld,%lld,0,%lld)", px,
                  std::llround((y + kSlideDrop) * height_), px, py,
                  static_cast<long long>(kSlideMs));
  } else {
    std::snprintf(text, sizeof text, "\\pos(%lld,%lld)", px, py);
  }
  return text;
}

// Style lines and override tags must convert colours alike. Otherwise a tag that returns to the
// text colour in mid-line would not match the colour the style began with.
std::string AssSubtitleWriter::styleColour(int64_t argb) const {
  return assColour(bt601Drawing_ ? bt709ShownThroughBt601(argb) : argb);
}

std::string AssSubtitleWriter::tagColour(int64_t argb) const {
  return assOverrideColour(bt601Drawing_ ? bt709ShownThroughBt601(argb) : argb);
}

// The fields follow the Format line that build writes; changing one without the other shifts every
// later value into the wrong column.
std::string AssSubtitleWriter::styleLine(std::string_view name, const CaptionStyle& style,
                                         bool karaoke) const {
  std::string line = "Style: ";
  line += assFieldText(name);
  line += ',';
  const FontFace face = faceOf(style.font, style);
  line += assFieldText(face.family);
  line += ',';
  line += threeDecimals(style.size * face.emFactor);
  line += ',';
  // ASS draws a karaoke word in the secondary colour until it is reached and in the primary colour
  // afterwards, so the highlight comes first and the text colour second.
  line += styleColour(karaoke ? style.highlightColor : style.color);
  line += ',';
  line += styleColour(karaoke ? style.color : style.highlightColor);
  line += ',';
  line += styleColour(style.boxColor ? *style.boxColor : style.outlineColor);
  line += ',';
  line += styleColour(style.shadowColor);
  // ASS writes true as -1.
  line += style.bold ? ",-1" : ",0";
  line += style.italic ? ",-1" : ",0";
  line += ",0,0,100,100,0,0,";
  // Border style 3 draws an opaque box in the outline colour, which is why the box colour took
  // that field; 1 draws outline and shadow.
  line += style.boxColor ? '3' : '1';
  line += ',';
  line += oneDecimal(style.outlineWidth);
  line += ',';
  // A box has no shadow; libass would draw a second box for one.
  line += oneDecimal(style.boxColor ? 0.0 : style.shadowDistance);
  // Alignment 5 centres the text on its position, matching the \an5 of the events.
  line += ",5,40,40,0,1";
  return line;
}

std::string AssSubtitleWriter::build(const CaptionTrack& track, std::span<const CaptionCue> cues,
                                     const std::optional<CaptionTrack>& second,
                                     std::span<const CaptionCue> secondCues,
                                     std::span<const TextOverlay> overlays) const {
  std::string out;
  out.reserve(256 + cues.size() * 200);
  // Giving the script the frame's own size makes the coordinates in \pos and \move frame pixels.
  // Wrap style 2 turns automatic wrapping off, so lines break just where the text says so.
  out += "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(width_) +
         "\nPlayResY: " + std::to_string(height_) +
         "\nWrapStyle: 2\nScaledBorderAndShadow: yes\nYCbCr Matrix: TV.709\n\n";
  out +=
      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
      "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
      "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
  const bool showSecond = second && second->enabled;
  if (track.enabled) {
    const bool karaoke = track.highlight == CaptionHighlight::karaoke;
    out += styleLine("Caption", track.style, karaoke);
    out += '\n';
    for (std::size_t i = 0; i < cues.size(); ++i) {
      if (!cues[i].style) continue;
      // The index in the name ties the style to its cue: cue 3 uses "CaptionL3". The events count
      // over the same span, so cues must not be filtered or reordered in between.
      out += styleLine("CaptionL" + std::to_string(i), *cues[i].style, karaoke);
      out += '\n';
    }
  }
  if (showSecond) {
    out += styleLine("Caption2", second->style, second->highlight == CaptionHighlight::karaoke);
    out += '\n';
  }
  for (const TextOverlay& overlay : overlays) {
    out += styleLine("T" + overlay.id, overlay.style, false);
    out += '\n';
  }
  out +=
      "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\n";
  if (track.enabled) appendCaptionEvents(out, track, cues, "Caption");
  if (showSecond) appendCaptionEvents(out, *second, secondCues, "Caption2");
  for (const TextOverlay& overlay : overlays) appendOverlayEvents(out, overlay);
  return out;
}

// Returns event lines without header or styles. The script they go into must declare styleName,
// and the "L" plus index variants for cues with a style of their own.
std::string AssSubtitleWriter::captionEvents(const CaptionTrack& track,
                                             std::span<const CaptionCue> cues,
                                             std::string_view styleName) const {
  std::string out;
  appendCaptionEvents(out, track, cues, styleName);
  return out;
}

// Writes one event per cue, or one per word when the current word is highlighted. Cues must be in
// time order, since the next one helps decide how long a cue stays, and the highlighting modes
// need at least one word in each cue.
void AssSubtitleWriter::appendCaptionEvents(std::string& out, const CaptionTrack& track,
                                            std::span<const CaptionCue> cues,
                                            std::string_view styleName) const {
  std::set<std::string, std::less<>> keywords;
  for (const std::string& k : track.keywords) keywords.insert(keywordKey(k));
  const std::string safeStyleName = assFieldText(styleName);
  std::vector<std::string> texts;
  std::string opening;
  std::string key;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const CaptionCue& cue = cues[i];
    const CaptionCue* next = i + 1 < cues.size() ? &cues[i + 1] : nullptr;
    const bool ownLook = cue.animation || cue.x || cue.y || cue.style;
    // Merging copies the track, so it is done just for cues that override something. The result
    // needs a named local because effective refers to it for the rest of the pass.
    const CaptionTrack look =
        ownLook ? withLook(track, cue.animation, cue.x, cue.y, cue.style) : CaptionTrack{};
    const CaptionTrack& effective = ownLook ? look : track;
    const CaptionStyle& style = effective.style;
    const TextAnimation animation = lineAnimationOf(effective.lineAnimation);
    const std::string name = cue.style ? safeStyleName + "L" + std::to_string(i) : safeStyleName;
    const bool karaoke = effective.highlight == CaptionHighlight::karaoke;
    const std::string highlight = tagColour(style.highlightColor);
    const std::string textColour = tagColour(style.color);

    // The words are prepared once per cue, as the per-word modes repeat the whole line in each
    // event.
    texts.clear();
    for (const TimedWord& word : cue.words) {
      // Upper-casing comes before escaping so that it cannot alter tags which escaping inserts.
      // The keyword lookup below uses the word as it was given.
      std::string text = escaped(style.upperCase ? upperCased(word.text) : word.text, style);
      if (!keywords.empty()) {
        keywordWordKey(word.text, key);
        if (keywords.contains(key)) {
          // In karaoke a word shows the secondary colour until reached, so a
          // keyword sets that one too.
          std::string wrapped = "{\\c" + highlight;
          if (karaoke) wrapped += "\\2c" + highlight;
          wrapped += '}';
          wrapped += text;
          wrapped += "{\\c";
          // Restores the colours the style line set up, which karaoke has swapped: highlight as
          // primary, text colour as secondary.
          wrapped += karaoke ? highlight + "\\2c" + textColour : textColour;
          wrapped += '}';
          text = std::move(wrapped);
        }
      }
      texts.push_back(std::move(text));
    }
    // Fills the shared opening string, so its text must be used or copied before the next call.
    // Callers that pass continuedAt pass entrance as false, otherwise the entrance would start
    // over on top of the continued one.
    const auto makeOpening = [&](bool entrance, bool exit,
                                 std::optional<int64_t> continuedAt = {}) {
      opening = "{\\an5";
      // An event takes a single \pos or \move, so a slide under way replaces the position tag.
      // Other entrances are added after it.
      if (continuedAt && animation == TextAnimation::slideUp) {
        opening += continuedEntrance(animation, effective.x, effective.y, *continuedAt, style);
      } else {
        opening += positionTag(animation, effective.x, effective.y, entrance);
        if (continuedAt) {
          opening += continuedEntrance(animation, effective.x, effective.y, *continuedAt, style);
        }
      }
      if (style.bold) opening += kBoldTag;
      opening += entranceTags(animation, entrance, exit);
      opening += '}';
    };
    const int64_t start = cueStart(cue);
    const int64_t displayEnd = cueDisplayEnd(cue, next);

    switch (effective.highlight) {
      case CaptionHighlight::karaoke: {
        makeOpening(true, true);
        appendDialogueStart(out, 0, start, displayEnd, name);
        out += opening;
        // \k counts from the event's start: a late first word waits.
        const int64_t lead = roundMs(double(cue.words.front().start - start) / 10.0);
        if (lead > 0) appendTag(out, "{\\k", lead, "}");
        for (std::size_t w = 0; w < cue.words.size(); ++w) {
          // A word lasts until the next one starts, so a pause belongs to the word before it;
          // starts at 1000 and 1430 give 43. The last word runs to its own end. The minimum of 1
          // covers words with equal or reversed times.
          const int64_t t = w + 1 < cue.words.size() ? cue.words[w + 1].start : cue.words[w].end;
          const int64_t d = std::max<int64_t>(1, roundMs(double(t - cue.words[w].start) / 10.0));
          if (w > 0) out += ' ';
          appendTag(out, "{\\k", d, "}");
          out += texts[w];
        }
        out += '\n';
        break;
      }
      case CaptionHighlight::activeWord:
      case CaptionHighlight::popWord: {
        const bool pop = effective.highlight == CaptionHighlight::popWord;
        const int64_t entranceStart = cue.words.front().start;
        // lineAnimationOf has already turned the word-by-word animations into none, so zeros are
        // passed for the length and word count.
        const int64_t entranceLength = animationEntranceDuration(animation, 0, 0);
        std::string middleOpening;
        for (std::size_t w = 0; w < cue.words.size(); ++w) {
          const bool first = w == 0;
          const bool last = w + 1 == cue.words.size();
          const int64_t from = cue.words[w].start;
          // Each event ends where the next begins, leaving neither a gap nor two copies of the
          // line. The last stays until the cue leaves the screen.
          const int64_t to = last ? displayEnd : cue.words[w + 1].start;
          // A later event that starts inside the entrance carries it on from
          // where it stands, so the line does not jump to its end state.
          const int64_t elapsed = from - entranceStart;
          // With a 300 ms entrance and words at 1000, 1200 and 1500, the second event carries on
          // from 200 ms and the third, at 500 ms, is past it.
          if (!first && elapsed >= 0 && elapsed < entranceLength) {
            makeOpening(false, last, elapsed);
          } else if (first || last) {
            makeOpening(first, last);
          } else {
            // Words in the middle with no entrance left share one opening, so it is built once per
            // cue.
            if (middleOpening.empty()) {
              makeOpening(false, false);
              middleOpening = opening;
            }
            opening = middleOpening;
          }
          appendDialogueStart(out, 0, from, to, name);
          out += opening;
          for (std::size_t k = 0; k < cue.words.size(); ++k) {
            if (k > 0) out += ' ';
            if (k != w) {
              out += texts[k];
              continue;
            }
            out += "{\\c";
            out += highlight;
            if (pop) out += "\\fscx125\\fscy125\\t(0,150,\\fscx100\\fscy100)";
            out += '}';
            // Built again from the plain word, because the prepared text may carry a keyword's own
            // colour tags.
            out +=
                escaped(style.upperCase ? upperCased(cue.words[k].text) : cue.words[k].text, style);
            out += "{\\c";
            out += textColour;
            // Tags hold for all the text after them, so the scale is set back here; otherwise the
            // rest of the line would grow with the word.
            if (pop) out += "\\fscx100\\fscy100";
            out += '}';
          }
          out += '\n';
        }
        break;
      }
      case CaptionHighlight::none: {
        makeOpening(true, true);
        appendDialogueStart(out, 0, start, displayEnd, name);
        out += opening;
        for (std::size_t w = 0; w < texts.size(); ++w) {
          if (w > 0) out += ' ';
          out += texts[w];
        }
        out += '\n';
        break;
      }
    }
  }
}

// Gives the tags for an entrance that began elapsed ms before this event. The caller makes sure
// that elapsed is not negative and is below the entrance's duration, which keeps the divisor above
// zero and the remaining time positive.
std::string AssSubtitleWriter::continuedEntrance(TextAnimation animation, double x, double y,
                                                 int64_t elapsed, const CaptionStyle& style) const {
  const double f = double(elapsed) / double(animationEntranceDuration(animation, 0, 0));
  char text[128];
  switch (animation) {
    // \fad would begin from invisible again, so the alphas start at the fraction reached and rise
    // to the style's own over the time left.
    case TextAnimation::fade: {
      const int64_t in = animationFadeTimes(animation).first;
      return alphaTags(style, f) + "\\t(0," + std::to_string(in - elapsed) + "," +
             alphaTags(style, 1) + ")";
    }
    case TextAnimation::pop: {
      // With 90 of 180 ms gone the scale stands at 80.0 and grows to 100 in the remaining 90 ms.
      const std::string s = oneDecimal(kPopFromPercent + (100 - kPopFromPercent) * f);
      return "\\fscx" + s + "\\fscy" + s + "\\t(0," + std::to_string(kPopEntranceMs - elapsed) +
             ",\\fscx100\\fscy100)";
    }
    case TextAnimation::slideUp: {
      // After 100 of 300 ms two thirds of the drop are left: on a height of 1920 the line starts
      // 64 pixels low and arrives in 200 ms.
      std::snprintf(text, sizeof text, "\\move(%lld,%lld,%lld,%lld,0,%lld)",
                    std::llround(x * width_), std::llround((y + kSlideDrop * (1 - f)) * height_),
                    std::llround(x * width_), std::llround(y * height_),
                    static_cast<long long>(kSlideMs - elapsed));
      return text;
    }
    default:
      return {};
  }
}

std::string AssSubtitleWriter::textOverlayEvents(const TextOverlay& overlay) const {
  std::string out;
  appendOverlayEvents(out, overlay);
  return out;
}

// Writes the overlay as a single event even if it has keyframes, which are ignored here.
std::string AssSubtitleWriter::staticTextOverlayEvent(const TextOverlay& overlay) const {
  std::string out;
  appendStaticOverlayEvent(out, overlay);
  return out;
}

// Cuts a keyframed overlay into one event per stretch between keyframes, each moving in a straight
// line from its start to its end state. Of the overlay's animation just the fades are kept;
// entrances by scale or slide, word reveals and loops are not written on this path.
void AssSubtitleWriter::appendOverlayEvents(std::string& out, const TextOverlay& overlay) const {
  if (overlay.keyframes.empty()) {
    appendStaticOverlayEvent(out, overlay);
    return;
  }
  const int64_t s = overlay.start;
  const int64_t e = overlay.end;
  // \move and the \t written here run linearly, so curved easing has to be turned into extra
  // keyframes first.
  const KeyframeList baked = bakeKeyframeEasing(overlay.keyframes);
  std::vector<int64_t> points{s, e};
  for (const Keyframe& k : baked) {
    // Keyframe times count from the overlay's start. For an overlay from 1000 to 3000 with
    // keyframes at 0, 500 and 2500, the points are 1000, 1500 and 3000.
    if (s + k.time > s && s + k.time < e) points.push_back(s + k.time);
  }
  std::sort(points.begin(), points.end());
  // Keyframes at the same time would make an event of no length. An overlay whose start equals its
  // end is left with one point and writes nothing.
  points.erase(std::unique(points.begin(), points.end()), points.end());

  const CaptionStyle& style = overlay.style;
  const std::string text =
      escaped(style.upperCase ? upperCased(overlay.text) : overlay.text, style);
  const std::string name = "T" + assFieldText(overlay.id);
  // Values for what the keyframes leave open: the overlay's own place and rotation at full scale
  // and opacity.
  const TransformSample fallback{1, overlay.rotation, 1, overlay.x, overlay.y};
  const auto [fadeIn, fadeOut] = animationFadeTimes(overlay.animation);
  // The same set of tags describes both ends of a stretch, so each property set at the start also
  // has a target in \t.
  const auto transform = [&style](const TransformSample& t) {
    const std::string scale = oneDecimal(t.scale * 100);
    return "\\fscx" + scale + "\\fscy" + scale + "\\frz" + oneDecimal(-t.rotation) +
           alphaTags(style, t.opacity);
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const int64_t u = points[i];
    const int64_t v = points[i + 1];
    const TransformSample a = interpolateKeyframes(baked.items(), u - s, fallback);
    const TransformSample b = interpolateKeyframes(baked.items(), v - s, fallback);
    char move[128];
    // Without times, \move spans the whole event.
    std::snprintf(move, sizeof move, "{\\an5\\move(%lld,%lld,%lld,%lld)",
                  std::llround(a.x * width_), std::llround(a.y * height_),
                  std::llround(b.x * width_), std::llround(b.y * height_));
    std::string block = move;
    block += transform(a);
    block += "\\t(0," + std::to_string(v - u) + "," + transform(b) + ")";
    if (style.bold) block += kBoldTag;
    const bool first = i == 0;
    const bool last = i + 2 == points.size();
    // Fades belong to the outer ends; in between they would make the text blink at each keyframe.
    // An overlay with a single stretch gets both.
    if ((first && fadeIn > 0) || (last && fadeOut > 0)) {
      block += "\\fad(" + std::to_string(first ? fadeIn : 0) + "," +
               std::to_string(last ? fadeOut : 0) + ")";
    }
    block += '}';
    block += text;
    appendDialogue(out, 1, u, v, name, block);
  }
}

void AssSubtitleWriter::appendStaticOverlayEvent(std::string& out,
                                                 const TextOverlay& overlay) const {
  const CaptionStyle& style = overlay.style;
  const std::string shown = style.upperCase ? upperCased(overlay.text) : overlay.text;
  // The words are split for every animation because the loop's start depends on their number.
  const std::vector<std::string> words = splitWords(shown);
  std::string block = "{\\an5" + positionTag(overlay.animation, overlay.x, overlay.y, true);
  if (overlay.rotation != 0) block += "\\frz" + oneDecimal(-overlay.rotation);
  if (style.bold) block += kBoldTag;
  block += entranceTags(overlay.animation, true, true);
  block += loopTransformTags(overlay, words.size());
  block += '}';
  const bool wordPop = overlay.animation == TextAnimation::wordPop;
  const std::string shownAlphas = alphaTags(style, 1);
  if (wordPop || overlay.animation == TextAnimation::typewriter) {
    // Word j appears at j steps, so with a step of 200 ms the third word comes at 400.
    const int64_t step = animationWordStep(overlay.end - overlay.start, words.size());
    for (std::size_t j = 0; j < words.size(); ++j) {
      const int64_t d = step * int64_t(j);
      const std::string ds = std::to_string(d);
      if (j > 0) block += ' ';
      if (wordPop) {
        // A later word starts invisible and switches to the style's alphas within 1 ms. At 400 ms
        // that is \t(400,401,...), with the scale growing from 50 to 100 between 400 and 550. A
        // word due at 0 needs no switch. Each word sets its own tags, since those of the word
        // before would carry over.
        block += d < 1 ? "{" + shownAlphas + "\\fscx50\\fscy50" : "{\\alpha&HFF&\\fscx50\\fscy50";
        if (d >= 1) block += "\\t(" + ds + "," + std::to_string(d + 1) + "," + shownAlphas + ")";
        block += "\\t(" + ds + "," + std::to_string(d + 150) + ",\\fscx100\\fscy100)}";
      } else if (d > 0) {
        block += "{\\alpha&HFF&\\t(" + ds + "," + std::to_string(d + 1) + "," + shownAlphas + ")}";
      }
      block += escaped(words[j], style);
    }
  } else {
    // Escaped as a whole, so the original spacing stays; the word-by-word branch joins the words
    // with single spaces instead.
    block += escaped(shown, style);
  }
  appendDialogue(out, 1, overlay.start, overlay.end, "T" + assFieldText(overlay.id), block);
}

}  // namespace tandrel
