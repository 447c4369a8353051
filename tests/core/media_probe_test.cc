/*
 * Feeds small ffprobe JSON documents to parseMediaProbe and compares the whole MediaProbe, so a
 * field set by mistake fails a row as much as a missing one. Unusable values inside a valid object
 * leave their field at its default, while text that is not a JSON object makes the parser throw.
 * The HDR check fills a probe by hand and needs no parsing.
 */
#include "core/media_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Starts from a default probe, so a row names just the fields it expects to differ from an empty
// result.
MediaProbe probeWith(auto&& change) {
  MediaProbe probe;
  change(probe);
  return probe;
}

TEST(MediaProbe, ReadsFfprobeJson) {
  struct Case {
    const char* name;
    const char* json;
    MediaProbe expected;
  };
  // Rotation wraps to a full turn: a rotate tag of -90 gives 270 and 450 gives 90. Side data
  // counts the other way, so -90 gives 90 and 90 gives 270. It is used when the tag is missing or
  // not a whole number.
  const Case cases[] = {
      {"missing keys", "{}", {}},
      {"video without details", R"({"streams":[{"codec_type":"video"}]})", {}},
      {"full video and two audio streams",
       R"({"format":{"duration":"12.3456","size":"10894"},"streams":[
           {"codec_type":"video","codec_name":"h264","width":1080,"height":1920,
            "avg_frame_rate":"25/1","r_frame_rate":"50/1","color_transfer":"bt709",
            "color_space":"smpte170m","color_range":"pc","pix_fmt":"yuvj420p"},
           {"codec_type":"audio","codec_name":"aac"},{"codec_type":"audio","codec_name":"opus"}]})",
       probeWith([](MediaProbe& p) {
         // 12.3456 s is 12345.6 ms, rounded to the nearest.
         p.durationMs = 12346;
         p.sizeBytes = 10894;
         p.width = 1080;
         p.height = 1920;
         // Taken from avg_frame_rate; r_frame_rate says 50 here and is a fallback.
         p.fps = 25.0;
         p.videoCodec = "h264";
         // The first audio stream names the codec; the second is just counted.
         p.audioCodec = "aac";
         p.audioStreams = 2;
         p.colorTransfer = "bt709";
         p.colorSpace = "smpte170m";
         p.colorRange = "pc";
         p.pixelFormat = "yuvj420p";
       })},
      {"cover art only: duration from the first audio stream",
       R"({"streams":[{"codec_type":"audio","codec_name":"mp3","duration":"2.25"},
           {"codec_type":"video","codec_name":"mjpeg","width":600,"height":600,
            "avg_frame_rate":"0/0","disposition":{"attached_pic":1},"tags":{"rotate":"90"}}]})",
       probeWith([](MediaProbe& p) {
         // There is no format duration and the picture is cover art, so the audio stream's 2.25 s
         // is used. The cover's size, codec and rotate tag must not leak into the probe.
         p.durationMs = 2250;
         p.audioCodec = "mp3";
         p.audioStreams = 1;
       })},
      {"cover art before the real picture",
       R"({"streams":[{"codec_type":"video","codec_name":"mjpeg","disposition":{"attached_pic":1}},
           {"codec_type":"video","codec_name":"hevc","duration":"1.5","disposition":{"attached_pic":0}}]})",
       probeWith([](MediaProbe& p) {
         // The cover art comes first in the list but is skipped, so the codec and the 1.5 s come
         // from the second stream.
         p.durationMs = 1500;
         p.videoCodec = "hevc";
       })},
      {"0/0 falls back to r_frame_rate",
       R"({"streams":[{"codec_type":"video","avg_frame_rate":"0/0","r_frame_rate":"30000/1001"}]})",
       probeWith([](MediaProbe& p) { p.fps = 30000.0 / 1001.0; })},
      {"plain rate", R"({"streams":[{"codec_type":"video","avg_frame_rate":"25"}]})",
       probeWith([](MediaProbe& p) { p.fps = 25.0; })},
      {"unreadable rates",
       R"({"streams":[{"codec_type":"video","avg_frame_rate":"1/2/3","r_frame_rate":30}]})",
       {}},
      {"rotate tag -90", R"({"streams":[{"codec_type":"video","tags":{"rotate":"-90"}}]})",
       probeWith([](MediaProbe& p) { p.rotation = 270; })},
      {"rotate tag before side data",
       R"({"streams":[{"codec_type":"video","tags":{"rotate":"450"},"side_data_list":[{"rotation":-90}]}]})",
       probeWith([](MediaProbe& p) { p.rotation = 90; })},
      {"side data -90 when the tag is no whole number",
       R"({"streams":[{"codec_type":"video","tags":{"rotate":"9x"},
           "side_data_list":[{"side_data_type":"CPB"},{"rotation":-90.0}]}]})",
       probeWith([](MediaProbe& p) { p.rotation = 90; })},
      {"side data 90", R"({"streams":[{"codec_type":"video","side_data_list":[{"rotation":90}]}]})",
       probeWith([](MediaProbe& p) { p.rotation = 270; })},
      {"side data rotation as text is not numeric",
       R"({"streams":[{"codec_type":"video","side_data_list":[{"rotation":"90"}]}]})",
       {}},
      {"inf and nan fall through to the next duration",
       R"({"format":{"duration":"inf","size":"nan"},"streams":[
           {"codec_type":"video","duration":"nan"},{"codec_type":"audio","duration":"0.5"}]})",
       probeWith([](MediaProbe& p) {
         // The format says inf and the video stream nan, so the search goes on to the audio
         // stream's 0.5 s.
         p.durationMs = 500;
         p.audioStreams = 1;
       })},
      {"values too large for their field are missing",
       R"({"format":{"duration":"1e30","size":"1e30"},"streams":[
           {"codec_type":"video","width":1e12,"height":"720","duration":"1e300"}]})",
       probeWith([](MediaProbe& p) { p.height = 720; })},
      {"numbers as JSON numbers, size truncated", R"({"format":{"duration":0.5625,"size":1999.9}})",
       probeWith([](MediaProbe& p) {
         // 0.5625 s is 562.5 ms and the half rounds up, whereas the size drops its fraction.
         p.durationMs = 563;
         p.sizeBytes = 1999;
       })},
      {"values of other types count as missing",
       R"({"format":[],"streams":{"codec_type":"video"}})",
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseMediaProbe(c.json), c.expected) << c.name;
  }
}

TEST(MediaProbe, HdrIsHlgOrPq) {
  for (const auto& [transfer, hdr] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"arib-std-b67", true}, {"smpte2084", true}, {"bt709", false}, {std::nullopt, false}}) {
    MediaProbe probe;
    probe.colorTransfer = transfer;
    EXPECT_EQ(probe.isHdr(), hdr) << transfer.value_or("none");
  }
}

// Valid JSON of the wrong type gives no details, while text that does not parse adds some. 1e400
// belongs to the second group because it overflows a double, unlike 1e30 above, which costs just
// its own field.
TEST(MediaProbe, OutputThatIsNoObjectFailsAsUnreadable) {
  for (const auto& [text, withDetails] :
       std::vector<std::pair<std::string, bool>>{{"[]", false},
                                                 {"42", false},
                                                 {"Input #0, mov", true},
                                                 {"", true},
                                                 {"{\"format\":", true},
                                                 {R"({"streams":[{"width":1e400}]})", true}}) {
    try {
      parseMediaProbe(text);
      // Reached when the parser returned normally. ADD_FAILURE does not leave the test, so the
      // remaining rows still run.
      ADD_FAILURE() << text;
    } catch (const ProcessFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().invalidFfprobeOutput()) << text;
      EXPECT_EQ(failure.details().has_value(), withDetails) << text;
    }
  }
}

}  // namespace
}  // namespace tandrel
