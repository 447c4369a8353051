/*
 * Compares the ASS text that AssSubtitleWriter produces for caption tracks and text overlays with
 * expected lines and fragments. Most tests share one const writer with a 1080 × 1920 frame and a
 * fixed face table, so sizes and positions don't depend on the fonts installed. A test builds cues
 * or overlays with times in milliseconds, asks for a style line, events or a whole script, and
 * splits the result into Dialogue lines where single events matter. Expected colours are in ASS
 * order, blue, green, red, with alpha 00 as opaque and FF as invisible.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/caption_track.h"
#include "timeline/ass_subtitle_writer.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

// The faces the preview would draw, as a fixed table: a family that is not
// installed comes out as another face, named by its own family.
FontFace faceFor(const std::string& family, int weight, bool /*italic*/) {
  // A style line's font size is the style's size times emFactor: the default 72 gives 72 × 1.362 =
  // 98.064 in bold and 72 × 1.5 = 108 otherwise. Because the factors differ, the size shows which
  // weight was asked for.
  if (family == "Arial") return {.family = "Noto Sans", .emFactor = weight >= 700 ? 1.362 : 1.5};
  // Only 800 leads to the separate family, so the Montserrat check also fails if a bold style asks
  // for 700.
  if (family == "Montserrat" && weight == 800) {
    return {.family = "Montserrat ExtraBold", .emFactor = 1.562};
  }
  if (family == "Noto Sans CJK SC") return {.family = family, .emFactor = 1.448};
  return {.family = family, .emFactor = 1};
}

const AssSubtitleWriter kWriter(1080, 1920, faceFor);

// Words are start, end and text. The cue's own start and end keep their defaults, and events then
// run from the first word's start to the last word's end; tests that need a lead-in or a tail set
// them afterwards.
CaptionCue cueOf(std::vector<std::tuple<int64_t, int64_t, std::string>> words) {
  CaptionCue cue;
  for (auto& [s, e, t] : words) cue.words.push_back({s, e, t});
  return cue;
}

std::vector<std::string> dialogues(const std::string& script) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = script.find("Dialogue: ", at)) != std::string::npos) {
    // On a last line without a newline this is npos: substr then takes the rest of the text, and
    // the next find, starting at npos, ends the loop.
    const std::size_t end = script.find('\n', at);
    lines.push_back(script.substr(at, end - at));
    at = end;
  }
  return lines;
}

// The search resumes one character after a hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The style keeps its defaults, bold among them, so caption events carry \b800 unless a test turns
// bold off.
CaptionTrack trackWith(CaptionHighlight highlight, TextAnimation animation = TextAnimation::none) {
  CaptionTrack track;
  track.enabled = true;
  track.highlight = highlight;
  track.lineAnimation = animation;
  return track;
}

TEST(AssWriter, ScriptLayoutAndDefaultStyleLine) {
  CaptionTrack track = trackWith(CaptionHighlight::karaoke);
  // With true the highlight colour is primary and white is secondary; with false they change
  // places, as the next style line shows. ASS karaoke draws a word in the secondary colour until
  // its turn and in the primary one from then on.
  EXPECT_EQ(kWriter.styleLine("Caption", track.style, true),
            "Style: Caption,Noto Sans,98.064,&H000AD6FF,&H00FFFFFF,&H00000000,&H7F000000,-1,0,0,0,"
            "100,100,0,0,1,6.0,2.0,5,40,40,0,1");
  CaptionStyle boxed;
  boxed.boxColor = 0xCC112233;
  boxed.bold = false;
  // The box colour is stored as alpha, red, green, blue. ASS reverses the colour bytes and counts
  // alpha as transparency: CC becomes FF - CC = 33, and 112233 becomes 332211. A box also switches
  // BorderStyle from 1 to 3 and drops the shadow to 0.
  EXPECT_EQ(
      kWriter.styleLine("B", boxed, false),
      "Style: B,Noto Sans,108.000,&H00FFFFFF,&H000AD6FF,&H33332211,&H7F000000,0,0,0,0,100,100,"
      "0,0,3,6.0,0.0,5,40,40,0,1");
  // The face that draws the weight is named: libass takes the 700 face of
  // "Montserrat" for any bold.
  CaptionStyle montserrat;
  montserrat.font = "Montserrat";
  EXPECT_EQ(kWriter.styleLine("M", montserrat, false).substr(0, 36),
            "Style: M,Montserrat ExtraBold,112.46");
  // Without a resolver the stored family at its size.
  EXPECT_EQ(AssSubtitleWriter(1080, 1920).styleLine("P", CaptionStyle{}, false).substr(0, 23),
            "Style: P,Arial,72.000,&");
  // A comma in a family or an id would shift every later field.
  CaptionStyle comma;
  comma.font = "Open Sans, Bold";
  // A comma turns into one space and the space after it stays, hence the two spaces before Bold.
  EXPECT_EQ(kWriter.styleLine("T a,b", comma, false).substr(0, 30),
            "Style: T a b,Open Sans  Bold,7");

  // Fallback runs are sized by their own face's factor.
  const std::string cjk =
      kWriter.captionEvents(trackWith(CaptionHighlight::none),
                            std::vector<CaptionCue>{cueOf({{0, 500, "日本 ok"}})}, "Caption");
  // 72 × 1.448 = 104.256 for the CJK run, which keeps its trailing space. The empty \fn and \fs
  // then return to the style's own family and size for the Latin text.
  EXPECT_NE(cjk.find("{\\fnNoto Sans CJK SC\\fs104.256}日本 {\\fn\\fs}ok"), std::string::npos)
      << cjk;

  // With nothing to show, the script still has its full header and both Format lines, but no Style
  // or Dialogue line.
  const std::string empty = kWriter.build(CaptionTrack{}, {}, std::nullopt, {}, {});
  EXPECT_EQ(empty,
            "[Script Info]\nScriptType: v4.00+\nPlayResX: 1080\nPlayResY: 1920\nWrapStyle: 2\n"
            "ScaledBorderAndShadow: yes\nYCbCr Matrix: TV.709\n\n[V4+ Styles]\nFormat: Name, "
            "Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
            "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
            "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n\n[Events]\nFormat: Layer, "
            "Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");

  std::vector<CaptionCue> cues{cueOf({{0, 500, "a"}}), cueOf({{600, 900, "b"}})};
  // A cue with its own style gets a style line named after its index in the track, here CaptionL1;
  // the first cue stays on the shared Caption style.
  cues[1].style = CaptionStyle{};
  cues[1].style->font = "Serif";
  CaptionTrack second = trackWith(CaptionHighlight::none);
  TextOverlay overlay;
  overlay.id = "t1";
  overlay.text = "hi";
  overlay.start = 0;
  overlay.end = 1000;
  const std::string script =
      kWriter.build(track, cues, second, std::vector<CaptionCue>{cueOf({{0, 500, "x"}})},
                    std::vector<TextOverlay>{overlay});
  for (const char* style :
       {"Style: Caption,", "Style: CaptionL1,Serif", "Style: Caption2,", "Style: Tt1,"}) {
    EXPECT_NE(script.find(style), std::string::npos) << style;
  }
  const auto events = dialogues(script);
  // Two cues of the first track, one of the second, then the overlay. Captions are on layer 0 and
  // overlays on layer 1, so overlays are drawn above captions.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].substr(0, 48), "Dialogue: 0,0:00:00.60,0:00:00.90,CaptionL1,,0,0");
  EXPECT_NE(events[2].find(",Caption2,"), std::string::npos);
  EXPECT_EQ(events[3].substr(0, 41), "Dialogue: 1,0:00:00.00,0:00:01.00,Tt1,,0,");
}

TEST(AssWriter, KaraokeTimingLeadInAndKeywords) {
  CaptionTrack track = trackWith(CaptionHighlight::karaoke);
  track.keywords = {"Promo"};
  // A word's \k length reaches to the next word's start, so pauses belong to the word before: buy
  // gets 1350 - 1000 = 350 ms, or 35 cs, not 30. The last word ends at its own end. The keyword
  // matches despite its capital and the exclamation mark; both its colours are set to the
  // highlight so that it stands out before its turn too, and both are restored after it.
  CaptionCue cue = cueOf({{1000, 1300, "buy"}, {1350, 1400, "promo!"}, {1400, 1900, "now"}});
  cue.start = 500;
  cue.lineId = "cap1";
  const auto events =
      dialogues(kWriter.captionEvents(track, std::vector<CaptionCue>{cue}, "Caption"));
  ASSERT_EQ(events.size(), 1u);
  // The event starts at the cue; the first word waits 50 cs for its turn.
  EXPECT_EQ(events[0],
            "Dialogue: 0,0:00:00.50,0:00:01.90,Caption,,0,0,0,,{\\an5\\pos(540,1382)\\b800}"
            "{\\k50}{\\k35}buy {\\k5}{\\c&H0AD6FF&\\2c&H0AD6FF&}promo!{\\c&H0AD6FF&\\2c&HFFFFFF&} "
            "{\\k50}now");
}

TEST(AssWriter, WordModesGiveOneEventPerWord) {
  CaptionTrack track = trackWith(CaptionHighlight::popWord, TextAnimation::fade);
  track.style.bold = false;
  CaptionCue cue =
      cueOf({{0, 400, "one"}, {400, 800, "two"}, {800, 1200, "three"}, {1200, 1600, "four"}});
  cue.start = 0;
  // The last word ends at 1600, but its event stays up until the cue's end at 1700.
  cue.end = 1700;
  const auto events = dialogues(kWriter.captionEvents(track, std::vector<CaptionCue>{cue}, "C"));
  ASSERT_EQ(events.size(), 4u);
  // The fade is split over the cue's events: only the first fades in and only the last fades out.
  // With a full fade in each event the line would blink at each change of word.
  EXPECT_NE(events[0].find("\\fad(250,0)"), std::string::npos);
  EXPECT_NE(events[3].find("\\fad(0,250)"), std::string::npos);
  EXPECT_EQ(count(events[1] + events[2], "\\fad"), 0u);
  EXPECT_EQ(events[3].substr(10, 24), "0,0:00:01.20,0:00:01.70,");
  // The current word starts at 125 % in the highlight colour and shrinks to normal in 150 ms. The
  // tags after it reset colour and scale, which would otherwise carry on into the following words.
  EXPECT_NE(events[1].find("{\\c&H0AD6FF&\\fscx125\\fscy125\\t(0,150,\\fscx100\\fscy100)}two"
                           "{\\c&HFFFFFF&\\fscx100\\fscy100}"),
            std::string::npos);
  EXPECT_EQ(count(events[1], "\\b800"), 0u);
}

// Times round to the nearest centisecond (half up) in every highlight mode:
// 995 ms is 1.00 s, 1995 ms 2.00 s and 2004 ms 2.00 s; karaoke lengths too.
TEST(AssWriter, TimesRoundToCentiseconds) {
  // The middle word lasts 9 ms and both its ends round to 2.00 s; the word modes still write its
  // event, with equal start and end.
  CaptionCue cue = cueOf({{1000, 1995, "a"}, {1995, 2004, "b"}, {2004, 2995, "c"}});
  cue.start = 995;
  struct Case {
    CaptionHighlight highlight;
    std::vector<std::string> times;  // start,end of each event
  };
  const Case cases[] = {
      {CaptionHighlight::none, {"0:00:01.00,0:00:03.00"}},
      {CaptionHighlight::karaoke, {"0:00:01.00,0:00:03.00"}},
      {CaptionHighlight::activeWord,
       {"0:00:01.00,0:00:02.00", "0:00:02.00,0:00:02.00", "0:00:02.00,0:00:03.00"}},
      {CaptionHighlight::popWord,
       {"0:00:01.00,0:00:02.00", "0:00:02.00,0:00:02.00", "0:00:02.00,0:00:03.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.highlight));
    const auto events =
        dialogues(kWriter.captionEvents(trackWith(c.highlight), std::vector<CaptionCue>{cue}, "C"));
    ASSERT_EQ(events.size(), c.times.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      // The 12 characters skipped are "Dialogue: 0,", and the 21 compared are the two times with
      // the comma between them.
      EXPECT_EQ(events[i].substr(12, 21), c.times[i]) << events[i];
    }
    // Karaoke lengths are rounded from the milliseconds, not taken from rounded times: b keeps \k1
    // although its rounded start and end are equal.
    if (c.highlight == CaptionHighlight::karaoke) {
      // A 5 ms lead is half a centisecond; 995 ms is 99.5, 9 ms 0.9, 991 ms 99.1.
      EXPECT_NE(events[0].find("{\\k1}{\\k100}a {\\k1}b {\\k99}c"), std::string::npos) << events[0];
    }
  }
}

// A new event restarts tag times at zero, so a later word's event must begin with the state the
// entrance has reached and animate only what is left of it.
TEST(AssWriter, LaterWordEventsContinueTheEntrance) {
  struct Case {
    TextAnimation animation;
    const char* tags;  // of the second word's event, 120 ms into the entrance
  };
  // Worked at 120 ms: the 250 ms fade has 52 % to go, so alpha is 255 × 0.52 = 133, hex 85, and
  // the half transparent shadow is at C2, with 130 ms left. The slide has 180 of 300 ms left, so
  // 60 % of its 96 px offset remains: 1382 + 58 = 1440. The pop has 60 of 180 ms left.
  const Case cases[] = {
      {TextAnimation::fade,
       "{\\an5\\pos(540,1382)\\1a&H85&\\3a&H85&\\4a&HC2&\\t(0,130,\\1a&H00&\\3a&H00&\\4a&H7F&)"
       "\\b800}"},
      {TextAnimation::pop,
       "{\\an5\\pos(540,1382)\\fscx86.7\\fscy86.7\\t(0,60,\\fscx100\\fscy100)\\b800}"},
      {TextAnimation::slideUp, "{\\an5\\move(540,1440,540,1382,0,180)\\b800}"},
      {TextAnimation::none, "{\\an5\\pos(540,1382)\\b800}"},
  };
  for (const Case& c : cases) {
    // The active word mode suits the check on the third event: the pop mode writes a \t(0,150) of
    // its own, which the search for \t(0 would find.
    const CaptionTrack track = trackWith(CaptionHighlight::activeWord, c.animation);
    const CaptionCue cue = cueOf({{0, 120, "a"}, {120, 400, "b"}, {400, 900, "c"}});
    const auto events =
        dialogues(kWriter.captionEvents(track, std::vector<CaptionCue>{cue}, "Caption"));
    ASSERT_EQ(events.size(), 3u);
    // Skips the margins and the empty effect field, then compares only as many characters as there
    // are expected tags, because the word text follows.
    EXPECT_EQ(events[1].substr(events[1].find(",,0,0,0,,") + 9, std::string(c.tags).size()), c.tags)
        << events[1];
    EXPECT_EQ(events[2].find("\\t(0"), std::string::npos) << events[2];  // 400 ms: past it
  }
}

TEST(AssWriter, OverlaysPositionsLoopsAndReveals) {
  TextOverlay overlay;
  overlay.id = "o";
  overlay.text = "Go {now}";
  overlay.start = 1000;
  overlay.end = 2000;
  overlay.animation = TextAnimation::slideUp;
  overlay.y = 0.5;
  overlay.style.bold = false;
  // The slide starts 5 % of the height below its target: 0.05 × 1920 = 96, so from 1056 to 960.
  EXPECT_EQ(kWriter.positionTag(TextAnimation::slideUp, 0.5, 0.5),
            "\\move(540,1056,540,960,0,300)");
  // Braces would open an override block in ASS, so they are written as their full-width forms and
  // stay visible.
  EXPECT_EQ(kWriter.staticTextOverlayEvent(overlay),
            "Dialogue: 1,0:00:01.00,0:00:02.00,To,,0,0,0,,{\\an5\\move(540,1056,540,960,0,300)"
            "\\fad(200,200)}Go \uFF5Bnow\uFF5D\n");

  overlay.animation = TextAnimation::none;
  overlay.loop = TextLoop::wiggle;
  overlay.rotation = 10;
  // ASS turns counter-clockwise for positive angles, so a rotation of 10 is written as -10, and
  // the wiggle swings 4 degrees to either side of it.
  EXPECT_EQ(loopTransformTags(overlay, 2),
            "\\t(0,400,\\frz-14.0)\\t(400,800,\\frz-10.0)\\t(800,1200,\\frz-6.0)");
  overlay.loop = TextLoop::pulse;
  overlay.animation = TextAnimation::pop;
  // The pulse waits for the 180 ms pop entrance, since both animate the same scale and would
  // overlap.
  EXPECT_EQ(loopTransformTags(overlay, 2),
            "\\t(180,580,\\fscx108.0\\fscy108.0)\\t(580,980,\\fscx100.0\\fscy100.0)"
            "\\t(980,1380,\\fscx108.0\\fscy108.0)");
  overlay.animation = TextAnimation::wordPop;
  // The pulse is dropped here, as word pop sets the scale word by word itself.
  EXPECT_EQ(loopTransformTags(overlay, 2), "");

  overlay.loop = TextLoop::none;
  overlay.rotation = 0;
  overlay.text = "a b c";
  // Step min(220, floor(1000 × 0.6 / 3)) = 200.
  const std::string pop = kWriter.staticTextOverlayEvent(overlay);
  // Shown words return to the style's own alphas (the shadow's is 50 %).
  EXPECT_NE(
      pop.find("{\\1a&H00&\\3a&H00&\\4a&H7F&\\fscx50\\fscy50\\t(0,150,\\fscx100\\fscy100)}a "
               "{\\alpha&HFF&\\fscx50\\fscy50\\t(200,201,\\1a&H00&\\3a&H00&\\4a&H7F&)\\t(200,350,"
               "\\fscx100\\fscy100)}b"),
      std::string::npos)
      << pop;
  // Typewriter reveals words at the same 200 ms steps as word pop but without scaling. The 1 ms
  // transform makes a word appear at once.
  overlay.animation = TextAnimation::typewriter;
  EXPECT_NE(
      kWriter.staticTextOverlayEvent(overlay).find(
          "}a {\\alpha&HFF&\\t(200,201,\\1a&H00&\\3a&H00&\\4a&H7F&)}b {\\alpha&HFF&\\t(400,401"),
      std::string::npos);
}

TEST(AssWriter, KeyframedOverlaysMoveBetweenKeys) {
  TextOverlay overlay;
  overlay.id = "k";
  overlay.text = "line\none";
  overlay.start = 0;
  overlay.end = 2000;
  overlay.animation = TextAnimation::fade;
  Keyframe a;
  a.time = 0;
  a.x = 0.25;
  a.y = 0.5;
  a.width = 1;
  // Copying the first key keeps y at 0.5, so the move is purely horizontal.
  Keyframe b = a;
  b.time = 1000;
  b.x = 0.75;
  b.width = 2;
  b.opacity = 0.5;
  b.rotation = 90;
  overlay.keyframes = {a, b};
  const auto events = dialogues(kWriter.textOverlayEvents(overlay));
  // Two keys give one event between them and one that holds the last key from 1000 to the
  // overlay's end at 2000.
  ASSERT_EQ(events.size(), 2u);
  // Between the keys, x goes from 0.25 × 1080 = 270 to 810, and width 1 to 2 scales both axes from
  // 100 to 200. Opacity 0.5 gives alpha 80 for text and outline and BF for the shadow, which
  // starts at 7F. The line break becomes \N, because a raw newline would end the Dialogue line.
  EXPECT_EQ(
      events[0],
      "Dialogue: 1,0:00:00.00,0:00:01.00,Tk,,0,0,0,,{\\an5\\move(270,960,810,960)\\fscx100.0"
      "\\fscy100.0\\frz0.0\\1a&H00&\\3a&H00&\\4a&H7F&\\t(0,1000,\\fscx200.0\\fscy200.0\\frz-90.0"
      "\\1a&H80&\\3a&H80&\\4a&HBF&)"
      "\\b800\\fad(250,0)}line\\None");
  EXPECT_NE(events[1].find("\\move(810,960,810,960)"), std::string::npos);
  EXPECT_NE(events[1].find("\\fad(0,250)"), std::string::npos);
}

}  // namespace
}  // namespace tandrel
