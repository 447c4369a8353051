/*
 * Pins down the JSON form of a ReelComposition in both directions: which keys are written, and
 * which texts are read, repaired or refused. Text enters through decode and leaves through encode
 * or toJson, and results are compared as whole values or field by field. Bad input has two
 * outcomes, and the tests hold the border between them: some of it throws JsonReadError, while
 * some out-of-range numbers and unknown names are clamped or replaced by a default. Reading also
 * places items on default tracks, so a decoded composition can hold tracks its text does not
 * mention.
 */
#include <gtest/gtest.h>

#include "core/json_read.h"
#include "rich_composition.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// Keeps the object's own iteration order, so comparing the result with a vector checks order as
// well as presence. The order expected below is not alphabetical, so Json has to keep keys as they
// were inserted.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

ReelComposition decode(const std::string& text) { return decodeReelComposition(text); }

TEST(CompositionJson, RichCompositionSurvivesARoundTrip) {
  const ReelComposition rich = testing::richComposition();
  const std::string text = encode(rich);
  const ReelComposition read = decode(text);
  // Equal structs show that no field was lost on reading; equal texts show that writing is stable,
  // key order included.
  EXPECT_EQ(read, rich);
  EXPECT_EQ(encode(read), text);
  // ARGB colours above 2^31 stay integers.
  EXPECT_NE(text.find(R"("bg":4294967295)"), std::string::npos);
  // 0xFF0000FF is 4278190335, which does not fit a signed 32-bit integer.
  EXPECT_EQ(read.videos[0].chromaKey->color, 0xFF0000FF);
}

TEST(CompositionJson, DefaultCompositionWritesOnlyTheAlwaysKeys) {
  const Json json = toJson(ReelComposition{});
  EXPECT_EQ(keysOf(json),
            (std::vector<std::string>{"v", "captions", "texts", "images", "fx", "audio", "mix",
                                      "bg", "tracks", "videos", "effects"}));
  EXPECT_EQ(json["v"], 3);
  // 4278190080 is 0xFF000000, opaque black in ARGB.
  EXPECT_EQ(json["bg"], 4278190080LL);
  for (const auto& text : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    EXPECT_EQ(decodeReelComposition(text), ReelComposition{});
  }
  // Any version, or none, reads the same and writes version 3.
  EXPECT_EQ(encode(decode(R"({"v":7})")), encode(ReelComposition{}));
}

TEST(CompositionJson, ReadsThatMustFail) {
  // The texts are kept small so that the throw comes from the defect under test. Several differ
  // from accepted input by a detail: the kind "Video" fails where "video" is read, and
  // 4278190080.0 fails as a colour where 4278190080 passes.
  const std::vector<std::string> texts = {
      "not json",
      "[1,2]",
      R"({"texts":{}})",
      R"({"texts":[null]})",
      R"({"texts":[{"id":"t","s":0,"e":10}]})",
      R"({"texts":[{"id":"t","text":"x","s":"0","e":10}]})",
      R"({"tracks":[{"id":"a","kind":"Video"}]})",
      R"({"tracks":[{"id":"a"}]})",
      R"({"tracks":[{"id":"a","kind":"video","hid":1}]})",
      R"({"effects":[{"id":"e","type":"sparkle","s":0,"d":10}]})",
      R"({"videos":[{"id":"v","path":"p","s":0,"d":10,"efx":[{"type":"sparkle"}]}]})",
      R"({"videos":[{"id":"v","path":"p","s":0,"d":10,"kf":[5]}]})",
      R"({"videos":[{"id":"v","path":"p","s":0,"d":10,"x":"left"}]})",
      R"({"audio":[{"id":"a","path":"p","role":"speech","s":0,"d":10}]})",
      R"({"audio":[{"id":"a","path":"p","role":"music","s":0,"d":10,"rmx":[[1]]}]})",
      R"({"audio":[{"id":"a","path":"p","role":"music","s":0,"d":10,"vk":[[0,null]]}]})",
      R"({"cmp":{"c1":{"c":[{"id":"s","asset":"a","type":"intro","s":0,"e":1}]}}})",
      R"({"cmp":{"c1":{"c":[{"id":"s","asset":"a","type":"hook","s":0}]}}})",
      R"({"cmp":{"c1":null}})",
      R"({"fx":{"s1":[]}})",
      R"({"fx":{"s1":{"lvl":[1,"2"]}}})",
      R"({"fx":{"s1":{"stb":{"p":[[0,1]]}}}})",
      R"({"bg":4278190080.0})",
      R"({"mk":[100,null]})",
      R"({"gaps":{"s1":null}})",
      R"({"mc":{"master":"a","offsets":{"b":null}}})",
      R"({"grp":["a"]})",
      R"({"captions":[]})",
      R"({"mix":5})",
      R"({"texts":[{"id":"t","text":"x","s":0,"e":10,"style":"bold"}]})",
      R"({"mix":{"duck":"yes"}})",
      R"({"videos":[{"id":"v","path":"p","s":0,"d":10,"ck":{"c":4278255360.5}}]})",
  };
  for (const auto& text : texts) {
    EXPECT_THROW(decode(text), JsonReadError) << text;
  }
}

TEST(CompositionJson, FallbacksAndClampsOnReading) {
  // All these oddities sit in one text, so a single one that threw would fail the whole test.
  const ReelComposition c = decode(R"({
    "main":{"id":"other","kind":"audio","mute":true},
    "gaps":{"a":0,"b":0.9,"c":1.7},
    "mk":[500,100,500.8],
    "mc":{"offsets":{"b":10}},
    "cbg":{"f":"gradient","b":250},
    "mix":{"dd":-40,"sp":3},
    "tracks":[{"id":"t","kind":"audio","gain":5,"pan":-3}],
    "fx":{"s1":{"tr":"spin","trMs":250.9,"flt":"sepia","crv":"wobble"}},
    "videos":[{"id":"v","path":"p","s":0,"d":10,"spd":10,"flt":"x","blend":"x","ck":"green","acr":{"m":"x","k":[[0,0.5]]}}],
    "images":[{"id":"i","path":"p","s":0,"e":10}],
    "texts":[{"id":"t","text":"x","s":0,"e":10,"anim":5}]
  })");
  // The id and kind given for the main track are ignored and its fixed ones stay; the mute flag is
  // taken over.
  EXPECT_EQ(c.mainTrack.id, "__main__");
  EXPECT_EQ(c.mainTrack.kind, TrackKind::video);
  EXPECT_TRUE(c.mainTrack.muted);
  // Fractions are cut before zero gaps are dropped: 0.9 becomes 0 and disappears, 1.7 becomes 1
  // and stays.
  EXPECT_EQ(c.gaps.entries(), (std::map<std::string, int64_t>{{"c", 1}}));
  // Markers are cut to whole numbers and sorted, but duplicates stay: 500.8 becomes a second 500.
  EXPECT_EQ(c.markers.items(), (std::vector<int64_t>{100, 500, 500}));
  // Offsets without a master give no multicam at all, not an error.
  EXPECT_FALSE(c.multicam);
  ASSERT_TRUE(c.canvasBackground);
  EXPECT_EQ(c.canvasBackground->fill, CanvasFill::color);
  EXPECT_EQ(c.canvasBackground->blurAmount, 100);
  // Numbers outside their range move to the nearest bound: -40 to -24 here, then 3 to 1, gain 5 to
  // 2 and pan -3 to -1.
  EXPECT_EQ(c.audioMix.duckDepth, -24);
  EXPECT_EQ(c.audioMix.speechEnhance, 1);
  EXPECT_EQ(c.tracks[0].gain, 2);
  EXPECT_EQ(c.tracks[0].pan, -1);
  const SegmentSettings& s = c.segmentSettings("s1");
  // An unknown transition name falls back to cut, unlike an unknown effect type or track kind,
  // which throws.
  EXPECT_EQ(s.transition, TransitionType::cut);
  EXPECT_EQ(s.transitionMs, 250);
  EXPECT_EQ(s.filter, FilterPreset::none);
  EXPECT_EQ(s.speedCurve, SpeedCurve::none);
  const VideoClip& v = c.videos[0];
  EXPECT_EQ(v.speed, 4);
  EXPECT_EQ(v.filter, FilterPreset::none);
  EXPECT_EQ(v.blend, OverlayBlend::normal);
  // A chroma key that is not an object is dropped, whereas an object with a fractional colour
  // throws.
  EXPECT_FALSE(v.chromaKey);
  EXPECT_FALSE(v.reframe);
  // Width is absent from the text, and the default depends on the item: 0.5 for a video, 0.3 for
  // an image.
  EXPECT_EQ(v.width, 0.5);
  EXPECT_EQ(c.images[0].width, 0.3);
  // A number as animation falls back to pop, though a string as style is refused.
  EXPECT_EQ(c.texts[0].animation, TextAnimation::pop);

  EXPECT_FALSE(decode(R"({"cbg":"blue"})").canvasBackground);
  EXPECT_EQ(decode(R"({"bg":4278190080})").backgroundColor, 0xFF000000);
}

TEST(CompositionJson, OptionalPartsAreWrittenOnlyWhenSet) {
  // For the whole composition an empty grade graph differs from none: it is kept on reading and
  // written back as an empty array.
  ReelComposition c = decode(R"({"gg":[]})");
  ASSERT_TRUE(c.gradeGraph);
  EXPECT_TRUE(c.gradeGraph->nodes.empty());
  EXPECT_EQ(toJson(c)["gg"], Json::array());
  EXPECT_FALSE(toJson(decode("{}")).contains("gg"));

  // A segment's empty grade graph is dropped; "gg": null reads as none.
  SegmentSettings s;
  s.gradeGraph = GradeGraph{};
  EXPECT_FALSE(toJson(s).contains("gg"));
  EXPECT_FALSE(segmentSettingsFromJson(Json::parse(R"({"gg":null})")).gradeGraph);

  // Clearing an optional field removes its key.
  c = testing::richComposition();
  c.lutPath.reset();
  c.canvasBackground.reset();
  c.multicam.reset();
  // The rich composition is needed as the start, because a default one lacks these keys anyway.
  const Json json = toJson(c);
  for (const char* key : {"lut", "cbg", "mc"}) EXPECT_FALSE(json.contains(key)) << key;
}

TEST(CompositionJson, DefaultTracksPlaceEveryItem) {
  // The items name unsuitable tracks in different ways: the text names a video track, the video
  // names the main track, the effect names a track that does not exist, and the audio clips name
  // none.
  const ReelComposition c = decode(R"({
    "tracks":[{"id":"video-1","kind":"video"}],
    "texts":[{"id":"t","text":"x","s":0,"e":10,"tr":"video-1"}],
    "videos":[{"id":"v","path":"p","s":0,"d":10,"tr":"__main__"}],
    "audio":[{"id":"a1","path":"p","role":"sfx","s":0,"d":10},
             {"id":"a2","path":"p","role":"music","s":0,"d":10},
             {"id":"a3","path":"p","role":"sfx","s":0,"d":10}],
    "effects":[{"id":"e","type":"blur","s":0,"d":10,"tr":"nowhere"}]
  })");
  std::vector<std::string> ids;
  for (const Track& t : c.tracks) ids.push_back(t.id);
  // Existing tracks come first, then the created ones. Audio gets one track per role in order of
  // first use, so three clips add two tracks and a3 joins a1.
  EXPECT_EQ(
      ids, (std::vector<std::string>{"video-1", "text-1", "audio-sfx", "audio-music", "effect-1"}));
  EXPECT_EQ(c.tracks[1].name, "Teks 1");
  EXPECT_EQ(c.texts[0].trackId, "text-1");
  // The video needs no new track, since video-1 already exists.
  EXPECT_EQ(c.videos[0].trackId, "video-1");
  EXPECT_EQ(c.audioClips[2].trackId, "audio-sfx");
  EXPECT_EQ(c.effects[0].trackId, "effect-1");

  // An existing default id is used whatever its kind.
  const ReelComposition odd = decode(
      R"({"tracks":[{"id":"text-1","kind":"audio"}],"texts":[{"id":"t","text":"x","s":0,"e":10}]})");
  EXPECT_EQ(odd.texts[0].trackId, "text-1");
  EXPECT_EQ(odd.tracks.size(), 1u);
}

}  // namespace
}  // namespace tandrel
