// The face-track document: writer, strict reader with its fixed messages,
// aspect and slice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_read.h"
#include "fx/face_track.h"

namespace tandrel {
namespace {

// Pins the JSON form of a face track by building FaceTrackData values, writing them with toJson
// and reading text back with parseFaceTrackerOutput. Accepted text is compared as a whole value or
// field by field, while readError turns a refusal into its message so that a table can hold the
// exact wording. sampleTrack hands each caller a fresh value to change, so the tests share no
// state and need no order.
FaceTrackData sampleTrack() {
  FaceTrackData data;
  data.width = 1920;
  data.height = 1080;
  data.startMs = 1000;
  data.endMs = 2000;
  data.fps = 3.0;
  data.detector = "blazeface-back-256";
  // Times step by 1000/3 ms and are rounded: 1000, 1333, 1667, 2000. The lists hold 1, 0, 2 and 0
  // boxes, so the round trip meets empty lists too.
  data.samples = std::vector<FaceTrackSample>{
      {1000, std::vector<FaceBox>{{0.25, 0.125, 0.1, 0.2, 0.9}}},
      {1333, {}},
      {1667, std::vector<FaceBox>{{0.5, 0.5, 0.125, 0.25, 0.75}, {0.1, 0.2, 0.05, 0.1, 1.0}}},
      {2000, {}}};
  return data;
}

// Only FaceTrackFormatError becomes a string; another exception type escapes and fails the calling
// test. Text that parses gives "accepted", which matches no expected message.
std::string readError(const std::string& text) {
  try {
    parseFaceTrackerOutput(text);
  } catch (const FaceTrackFormatError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(FaceTrackDocument, WritesCompactlyInTheFixedKeyOrderWithReals) {
  FaceTrackData data = sampleTrack();
  data.samples =
      std::vector<FaceTrackSample>{{1000, std::vector<FaceBox>{{0, 1, 0.5, 2, 1}}}, {1333, {}}};
  data.fps = 3;
  // Comparing the dumped string checks key order and spacing too. The order is not alphabetical,
  // so a plain nlohmann::json object, which sorts its keys, would not produce it.
  EXPECT_EQ(data.toJson().dump(),
            "{\"version\":1,\"detector\":\"blazeface-back-256\",\"width\":1920,\"height\":1080,"
            "\"startMs\":1000,\"endMs\":2000,\"fps\":3.0,\"samples\":["
            "{\"tMs\":1000,\"faces\":[{\"x\":0.0,\"y\":1.0,\"w\":0.5,\"h\":2.0,\"score\":1.0}]},"
            "{\"tMs\":1333,\"faces\":[]}]}");
}

TEST(FaceTrackDocument, RoundTripsAndKeepsAnEmptyDetector) {
  const FaceTrackData data = sampleTrack();
  EXPECT_EQ(parseFaceTrackerOutput(data.toJson().dump()), data);

  // The detector key is left out here, yet reading succeeds and writing puts the key back.
  const FaceTrackData unnamed = parseFaceTrackerOutput(
      R"({"version":1,"width":4,"height":2,"startMs":0,"endMs":10,"fps":3,"samples":[]})");
  EXPECT_EQ(unnamed.detector, "");
  EXPECT_EQ(unnamed.toJson()["detector"], "");
}

// Reals given for integer fields are cut towards zero: 12.7 gives 12, and -3.9 gives -3 rather
// than -4. Unknown keys such as extra and id are ignored, and a sample whose faces are missing or
// null gets an empty list.
TEST(FaceTrackDocument, ReadsLenientNumbersAndOptionalFields) {
  const FaceTrackData data = parseFaceTrackerOutput(
      R"({"version":1.0,"detector":null,"width":12.7,"height":-3.9,"startMs":1e3,"endMs":2000,)"
      R"("fps":2.5,"extra":{"a":1},"samples":[{"tMs":1500.9},{"tMs":1600,"faces":null},)"
      R"({"tMs":1700,"faces":[{"x":1,"y":0.5,"w":0,"h":1e-3,"score":0.5,"id":7}]}]})");
  EXPECT_EQ(data.width, 12);
  EXPECT_EQ(data.height, -3);
  EXPECT_EQ(data.startMs, 1000);
  EXPECT_EQ(data.fps, 2.5);
  ASSERT_EQ(data.samples.size(), 3U);
  EXPECT_EQ(data.samples[0].tMs, 1500);
  EXPECT_TRUE(data.samples[0].faces.empty());
  EXPECT_TRUE(data.samples[1].faces.empty());
  EXPECT_EQ(data.samples[2].faces[0], (FaceBox{1, 0.5, 0, 1e-3, 0.5}));
}

TEST(FaceTrackDocument, RefusesWithTheReaderMessages) {
  // Left open after the comma so that each case adds its own tail; the fields here are valid, so a
  // refusal comes from the tail.
  const std::string head = R"({"version":1,"width":1920,"height":1080,"startMs":0,"endMs":9,)";
  const auto incomplete = [](const std::string& detail) {
    return "facetrack: output tidak lengkap (" + detail + ")";
  };
  // The version is judged first: {"version":2} lacks width too, yet the message names the version.
  // The string "1" is refused although it prints as 1. Integer limits are tried one past the top,
  // 2147483648 being 2^31 and 9223372036854775808 being 2^63, while -9.3e18 lies below -2^63.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"version":2})", "facetrack: versi output tidak dikenal (2)"},
      {R"({"version":"1","width":1})", "facetrack: versi output tidak dikenal (1)"},
      {R"({"width":1})", "facetrack: versi output tidak dikenal (null)"},
      {R"({"version":null})", "facetrack: versi output tidak dikenal (null)"},
      {R"({"version":0.99})", "facetrack: versi output tidak dikenal (0.99)"},
      {R"({"version":1,"width":1920})", incomplete("missing required key \"height\"")},
      {head + R"("fps":"3","samples":[]})", incomplete("\"fps\" must be a number, not string")},
      {head + R"("fps":3,"detector":5,"samples":[]})",
       incomplete("\"detector\" must be a string, not number")},
      {head + R"("fps":3})", incomplete("missing required key \"samples\"")},
      {head + R"("fps":3,"samples":[null]})", incomplete("\"sample\" must be an object, not null")},
      {head + R"("fps":3,"samples":[{"faces":[]}]})", incomplete("missing required key \"tMs\"")},
      {head + R"("fps":3,"samples":[{"tMs":1,"faces":{}}]})",
       incomplete("\"faces\" must be an array, not object")},
      {head + R"("fps":3,"samples":[{"tMs":1,"faces":[3]}]})",
       incomplete("\"faces\" must be an object, not number")},
      // A face number that is not a number is reported as such, unwrapped.
      {head + R"("fps":3,"samples":[{"tMs":1,"faces":[{"x":0,"y":0,"w":"0.1","h":0,"score":1}]}]})",
       "facetrack: \"w\" bukan angka"},
      {head + R"("fps":3,"samples":[{"tMs":1,"faces":[{"x":0,"y":0,"w":0,"h":0}]}]})",
       "facetrack: \"score\" bukan angka"},
      // Out of range for an integer field: refused, never converted.
      {R"({"version":1,"width":1e300,"height":1,"startMs":0,"endMs":1,"fps":3,"samples":[]})",
       incomplete("\"width\" must be a 32-bit integer, not number")},
      {R"({"version":1,"width":1,"height":2147483648,"startMs":0,"endMs":1,"fps":3,"samples":[]})",
       incomplete("\"height\" must be a 32-bit integer, not number")},
      {head + R"("fps":3,"samples":[{"tMs":9223372036854775808}]})",
       incomplete("\"tMs\" must be a 64-bit integer, not number")},
      {head + R"("fps":3,"samples":[{"tMs":-9.3e18}]})",
       incomplete("\"tMs\" must be a 64-bit integer, not number")},
      {"[1,2]", "facetrack: output bukan objek JSON"},
      {"\"text\"", "facetrack: output bukan objek JSON"},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.text), c.message) << c.text;
}

TEST(FaceTrackDocument, RefusesTextThatIsNotOneJsonValue) {
  const FaceTrackData data = sampleTrack();
  // A valid document with a line before or after it is refused like empty or cut-off text, so the
  // output must hold the document alone.
  for (const std::string& text : {std::string(), "progress tMs=0\n" + data.toJson().dump(),
                                  data.toJson().dump() + "\nextra", std::string("{\"version\":")}) {
    const std::string message = readError(text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the wording inside the parentheses is left open.
    EXPECT_EQ(message.rfind("facetrack: output bukan JSON (", 0), 0U) << text << ": " << message;
    EXPECT_EQ(message.back(), ')');
  }
}

TEST(FaceTrackDocument, ReadFaceNumberTakesAnyNumberOnly) {
  const Json face = Json::parse(R"({"x":1,"y":-0.5,"w":null,"h":true})");
  EXPECT_EQ(readFaceNumber(face, "x"), 1.0);
  EXPECT_EQ(readFaceNumber(face, "y"), -0.5);
  for (const char* key : {"w", "h", "score"}) {
    EXPECT_THROW(readFaceNumber(face, key), FaceTrackFormatError) << key;
  }
}

TEST(FaceTrackDocument, AspectAndSlice) {
  FaceTrackData data = sampleTrack();
  EXPECT_DOUBLE_EQ(data.aspect(), 16.0 / 9.0);
  data.width = 1080;
  data.height = 1920;
  EXPECT_DOUBLE_EQ(data.aspect(), 0.5625);
  // A zero height cannot be divided by, so the ratio falls back to 16:9.
  data.height = 0;
  EXPECT_EQ(data.aspect(), 1.7777777777777777);

  const FaceTrackData full = sampleTrack();
  // Both bounds are inclusive: the samples at exactly 1333 and 1667 stay, and the bounds become
  // the part's own startMs and endMs.
  const FaceTrackData part = full.slice(1333, 1667);
  EXPECT_EQ(part.startMs, 1333);
  EXPECT_EQ(part.endMs, 1667);
  EXPECT_EQ(part.width, full.width);
  EXPECT_EQ(part.height, full.height);
  EXPECT_EQ(part.fps, full.fps);
  EXPECT_EQ(part.detector, full.detector);
  ASSERT_EQ(part.samples.size(), 2U);
  EXPECT_EQ(part.samples[0].tMs, 1333);
  EXPECT_EQ(part.samples[1].tMs, 1667);
  // The samples' face lists are the same objects, not copies.
  EXPECT_TRUE(part.samples[1].faces.sharesWith(full.samples[2].faces));
  EXPECT_TRUE(full.slice(3000, 4000).samples.empty());
}

}  // namespace
}  // namespace tandrel
