/*
 * Pins down the JSON form of the timeline's records: which keys are written, in what order, and
 * which are left out at their defaults. The reading side is checked for how it fills gaps, clamps
 * numbers, returns nothing for unusable input or throws. A few tests also cover methods of the
 * settings themselves, such as editing a crop path.
 */
#include <gtest/gtest.h>

#include "core/json_read.h"
#include "timeline/audio_mix_settings.h"
#include "timeline/clip_records.h"
#include "timeline/overlay_items.h"
#include "timeline/reframe_settings.h"
#include "timeline/segment_settings.h"
#include "timeline/track.h"

namespace tandrel {
namespace {

// A space follows the last key too, so the expected strings end in one.
std::string keysOf(const Json& object) {
  std::string keys;
  for (const auto& [key, value] : object.items()) keys += key + " ";
  return keys;
}

TEST(RecordJson, DefaultRecordsWriteTheirAlwaysKeysInOrder) {
  VideoClip video;
  video.id = "v";
  EXPECT_EQ(keysOf(toJson(video)), "id tr path s d in x y w op vol audio ");
  EXPECT_EQ(keysOf(toJson(Track{"t", TrackKind::text})), "id kind ");
  EXPECT_EQ(keysOf(toJson(Track{"t", TrackKind::text, "Titles"})), "id kind name ");
  EXPECT_EQ(toJson(SegmentSettings{}).dump(),
            R"({"speed":1.0,"z0":1.0,"z1":1.0,"tr":"cut","trMs":400,"br":0.0,"ct":1.0,"sat":1.0})");
  EXPECT_EQ(segmentSettingsFromJson(Json::object()), defaultSegmentSettings());
  EXPECT_EQ(toJson(AudioMixSettings{}).dump(),
            R"({"ov":1.0,"mute":false,"duck":false,"norm":true,"dn":false})");
  EXPECT_EQ(audioMixFromJson(Json::object()), AudioMixSettings{});
  TextOverlay text;
  text.animation = TextAnimation::none;
  EXPECT_EQ(toJson(text)["anim"], "none");
  EXPECT_EQ(textOverlayFromJson(toJson(text)).animation, TextAnimation::none);
}

TEST(RecordJson, SegmentSettingsDropDefaultsOfOptionalKeys) {
  // Each key is present but holds a value that amounts to the default; "vfx" counts as such
  // through its "normal", whatever its k.
  const SegmentSettings s = segmentSettingsFromJson(
      Json::parse(R"({"zr":-5,"hold":0,"rev":false,"bty":{"s":0},"vfx":{"p":"normal","k":0.2}})"));
  const Json written = toJson(s);
  for (const char* key : {"zr", "hold", "rev", "bty", "vfx"}) {
    EXPECT_FALSE(written.contains(key)) << key;
  }
  EXPECT_TRUE(toJson(segmentSettingsFromJson(Json::parse(R"({"rev":true})"))).value("rev", false));
}

TEST(RecordJson, ReframeSettingsAndCropPaths) {
  const Json autoFace = Json::parse(R"({"m":"autoFace"})");
  const auto reframe = reframeSettingsFromJson(&autoFace);
  ASSERT_TRUE(reframe);
  EXPECT_EQ(*reframe, ReframeSettings{ReframeMode::autoFace});
  EXPECT_EQ(toJson(*reframe), autoFace);

  // An unknown mode, a missing mode and a bare string give no settings at all, even with a usable
  // path.
  for (const char* none :
       {R"({"m":"wide","k":[[0,0.5]]})", R"({"k":[[0,0.5]]})", R"("autoFace")"}) {
    const Json json = Json::parse(none);
    EXPECT_FALSE(reframeSettingsFromJson(&json)) << none;
  }

  // Malformed entries are skipped one by one. Reading cuts 1300.9 to 1300 and keeps 1.7 as it is;
  // writing rounds positions to four decimals.
  const Json path = Json::parse(R"([[1200,0.123456],[1200],"x",[null,0.5],[1300.9,1.7]])");
  const auto keys = readCropKeyframes(&path);
  EXPECT_EQ(keys.items(), (std::vector<CropKeyframe>{{1200, 0.123456}, {1300, 1.7}}));
  EXPECT_EQ(toJson(keys).dump(), "[[1200,0.1235],[1300,1.7]]");

  ReframeSettings withPath{ReframeMode::manual,
                           std::vector<CropKeyframe>{{1000, 0.2}, {2000, 0.8}}};
  EXPECT_EQ(withPath.keyframeIndexNear(1040), 0);
  EXPECT_EQ(withPath.keyframeIndexNear(1041), -1);
  // 1030 is within 40 of the key at 1000, so that key takes the new value but keeps its time.
  EXPECT_EQ(withPath.setKeyframe(1030, 0.6).keyframes.items(),
            (std::vector<CropKeyframe>{{1000, 0.6}, {2000, 0.8}}));
  // At 41 away a new key is inserted in time order, with 1.4 clamped to 1.
  EXPECT_EQ(withPath.setKeyframe(1041, 1.4).keyframes.items(),
            (std::vector<CropKeyframe>{{1000, 0.2}, {1041, 1}, {2000, 0.8}}));
  // setKeyframe returns a changed copy, so the original still has two keys.
  EXPECT_EQ(withPath.keyframes.size(), 2u);

  const Json badSplit = Json::parse(R"({"m":"autoFaceMulti","sp":{"r":[],"t":{"h":0.5,"y":0.5}}})");
  EXPECT_THROW(reframeSettingsFromJson(&badSplit), JsonReadError);
}

TEST(RecordJson, SubRecordDefaultsAndClamps) {
  const Json empty = Json::object();
  const auto key = chromaKeyFromJson(&empty);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, ChromaKey{});
  EXPECT_EQ(keysOf(toJson(*key)), "c s b ");
  EXPECT_EQ(toJson(*key)["c"], 0xFF00FF00LL);

  const Json levels = Json::parse(R"({"s":40.5,"b":-3,"h":250})");
  // 40.5 is rounded to 41; -3 and 250 are clamped to 0 and 100.
  EXPECT_EQ(beautySettingsFromJson(&levels), (BeautySettings{41, 0, 100}));
  EXPECT_EQ(toJson(BeautySettings{}), Json::object());

  const ClipEffect blur = clipEffectFromJson(Json::parse(R"({"type":"blur"})"));
  EXPECT_EQ(blur, (ClipEffect{EffectType::blur, 1}));
  EXPECT_EQ(toJson(blur).dump(), R"({"type":"blur"})");

  const Json notObject = Json::parse("[1]");
  EXPECT_FALSE(stabilizationFromJson(&notObject));
  EXPECT_FALSE(backgroundMatteFromJson(&notObject));
  const Json matteWithoutPath = Json::parse(R"({"s":1,"d":2})");
  // An object without its path throws, while a value that is no object just gives no matte.
  EXPECT_THROW(backgroundMatteFromJson(&matteWithoutPath), JsonReadError);

  const Track loud = trackFromJson(Json::parse(R"({"id":"a","kind":"audio","gain":5})"));
  EXPECT_EQ(loud.gain, 2);

  // The depth is in decibels: 10^(-6/20) is about 0.501.
  EXPECT_NEAR((AudioMixSettings{.duckDepth = -6}).duckingGain(), 0.501, 1e-3);
  EXPECT_EQ((AudioMixSettings{.duckDepth = 0}).duckingGain(), 1);
}

}  // namespace
}  // namespace tandrel
