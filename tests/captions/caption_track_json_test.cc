/*
 * Pins down the stored JSON form of caption tracks, lines and words. Text is parsed to Json, read
 * into records and written back, and the tests compare both the records and the written text.
 * Reading treats bad input in three ways: unknown names fall back to a default, malformed words
 * are dropped from their line, and other wrong types or missing required keys throw JsonReadError.
 * A change to the reader or writer has to keep these apart, since documents already stored depend
 * on them.
 */
#include <string>

#include <gtest/gtest.h>

#include "captions/caption_track.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

CaptionTrack read(const std::string& text) { return captionTrackFromJson(Json::parse(text)); }

// Every field of every caption record set to a value other than its default,
// in the writer's key order.
constexpr const char* kRichTrack = R"({
  "on": true,
  "style": {"font": "Impact", "size": 90.5, "bold": false, "italic": true, "color": 4294967295,
            "hl": 4281519410, "outline": 4278190335, "outlineW": 3.5, "shadow": 2147483903,
            "shadowD": 0.0, "box": 3422552064, "upper": true},
  "hl": "popWord", "words": 6, "y": 0.6, "x": 0.25,
  "kw": ["Gratis", "promo"],
  "la": "wordPop",
  "tr": {
    "lang": "en", "mode": "replace",
    "seg": {"asset-1": [{"s": 100, "e": 900, "w": [{"s": 100, "e": 400, "t": "hello", "c": 0.75},
                                                   {"s": 400, "e": 900, "t": "world"}]}],
            "asset-2": []},
    "gl": ["Quorvel"],
    "style": {"font": "Arial", "size": 40.0, "bold": true, "italic": false, "color": 4294967295,
              "hl": 4294956554, "outline": 4278190080, "outlineW": 2.0, "shadow": 2147483648,
              "shadowD": 1.0, "upper": false},
    "y": 0.9, "hl": "activeWord"
  },
  "li": [
    {"id": "cap1", "s": 0, "e": 1200,
     "w": [["Halo", 0, 300], ["semua", 300, 700, 5000, 5400]],
     "tr": [["Hello", 0, 300, 5000, 5300], ["all", 300, 700, null, null, 0]],
     "a": "asset-1", "sg": "seg-1", "so": -40, "eo": 60, "sh": 25,
     "style": {"font": "Arial Black", "size": 80.0, "bold": true, "italic": false,
               "color": 4294967295, "hl": 4294956554, "outline": 4278190080, "outlineW": 8.0,
               "shadow": 2147483648, "shadowD": 2.0, "upper": true},
     "y": 0.4, "px": 0.3, "la": "none", "tk": "cap-2"},
    {"id": "cap2", "s": 1200, "e": 2000, "w": [], "so": 0, "eo": 0, "sh": 0}
  ],
  "sync": true,
  "ed": true
})";

TEST(CaptionTrackJson, RichTrackRoundTripsToTheIdenticalText) {
  const Json stored = Json::parse(kRichTrack);
  const CaptionTrack track = captionTrackFromJson(stored);
  // Comparing the dumped text makes key order and the form of numbers count: 40 in place of 40.0
  // would fail here.
  EXPECT_EQ(toJson(track).dump(), stored.dump());
  EXPECT_EQ(captionTrackFromJson(toJson(track)), track);

  // Spot checks that the values landed in their fields, not only in the text.
  EXPECT_EQ(track.style.color, 0xFFFFFFFF);
  // The text stores colours as unsigned decimals: 3422552064 is 204 times 2^24, that is
  // 0xCC000000.
  EXPECT_EQ(track.style.boxColor, 0xCC000000);
  ASSERT_TRUE(track.lines);
  const CaptionLine& first = (*track.lines)[0];
  // The line's own "none" is a stored value and is not replaced by the track's "wordPop".
  EXPECT_EQ(first.animation, TextAnimation::none);
  // A word is an array of text, start, end, source start and source end, so the fourth entry of
  // "semua" is 5000.
  EXPECT_EQ(first.words[1].sourceStart, 5000);
  // The trailing 0 in ["all", 300, 700, null, null, 0] marks the word as untranslated, and the two
  // nulls leave it without source times.
  EXPECT_TRUE(first.translatedWords[1].untranslated);
  EXPECT_FALSE(first.translatedWords[1].hasSourceTimes());
  EXPECT_EQ(track.translation->segments.find("asset-1")->front().words[0].confidence, 0.75);
}

TEST(CaptionTrackJson, DefaultTrackWritesTheMinimalKeysAndReadsBackEqual) {
  const Json json = toJson(CaptionTrack{});
  // Optional parts such as "x", "kw", "la", "tr", "li", "ed" and the style's "box" are left out
  // when unset, while "hl", "words" and "sync" are written even at their defaults.
  EXPECT_EQ(json.dump(),
            R"({"on":false,"style":{"font":"Arial","size":72.0,"bold":true,"italic":false,)"
            R"("color":4294967295,"hl":4294956554,"outline":4278190080,"outlineW":6.0,)"
            R"("shadow":2147483648,"shadowD":2.0,"upper":false},"hl":"karaoke","words":4,)"
            R"("y":0.72,"sync":false})");
  EXPECT_EQ(captionTrackFromJson(json), CaptionTrack{});
  // An empty object reads as the default track, so no top-level key is required.
  EXPECT_EQ(read("{}"), CaptionTrack{});
}

TEST(CaptionTrackJson, EmptyLineListIsKeptApartFromNoLines) {
  CaptionTrack track;
  // An empty list that is set differs from no list at all: it is written as "li": [] and must come
  // back set.
  track.lines = SharedList<CaptionLine>{};
  const Json json = toJson(track);
  EXPECT_EQ(json["li"], Json::array());
  const CaptionTrack back = captionTrackFromJson(json);
  ASSERT_TRUE(back.lines);
  EXPECT_TRUE(back.lines->empty());
}

TEST(CaptionTrackJson, SyncOfOlderDocumentsFollowsOnAndStoredLines) {
  struct Case {
    const char* json;
    bool synced;
    bool hasLines;
  };
  // Without a "sync" key, a track counts as synced when it is on and has no "li" key. Even an
  // unreadable "li" such as {"x":1} prevents that, though it yields no lines. A stored "sync"
  // decides by itself, as the last case shows.
  for (const auto& c :
       {Case{R"({"on":true})", true, false}, Case{R"({"on":true,"li":[]})", false, true},
        Case{R"({"on":false})", false, false}, Case{R"({"on":true,"li":{"x":1}})", false, false},
        Case{R"({"on":true,"sync":false})", false, false}}) {
    const CaptionTrack track = read(c.json);
    EXPECT_EQ(track.synced, c.synced) << c.json;
    EXPECT_EQ(track.lines.has_value(), c.hasLines) << c.json;
  }
}

TEST(CaptionTrackJson, UnknownNamesFallBackAndTimesAreTruncated) {
  const CaptionTrack track = read(R"({
    "hl": "rainbow", "la": 7,
    "tr": {"mode": "sideBySide", "hl": "glow"},
    "li": [{"id": "b", "s": 2000.9, "e": 2500, "la": "spin", "so": -12.7},
           {"id": "a", "s": 1000, "e": 1500.5}]})");
  // The fallback depends on the place: an unknown highlight becomes karaoke on the track but none
  // in the translation.
  EXPECT_EQ(track.highlight, CaptionHighlight::karaoke);
  EXPECT_EQ(track.lineAnimation, TextAnimation::none);
  EXPECT_EQ(track.translation->mode, CaptionTranslationMode::bilingual);
  EXPECT_EQ(track.translation->highlight, CaptionHighlight::none);
  // A translation stored without a style gets the translation's own default, not the track's
  // style.
  EXPECT_EQ(track.translation->style, translationCaptionStyle());
  ASSERT_EQ(track.lines->size(), 2u);
  EXPECT_EQ((*track.lines)[0].id, "a");  // sorted by start
  EXPECT_EQ((*track.lines)[0].end, 1500);
  EXPECT_EQ((*track.lines)[1].start, 2000);
  // Truncation goes towards zero, so -12.7 becomes -12 and not -13.
  EXPECT_EQ((*track.lines)[1].startOffset, -12);
  // On a line an unknown animation leaves the field unset, which differs from a stored "none".
  EXPECT_FALSE((*track.lines)[1].animation);
}

TEST(CaptionTrackJson, WrongTypesAndMissingRequiredKeysFailTheRead) {
  // Some near misses are rejected on purpose: 4.5 words are not truncated as times are, and a
  // colour must be an integer, so 4294967295.0 fails. A translation segment needs its "w" key,
  // whereas a caption line may omit it. A word with a valid text, start and end still fails the
  // read when its source start is a string.
  for (const char* json : {
           R"({"on": "yes"})",
           R"({"words": 4.5})",
           R"({"style": {"size": "big"}})",
           R"({"style": {"color": 4294967295.0}})",
           R"({"style": {"box": "black"}})",
           R"({"style": []})",
           R"({"kw": ["a", 3]})",
           R"({"tr": "en"})",
           R"({"li": [{"s": 0, "e": 100}]})",
           R"({"li": [{"id": "a", "e": 100}]})",
           R"({"li": [{"id": "a", "s": 0}]})",
           R"({"li": [{"id": 5, "s": 0, "e": 100}]})",
           R"({"li": ["cap1"]})",
           R"({"li": [{"id": "a", "s": 0, "e": 100, "y": "top"}]})",
           R"({"li": [{"id": "a", "s": 0, "e": 100, "w": [["x", 0, 1, "later", 5]]}]})",
           R"({"tr": {"seg": {"a": null}}})",
           R"({"tr": {"seg": {"a": [{"s": 0, "w": []}]}}})",
           R"({"tr": {"seg": {"a": [{"s": 0, "e": 5}]}}})",
           R"({"tr": {"seg": {"a": [{"s": 0, "e": 5, "w": [{"s": 0, "e": 5}]}]}}})",
       }) {
    EXPECT_THROW(read(json), JsonReadError) << json;
  }
}

TEST(CaptionWordJson, CompactFormsReadAndWriteBack) {
  for (const char* text : {R"(["hi", 0, 300])", R"(["hi", 0, 300, 1200, 1500])",
                           R"(["hi", 0, 300, null, null, 0])", R"(["hi", 0, 300, 1200, null, 0])",
                           R"(["hi", 0, 300, 1200, null])", R"(["hi", 0, 300, null, 1500])"}) {
    const auto word = captionWordFromJson(Json::parse(text));
    ASSERT_TRUE(word) << text;
    // Parsed values are compared, so the spaces in the text do not matter. One known source time
    // beside a null must survive as it is: 1200 with null may not become two nulls.
    EXPECT_EQ(toJson(*word), Json::parse(text)) << text;
  }
  const auto fractional = captionWordFromJson(Json::parse(R"(["a", 10.9, 20.2, 30.5, 40.5])"));
  EXPECT_EQ(toJson(*fractional), Json::parse(R"(["a", 10, 20, 30, 40])"));
}

TEST(CaptionWordJson, InvalidWordsAreDroppedAndTheOthersKept) {
  const CaptionLine line = captionLineFromJson(Json::parse(R"({"id": "a", "s": 0, "e": 900,
      "w": [["one", 0, 100], ["two", "100", 200], ["three", 200], [3, 0, 100], "four",
            ["five", 300, 400]]})"));
  // Each dropped word breaks one of the first three entries or the array form: a start given as a
  // string, a missing end, a number as text, and a bare string. The read does not throw, and the
  // remaining words keep their order.
  ASSERT_EQ(line.words.size(), 2u);
  EXPECT_EQ(line.words[0].text, "one");
  EXPECT_EQ(line.words[1].text, "five");
}

}  // namespace
}  // namespace tandrel
