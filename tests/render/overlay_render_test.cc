#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/ffmpeg_service.h"
#include "core/media_probe.h"
#include "render/overlay_filters.h"
#include "render/reel_render_command.h"
#include "render/source_colour.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/ass_subtitle_writer.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

using testing::graphOf;
using ::testing::HasSubstr;
using testing::renderMedia;
using testing::requestFor;
using ::testing::StartsWith;

// Overlay sources made once: flat colours, a green screen, a matte, a GIF.
struct OverlayMedia {
  std::string base;   // 108×192 flat grey 128 with a tone, 2 s
  std::string flat;   // PNG of flat grey 64
  std::string white;  // PNG of flat white
  std::string gif;    // a few frames of the test pattern
  std::string green;  // green screen with a red square, 2 s, no sound
  std::string matte;  // grey matte, 2 s
};

const OverlayMedia& overlayMedia() {
  static const OverlayMedia media = [] {
    static testing::TempDir dir;
    const auto at = [&](const char* name) { return (dir.path() / name).string(); };
    OverlayMedia m{at("base.mp4"), at("flat.png"),  at("white.png"),
                   at("anim.gif"), at("green.mp4"), at("matte.mp4")};
    const std::vector<std::string> x264 = {"-c:v",      "libx264",  "-preset",
                                           "ultrafast", "-pix_fmt", "yuv420p"};
    auto video = [&](std::vector<std::string> args, const std::string& out) {
      args.insert(args.end(), x264.begin(), x264.end());
      args.push_back("-shortest");
      testing::makeMedia(args, out);
    };
    video({"-f", "lavfi", "-i", "color=c=0x808080:s=108x192:r=30:d=2", "-f", "lavfi", "-i",
           "sine=f=440:d=2"},
          m.base);
    testing::makeMedia({"-f", "lavfi", "-i", "color=c=0x404040:s=64x64", "-frames:v", "1"}, m.flat);
    testing::makeMedia({"-f", "lavfi", "-i", "color=c=white:s=64x64", "-frames:v", "1"}, m.white);
    testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=64x64:r=10:d=0.5"}, m.gif);
    video({"-f", "lavfi", "-i",
           "color=c=0x00ff00:s=160x120:r=30:d=2,drawbox=x=60:y=40:w=40:h=40:c=red:t=fill"},
          m.green);
    video({"-f", "lavfi", "-i", "color=c=gray:s=160x120:r=30:d=2"}, m.matte);
    return m;
  }();
  return media;
}

Track visualTrack(const std::string& id, TrackKind kind = TrackKind::video) {
  Track t;
  t.id = id;
  t.kind = kind;
  return t;
}

// The 2x2 block at (x, y) read with the exact BT.709 conversion, so only
// the render's own error counts.
std::vector<unsigned char> exactPixel(const std::filesystem::path& file, double seconds, int x,
                                      int y) {
  const auto raw = file.parent_path() / "pixel.rgb";
  std::filesystem::remove(raw);
  const std::string exact =
      "crop=2:2:" + std::to_string(x) + ":" + std::to_string(y) +
      ",scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int,format=rgb24";
  testing::runTestFfmpeg({"-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1",
                          "-vf", exact, "-f", "rawvideo", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ReelRenderRequest flatReel() {
  ReelRenderRequest r = requestFor({{"base", 0, 1500}});
  r.assets["base"] = {overlayMedia().base};
  r.composition.tracks = {visualTrack("v1"), visualTrack("fx", TrackKind::effect)};
  return r;
}

ImageOverlay image(const std::string& path, int64_t start, int64_t end) {
  ImageOverlay i;
  i.id = "i";
  i.trackId = "v1";
  i.path = path;
  i.start = start;
  i.end = end;
  return i;
}

VideoClip video(const std::string& path, int64_t start, int64_t duration) {
  VideoClip c;
  c.id = "c";
  c.trackId = "v1";
  c.path = path;
  c.start = start;
  c.duration = duration;
  return c;
}

// A pixel of the rendered reel: at the time and place, the overlay shows
// (a colour away from the base's flat grey) or the base alone does.
struct OverlayProbe {
  double seconds;
  int x;
  int y;
  bool overlay;
};

struct OverlayCase {
  const char* name;
  std::function<void(ReelRenderRequest&)> change;
  std::vector<OverlayProbe> probes;
};

std::vector<OverlayCase> overlayCases() {
  const PowerWindow ellipse{MaskShape::ellipse, 0.5, 0.5, 0.6, 0.4, 20, 0.1, false};
  const PowerWindow rect{MaskShape::rect, 0.4, 0.6, 0.5, 0.5, 0, 0, true};
  const PowerWindow line{MaskShape::line, 0.5, 0.5, 1, 1, 30, 0.05, true};
  return {
      {"VideoWithSoundEffectsLookAndAnimations",
       [=](ReelRenderRequest& r) {
         VideoClip c = video(renderMedia().clip, 200, 1000);
         c.speed = 1.5;
         c.filter = FilterPreset::warm;
         c.clipEffects = {ClipEffect{EffectType::shake, 1}, ClipEffect{EffectType::sepia, 1},
                          ClipEffect{EffectType::zoomIn, 1}};
         c.animationIn = OverlayAnimation::pop;
         c.animationOut = OverlayAnimation::slide;
         c.rotation = 15;
         c.opacity = 0.8;
         c.mask = ellipse;
         r.composition.videos = {c};
       },
       // From 200 to 1200 ms, in the middle.
       {{0.1, 54, 96, false}, {0.8, 54, 96, true}, {1.4, 54, 96, false}}},
      {"VideoWithKeysAndAReframeCrop",
       [=](ReelRenderRequest& r) {
         VideoClip c = video(renderMedia().clip, 0, 1200);
         c.keyframes = {Keyframe{0, 0.3, 0.3, 0.4, 1, 0, {}},
                        Keyframe{1000, 0.7, 0.6, 0.7, 0.5, 90, {}}};
         c.clipEffects = {ClipEffect{EffectType::zoomPulse, 1}};
         c.animationIn = OverlayAnimation::fade;
         c.mask = rect;
         ReframeSettings reframe;
         reframe.aspect = 1.0;
         reframe.keyframes = {CropKeyframe{0, 0.2}, CropKeyframe{1000, 0.8}};
         c.reframe = reframe;
         r.composition.videos = {c};
       },
       // Half-way between its keys; the inverted mask leaves a hole in it.
       {{0.5, 40, 64, true}, {0.5, 44, 88, false}, {0.5, 5, 185, false}, {1.4, 54, 96, false}}},
      {"VideoWithoutASoundStream",
       [=](ReelRenderRequest& r) {
         r.composition.videos = {video(renderMedia().mute, 0, 800)};
         r.fileHasAudio = [mute = renderMedia().mute](const std::string& p) { return p != mute; };
       },
       {{0.4, 54, 96, true}, {1.2, 54, 96, false}}},
      {"ChromaKeyAndMatte",
       [=](ReelRenderRequest& r) {
         const auto& m = overlayMedia();
         VideoClip c = video(m.green, 100, 1000);
         c.chromaKey = ChromaKey{0xFF00FF00, 0.2, 0.1, true};
         c.backgroundMatte = BackgroundMatte{m.matte, 0, 1980};
         c.blend = OverlayBlend::multiply;
         r.composition.videos = {c};
         r.fileHasAudio = [green = m.green](const std::string& p) { return p != green; };
       },
       // The red square shows; the green around it is keyed out.
       {{0.05, 54, 96, false}, {0.6, 54, 96, true}, {0.6, 36, 96, false}}},
      {"ImagesWithMasksGifAndKenBurns",
       [=](ReelRenderRequest& r) {
         const auto& m = overlayMedia();
         ImageOverlay a = image(m.flat, 0, 1000);
         a.mask = rect;
         a.animationIn = OverlayAnimation::slide;
         a.animationOut = OverlayAnimation::fade;
         a.kenBurns = true;
         ImageOverlay b = image(m.gif, 300, 1500);
         b.mask = line;
         b.chromaKey = ChromaKey{0xFF0000FF, 0.1, 0.05, true};
         ImageOverlay c = image(m.white, 200, 400);
         c.animationOut = OverlayAnimation::fade;  // shorter than the fade
         c.keyframes = {Keyframe{0, 0.5, 0.5, 0.3, 1, 0, {}},
                        Keyframe{200, 0.6, 0.4, 0.5, 1, 45, {}}};
         r.composition.images = {a, b, c};
       },
       // The flat image, then the GIF to the end.
       {{0.5, 52, 84, true}, {1.45, 44, 98, true}}},
      {"EveryBlendModeAndEffectClips",
       [=](ReelRenderRequest& r) {
         const auto& m = overlayMedia();
         std::vector<ImageOverlay> images;
         for (int b = 1; b <= static_cast<int>(OverlayBlend::colorBurn); ++b) {
           ImageOverlay i = image(m.flat, int64_t{b - 1} * 120, int64_t{b} * 120 + 60);
           i.blend = static_cast<OverlayBlend>(b);
           images.push_back(i);
         }
         r.composition.images = images;
         r.composition.effects = {EffectClip{"e1", "fx", EffectType::vhs, 100, 400, 1},
                                  EffectClip{"e2", "fx", EffectType::zoomPulse, 600, 500, 1}};
       },
       // The images cover the middle until 1260 ms.
       {{0.05, 54, 96, true}, {0.5, 54, 96, true}, {1.4, 54, 96, false}}},
  };
}

void PrintTo(const OverlayCase& c, std::ostream* out) { *out << c.name; }

class OverlayRenderCase : public ::testing::TestWithParam<OverlayCase> {};

// Each kind of overlay renders through FFmpeg for the reel's length, and
// shows where and when it is placed.
TEST_P(OverlayRenderCase, RendersForTheReelsLengthWhereItIsPlaced) {
  const OverlayCase& c = GetParam();
  testing::TempDir dir;
  ReelRenderRequest request = flatReel();
  c.change(request);
  const auto file = testing::render(request, dir.path());
  const auto probed = testing::probeRendered(file);
  EXPECT_EQ(probed.width, 108);
  EXPECT_NEAR(probed.durationSeconds, 1.5, 0.1);
  for (const OverlayProbe& probe : c.probes) {
    const auto rgb = testing::pixelAt(file, probe.seconds, probe.x, probe.y);
    ASSERT_EQ(rgb.size(), 3u);
    int away = 0;
    for (int ch = 0; ch < 3; ++ch) away = std::max(away, std::abs(rgb[ch] - 128));
    const std::string where = "at " + std::to_string(probe.seconds) + " s, (" +
                              std::to_string(probe.x) + ", " + std::to_string(probe.y) +
                              "): " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
                              std::to_string(rgb[2]);
    if (probe.overlay) {
      // A sepia layer in its true colours lies near the base's grey.
      EXPECT_GT(away, 15) << where;
    } else {
      EXPECT_LE(away, 6) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OverlayRender, OverlayRenderCase, ::testing::ValuesIn(overlayCases()),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) {
                           return std::string(info.param.name);
                         });

// A flat image lands where it is placed, and a screen blend of flat greys
// (which no colour matrix shifts) follows 255 - (255 - a)(255 - b) / 255, a
// and b as the reel shows the base and the layer unblended.
TEST(OverlayRender, PlacementAndScreenBlend) {
  const auto& m = overlayMedia();
  testing::TempDir dir;
  ReelRenderRequest request = flatReel();
  ImageOverlay placed = image(m.white, 0, 400);
  placed.x = 0.25;
  placed.y = 0.25;
  placed.width = 0.3;
  ImageOverlay normal = image(m.flat, 450, 700);
  normal.width = 1;
  ImageOverlay screen = image(m.flat, 800, 1400);
  screen.width = 1;
  screen.blend = OverlayBlend::screen;
  request.composition.images = {placed, normal, screen};
  ReelRenderCommand command;
  const auto file = testing::render(request, dir.path(), &command);
  EXPECT_THAT(graphOf(command), HasSubstr("blend=all_mode=screen[blvi2]"));

  const auto inside = testing::pixelAt(file, 0.3, 27, 48);
  const auto outside = testing::pixelAt(file, 0.3, 80, 150);
  ASSERT_EQ(inside.size(), 3u);
  ASSERT_EQ(outside.size(), 3u);
  for (int ch = 0; ch < 3; ++ch) EXPECT_GT(inside[ch], 230) << ch;
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(outside[ch], 128, 4) << ch;

  const auto layer = testing::pixelAt(file, 0.6, 54, 96);
  ASSERT_EQ(layer.size(), 3u);
  const auto blended = testing::pixelAt(file, 1.0, 54, 96);
  ASSERT_EQ(blended.size(), 3u);
  for (int ch = 0; ch < 3; ++ch) {
    const double expected = 255 - (255.0 - outside[ch]) * (255.0 - layer[ch]) / 255.0;
    EXPECT_NEAR(blended[ch], expected, 2) << ch;
  }
}

// Saturated layers keep their RGB colours in the BT.709 reel, laid over it
// or screen-blended with it, although FFmpeg 5.1 codes RGB as BT.601 when
// left to convert by itself (#FF4D6D came out with G +15..19); so does a
// canvas picture behind a fitted segment, and an untagged HD overlay video
// is read as BT.709, as segments are; an effect clip that works on RGB
// keeps the colours under it.
TEST(OverlayRender, LayersKeepTheirColours) {
  enum class Kind { image, video, hdVideo, keyframedHdVideo, canvas, effect };
  struct Case {
    const char* name;
    unsigned rgb;
    Kind kind;  // video: an overlay video (coded as FFmpeg codes RGB)
    OverlayBlend blend;
  };
  const Case cases[] = {
      {"pink image", 0xff4d6d, Kind::image, OverlayBlend::normal},
      {"red image", 0xff0000, Kind::image, OverlayBlend::normal},
      {"yellow image", 0xffff00, Kind::image, OverlayBlend::normal},
      {"pink video", 0xff4d6d, Kind::video, OverlayBlend::normal},
      {"pink HD video, BT.709 untagged", 0xff4d6d, Kind::hdVideo, OverlayBlend::normal},
      {"pink HD video, keyframed", 0xff4d6d, Kind::keyframedHdVideo, OverlayBlend::normal},
      {"blue HD video, keyframed", 0x2040c0, Kind::keyframedHdVideo, OverlayBlend::normal},
      {"pink image, screen", 0xff4d6d, Kind::image, OverlayBlend::screen},
      {"blue image, screen", 0x2040c0, Kind::image, OverlayBlend::screen},
      {"pink canvas picture", 0xff4d6d, Kind::canvas, OverlayBlend::normal},
      {"pink image under a sepia of 0", 0xff4d6d, Kind::effect, OverlayBlend::normal},
      {"blue canvas picture", 0x2040c0, Kind::canvas, OverlayBlend::normal},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%06x", c.rgb);
    const bool hd = c.kind == Kind::hdVideo || c.kind == Kind::keyframedHdVideo;
    const bool isVideo = c.kind == Kind::video || hd;
    const auto layerFile = dir.path() / (isVideo ? "layer.mp4" : "layer.png");
    std::filesystem::remove(layerFile);
    if (hd)
      testing::makeMedia(
          {"-f", "lavfi", "-i",
           std::string("color=c=") + colour +
               ":s=1280x720:r=30:d=2,format=rgb24,scale=out_color_matrix=bt709:out_range=tv:"
               "flags=accurate_rnd+full_chroma_int,format=yuv420p",
           "-c:v", "libx264", "-qp", "0"},
          layerFile);
    else if (isVideo)
      testing::makeMedia(
          {"-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=64x64:r=30:d=2", "-c:v",
           "libx264", "-qp", "0", "-pix_fmt", "yuv420p"},
          layerFile);
    else
      testing::makeMedia(
          {"-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=64x64", "-frames:v", "1"},
          layerFile);
    ReelRenderRequest request = flatReel();
    request.videoEncoderArgs = {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};
    // Where the layer shows: the middle, or above a landscape picture fitted
    // into the portrait reel.
    int y = 96;
    if (c.kind == Kind::canvas) {
      request.assets["base"] = {overlayMedia().green, false};
      request.reel.reframe = ReframeMode::fitBlack;
      request.composition.canvasBackground = CanvasBackground{CanvasFill::image, 0, layerFile};
      y = 10;
    } else if (isVideo) {
      VideoClip clip = video(layerFile.string(), 0, 1500);
      clip.width = 1;
      clip.blend = c.blend;
      clip.keepAudio = false;
      // Keys that move and grow it a little keep the middle covered.
      if (c.kind == Kind::keyframedHdVideo)
        clip.keyframes = {Keyframe{0, 0.5, 0.5, 0.9, 1, 0, {}},
                          Keyframe{1500, 0.52, 0.5, 1, 1, 0, {}}};
      request.composition.videos = {clip};
      RenderAsset probed{.path = layerFile.string()};
      setSourceColour(probed, FfmpegService(testing::systemTools()).probe(probed.path));
      request.overlayFiles[probed.path] = probed;
    } else {
      ImageOverlay layer = image(layerFile.string(), 0, 1500);
      layer.width = 1;
      layer.blend = c.blend;
      request.composition.images = {layer};
      if (c.kind == Kind::effect)
        request.composition.effects = {{"e", "fx", EffectType::sepia, 0, 1500, 0}};
    }
    const auto file = testing::render(request, dir.path());
    const auto got = exactPixel(file, 0.5, 54, y);
    ASSERT_GE(got.size(), 3u);
    for (int ch = 0; ch < 3; ++ch) {
      const double layer = c.rgb >> (16 - 8 * ch) & 0xff;
      // The base is flat grey 128.
      const double want =
          c.blend == OverlayBlend::screen ? 255 - (255.0 - 128) * (255.0 - layer) / 255.0 : layer;
      EXPECT_NEAR(got[ch], want, 3) << "component " << ch;
    }
  }
}

// Burned-in captions keep their colours in the BT.709 reel although
// FFmpeg's subtitle drawing codes them with BT.601: the burn-in script
// carries the colours that show the chosen ones.
TEST(OverlayRender, BurnedInCaptionsKeepTheirColours) {
  const unsigned colours[] = {0xff4d6d, 0x2040c0, 0xffd60a, 0x808080};
  testing::TempDir dir;
  for (const unsigned rgb : colours) {
    SCOPED_TRACE(rgb);
    CaptionStyle style;
    style.color = 0xFF000000 | rgb;
    style.outlineWidth = 0;
    style.shadowDistance = 0;
    AssSubtitleWriter writer(108, 192);
    writer.setColoursForBt601Drawing(true);
    // A drawing over the whole frame in the style's fill colour.
    const std::string script =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 108\nPlayResY: 192\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
        "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n" +
        writer.styleLine("Caption", style, false) +
        "\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
        "Effect, Text\nDialogue: 0,0:00:00.00,0:00:05.00,Caption,,0,0,0,,"
        "{\\an7\\pos(0,0)\\p1}m 0 0 l 108 0 108 192 0 192{\\p0}\n";
    const auto assFile = dir.path() / "captions.ass";
    testing::writeFile(assFile, script);
    ReelRenderRequest request = flatReel();
    request.videoEncoderArgs = {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};
    request.captionsFile = assFile.string();
    const auto file = testing::render(request, dir.path());
    const auto got = exactPixel(file, 0.5, 54, 96);
    ASSERT_GE(got.size(), 3u);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(got[ch], rgb >> (16 - 8 * ch) & 0xff, 3) << "component " << ch;
  }
}

// Items of a track are placed by start, video clips before images at the
// same start and list order kept; a hidden track adds neither input, picture
// nor sound.
TEST(OverlayRender, OrderAndHiddenTracks) {
  const auto& m = overlayMedia();
  ReelRenderRequest request = flatReel();
  Track hidden = visualTrack("v2");
  hidden.hidden = true;
  request.composition.tracks = {visualTrack("v1"), hidden};
  VideoClip late = video(renderMedia().clip, 500, 300);
  VideoClip concealed = video(renderMedia().mute, 0, 300);
  concealed.trackId = "v2";
  ImageOverlay first = image(m.flat, 100, 400);
  ImageOverlay second = image(m.white, 100, 400);
  VideoClip withImages = video(renderMedia().halves, 100, 300);
  request.composition.videos = {late, concealed, withImages};
  request.composition.images = {first, second};
  request.outputPath = "/tmp/out.mp4";
  const ReelRenderCommand command = buildReelRenderCommand(request);
  std::vector<std::string> inputs;
  const auto& a = command.arguments;
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == "-i") inputs.push_back(a[i + 1].substr(5));  // after "file:"
  EXPECT_EQ(inputs, (std::vector<std::string>{m.base, renderMedia().halves, m.flat, m.white,
                                              renderMedia().clip}));
  const std::string graph = graphOf(command);
  EXPECT_THAT(graph, HasSubstr("[vj][ov0]overlay="));
  EXPECT_THAT(graph, HasSubstr("[vo0][img1]overlay="));
  EXPECT_THAT(graph, HasSubstr("[vi1][img2]overlay="));
  EXPECT_THAT(graph, HasSubstr("[vi2][ov3]overlay="));
  EXPECT_THAT(graph, HasSubstr("[aj][oa0][oa3]amix=inputs=3"));
}

// The reframe crop's pan moves the window along x: over a source red on
// its left half and blue on its right, a narrow window shows red at pan 0,
// blue at pan 1, and a keyed pan goes from one to the other.
TEST(OverlayFilters, ReframeCropPansAlongX) {
  struct Case {
    const char* name;
    std::vector<CropKeyframe> keys;
    bool redFirst;
    bool redLast;
  };
  const Case cases[] = {
      {"left", {CropKeyframe{0, 0.0}}, true, true},
      {"right", {CropKeyframe{0, 1.0}}, false, false},
      {"keyed from left to right", {CropKeyframe{0, 0.0}, CropKeyframe{800, 1.0}}, true, false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoClip clip;
    clip.duration = 1000;
    ReframeSettings reframe;
    reframe.aspect = 0.5;
    reframe.y = 0.9;  // the source is as high as the window: no room to move in y
    reframe.keyframes = c.keys;
    clip.reframe = reframe;
    // 160×60: the window is 30×60 and moves over 130 pixels of x.
    const auto frames = testing::filterFrames(
        "color=c=red:s=80x60:r=10:d=1[l];color=c=blue:s=80x60:r=10:d=1[r];[l][r]hstack," +
            reframeCropFilter(clip) + "scale=6:12[out]",
        dir.path());
    const size_t frameBytes = size_t{6} * 12 * 3;
    ASSERT_EQ(frames.size(), 10 * frameBytes);
    const auto wholeFrameIs = [&](size_t frame, bool red) {
      for (size_t p = frame * frameBytes; p < (frame + 1) * frameBytes; p += 3) {
        if (std::abs(frames[p] - (red ? 255 : 0)) > 40 ||
            std::abs(frames[p + 2] - (red ? 0 : 255)) > 40)
          return false;
      }
      return true;
    };
    EXPECT_TRUE(wholeFrameIs(0, c.redFirst));
    EXPECT_TRUE(wholeFrameIs(9, c.redLast));
  }
}

TEST(OverlayFilters, Texts) {
  const PowerWindow hard{MaskShape::rect, 0.5, 0.5, 0.6, 0.6, 0, 0, false};
  EXPECT_THAT(powerWindowExpr(hard), StartsWith("lte(max(abs("));
  PowerWindow inverted = hard;
  inverted.inverted = true;
  EXPECT_THAT(powerWindowExpr(inverted), StartsWith("1-lte(max("));
  EXPECT_EQ(maskAlphaFilter(std::nullopt), "");

  const OverlayMotion slideFade =
      overlayAnimation(OverlayAnimation::slide, OverlayAnimation::fade, 5000, 2000);
  EXPECT_EQ(slideFade.fades, ",fade=t=in:st=2.000:d=0.3:alpha=1,fade=t=out:st=4.700:d=0.3:alpha=1");
  EXPECT_EQ(slideFade.y, "+H*0.15*(1-clip((t-2.000)/0.3,0,1))");
  EXPECT_EQ(slideFade.scale, "1");
  // An item shorter than the fade fades over its own length, from its start.
  EXPECT_EQ(overlayAnimation(OverlayAnimation::none, OverlayAnimation::fade, 200, 0).fades,
            ",fade=t=out:st=0.000:d=0.200:alpha=1");
  EXPECT_EQ(overlayAnimation(OverlayAnimation::pop, OverlayAnimation::none, 3000, 1000, true).scale,
            "(1+0.08*(t-1.000)/2.000)*(0.4+0.6*clip((t-1.000)/0.3,0,1))");

  EXPECT_THAT(chromaKeyFilter({0xFF0000FF, 0.1, 0.05, true}),
              HasSubstr("similarity=0.100:blend=0.050,despill=type=blue"));
  EXPECT_THAT(chromaKeyFilter({0xFF00FF00, 0.1, 0.05, true}), HasSubstr("despill=type=green"));

  VideoClip clip;
  clip.backgroundMatte = BackgroundMatte{"m.mp4", 0, 960};
  clip.duration = 1000;
  EXPECT_TRUE(clip.matteIfCovering());  // ends 40 ms short
  clip.backgroundMatte->duration = 940;
  EXPECT_FALSE(clip.matteIfCovering());  // 60 ms short
  EXPECT_EQ(reframeCropFilter(clip), "");

  ImageOverlay gif;
  gif.path = "/a/b.GiF";
  EXPECT_TRUE(gif.isGif());
  gif.path = "/a/gif";
  EXPECT_FALSE(gif.isGif());

  const std::string blended = overlayNodeFilter("v", OverlayBlend::screen, "img3", "e", 30, 192,
                                                "vi3", "1.000", 108, "x", "y");
  for (const char* label : {"[cvvi3]", "[plvi3]", "[mkvi3]", "[b1vi3]", "[bmvi3]", "[vi3]"})
    EXPECT_THAT(blended, HasSubstr(label));
}

}  // namespace
}  // namespace tandrel
