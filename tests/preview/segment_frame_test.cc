/*
 * Checks how one timeline segment becomes a picture, at two levels. SegmentFixture bundles a reel,
 * its plans and an output, hands pointers to them to a PreviewCompositor, and returns the scene
 * that the structural tests search with the scene_walk helpers for boxes, transforms, colours and
 * shader inputs. SegmentPixelsTest instead draws the compositor's scene offscreen and reads pixels
 * back, with a still frame in place of the fixture's output. The fixture must outlive its
 * compositors, and a scene must be kept alive while references into its nodes are in use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <deque>
#include <optional>

#include "canvas_fixtures.h"
#include "core/main_loop.h"
#include "ffmpeg_frames.h"
#include "preview/picture_cache.h"
#include "preview/preview_compositor.h"
#include "preview/segment_framing_steps.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/picture_file_decoder.h"
#include "preview/ui/scene_renderer.h"
#include "preview/video_output.h"
#include "render/beauty_filter.h"
#include "scene_walk.h"
#include "still_video_output.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/placed_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::countOf;
using testing::nodesOf;
using testing::seg;
using testing::videosIn;
using testing::withSettings;

// The crop window of a 16:9 source on a 9:16 canvas is this wide.
constexpr double kCropWidth = 0.31640625;

// Starts from the default segment, source 0..4000 of s1, and applies the edit, so a test names
// just the fields that matter to it.
ReelSegment segmentWith(const std::function<void(ReelSegment&)>& edit) {
  ReelSegment s = seg("s1", 0, 4000);
  edit(s);
  return s;
}

// One segment s1 (source 0..4000 of "asset", 1920 × 1080 unless changed)
// on a reel of the given framing, drawn from one output.
struct SegmentFixture {
  // On the default 360 × 640 canvas; the expected boxes in the structural tests are in these
  // units.
  testing::CanvasReel reel;
  // Holds no video. The structural tests compare its address to see which output a node draws, and
  // the pixel tests put a real still in its place.
  VideoOutput output{nullptr};
  // The plans start empty and the picture cache null, so a test that wants a crop path, split,
  // face or image fill sets it before asking for a frame.
  AutoReframeKeys autoKeys;
  SplitLayouts splits;
  FaceTracks faces;
  PictureCache* pictures = nullptr;
  CanvasSize canvas{testing::CanvasReel::kWidth, testing::CanvasReel::kHeight};

  explicit SegmentFixture(ReelComposition composition, ReframeMode mode = ReframeMode::center,
                          ReelSegment segment = seg("s1", 0, 4000))
      : reel(std::move(composition), {std::move(segment)}, mode) {
    // A later addAsset under the same name changes the source size, which is how tests get
    // portrait or canvas-shaped sources.
    reel.addAsset("asset", 1920, 1080);
  }

  // The compositor gets pointers to the fixture's members, not copies: it may not outlive the
  // fixture, and plans are filled in on the fixture rather than on the returned object.
  PreviewCompositor at(int64_t timeMs) {
    PreviewCompositor compositor;
    compositor.controller = reel.controller.get();
    compositor.mainVideoOutput = &output;
    compositor.assets = &reel.assets;
    compositor.timeMs = timeMs;
    compositor.autoReframeKeys = &autoKeys;
    compositor.splitLayouts = &splits;
    compositor.faceTracks = &faces;
    compositor.pictures = pictures;
    return compositor;
  }
  // The reel has a single segment, so the first placement of the layout is the one under test.
  const PlacedSegment& placement() const {
    return reel.controller->effectiveLayout().placements.front();
  }
  ReframeMode reelMode() const { return reel.controller->reel().reframe; }
  // The framed picture with its canvas fill, colour steps and zoom, but without the segment's
  // opacity, placement and effects, which layer() adds.
  SceneNodePtr frame(int64_t timeMs = 1000) {
    return at(timeMs).segmentFrame(placement(), &output, canvas, reelMode());
  }
  // What lies in the canvas for the segment: the result of frame() with opacity, move, scale,
  // rotation and effects applied, and with a fill beneath it where the frame needs one.
  SceneNodePtr layer(int64_t timeMs = 1000) {
    return at(timeMs).segmentLayer(placement(), &output, canvas, reelMode());
  }
};

// The one video node of a scene.
const VideoNode& onlyVideo(const SceneNodePtr& scene) {
  // The returned reference points into the scene, so the caller keeps the scene alive while using
  // it. The count is checked with EXPECT because a fatal assertion needs a function that returns
  // void; the scene has to hold at least one video for front().
  const auto videos = nodesOf<VideoNode>(scene);
  EXPECT_EQ(videos.size(), 1U);
  return *videos.front();
}

// Each case asks for 1000 ms and compares the box with the one its crop centre cx implies, where 0
// shows the source's left edge and 1 its right edge.
TEST(SegmentFrameTest, TheCropCentreFollowsTheFramingMode) {
  // At 1000 ms a quarter of this path is done: 0.2 + 0.25 × 0.4 = 0.3. The case that uses it sets
  // the reel to fitBlack, so it also shows that the segment's own mode wins over the reel's.
  const ReframeSettings ownPath{.mode = ReframeMode::center, .keyframes = {{0, 0.2}, {4000, 0.6}}};
  const auto own = withSettings({}, "s1", [&](SegmentSettings& s) { s.reframe = ownPath; });
  // Sets the centre without marking it as set by hand, so modes other than manual are free to
  // ignore it; handSet below carries the mark.
  const auto at = [](double x) { return segmentWith([x](ReelSegment& s) { s.cropX = x; }); };
  const auto handSet = segmentWith([](ReelSegment& s) {
    s.cropX = 1;
    s.manualCrop = true;
  });
  struct Case {
    const char* name;
    ReelComposition composition;
    ReframeMode mode;
    ReelSegment segment;
    bool planned;
    double cx;
  } cases[] = {
      {"center ignores the segment's centre", {}, ReframeMode::center, at(0), false, 0.5},
      {"manual uses it", {}, ReframeMode::manual, at(0), false, 0},
      {"own center settings follow their path", own, ReframeMode::fitBlack, at(0), false, 0.3},
      {"autoFace follows the reel's plan", {}, ReframeMode::autoFace, at(0.5), true, 0.75},
      {"a hand-set centre wins over the plan", {}, ReframeMode::autoFace, handSet, true, 1},
      {"autoFace without a plan is centred", {}, ReframeMode::autoFaceMulti, at(0), false, 0.5},
  };
  for (const auto& c : cases) {
    SegmentFixture f(c.composition, c.mode, c.segment);
    // Halfway between the two keys at 1000 ms, so the plan gives 0.75. The hand-set case has the
    // same plan and must still come out at 1.
    if (c.planned) f.autoKeys["s1"] = SharedList<CropKeyframe>{{0, 0.5}, {2000, 1}};
    const SceneNodePtr frame = f.frame(1000);
    const VideoNode& video = onlyVideo(frame);
    // The box is that of the whole source, enlarged until its crop window fills the canvas: 360 /
    // 0.31640625 = 1137.78 wide. The 777.78 that overhang are shared out by cx, so a centre of 0.3
    // puts the left edge at -233.33.
    const double width = f.canvas.width / kCropWidth;
    EXPECT_EQ(video.fit, VideoFit::fill) << c.name;
    EXPECT_NEAR(video.box.width, width, 1e-9) << c.name;
    EXPECT_NEAR(video.box.height, f.canvas.height, 1e-9) << c.name;
    EXPECT_NEAR(video.box.left, -(1 - kCropWidth) * c.cx * width, 1e-9) << c.name;
    EXPECT_EQ(countOf<ClipNode>(frame), 1) << c.name;
  }
}

// The crop is centred here, so the overhang is split evenly. A 1080 × 2400 source scaled to 360
// wide is 800 high, 160 more than the canvas, which puts its top at -80.
TEST(SegmentFrameTest, SourceSizesGiveTheCropsPlacement) {
  struct Case {
    const char* name;
    int64_t width, height;
    CanvasRect box;
  } cases[] = {
      {"the canvas's aspect covers it exactly", 1080, 1920, {0, 0, 360, 640}},
      {"a zero size counts as 1920 x 1080", 0, 0, {-388.888888889, 0, 1137.777777778, 640}},
      {"a portrait source is cropped vertically", 1080, 2400, {0, -80, 360, 800}},
  };
  for (const auto& c : cases) {
    SegmentFixture f({});
    f.reel.addAsset("asset", c.width, c.height);
    const CanvasRect box = onlyVideo(f.frame()).box;  // copied while the frame lives
    EXPECT_NEAR(box.left, c.box.left, 1e-6) << c.name;
    EXPECT_NEAR(box.top, c.box.top, 1e-6) << c.name;
    EXPECT_NEAR(box.width, c.box.width, 1e-6) << c.name;
    EXPECT_NEAR(box.height, c.box.height, 1e-6) << c.name;
  }
}

TEST(SegmentFrameTest, ASplitScreenDrawsTheSameOutputInTwoPanelsWhileItsRangeHolds) {
  SegmentFixture f({}, ReframeMode::autoFaceMulti);
  // The range is in milliseconds, and the two panels take half the canvas height each. Centre 0
  // shows the source's left edge in the top panel, centre 1 its right edge in the bottom one.
  f.splits["s1"] = SplitScreenLayout{.ranges = {{0, 1000}},
                                     .top = {.height = 0.5, .keyframes = {{0, 0}}},
                                     .bottom = {.height = 0.5, .keyframes = {{0, 1}}}};
  const SceneNodePtr split = f.frame(500);
  EXPECT_EQ(videosIn(split), (std::vector<VideoOutput*>{&f.output, &f.output}));
  const auto clips = nodesOf<ClipNode>(split);
  ASSERT_EQ(clips.size(), 2U);
  EXPECT_EQ(clips[0]->rect, (CanvasRect{0, 0, 360, 320}));
  EXPECT_EQ(clips[1]->rect, (CanvasRect{0, 320, 360, 320}));
  // Each panel shows half the source's height at the panel's aspect:
  // 1080 / 960 × 0.5 of the 16:9 width.
  const auto videos = nodesOf<VideoNode>(split);
  // A panel is 360 × 320, an aspect of 1.125. At half the source's height that takes 0.5625 of the
  // height as width, or 0.3164 of the full 16:9 width.
  const double panelCrop = 1.125 * 0.5 / (16.0 / 9);
  EXPECT_NEAR(videos[0]->box.width, 360 / panelCrop, 1e-9);
  EXPECT_NEAR(videos[0]->box.left, 0, 1e-9);
  EXPECT_NEAR(videos[1]->box.left + videos[1]->box.width, 360, 1e-9);
  // Half the rows fill 320 units, so the whole source is 640 high. The quarter above the visible
  // half reaches up to 160, where the clip of the bottom panel hides it.
  EXPECT_NEAR(videos[1]->box.top, 320 - 0.25 * 640, 1e-9) << "the middle half of the rows";

  // Outside the ranges the segment is cropped; a hand-set crop never splits.
  EXPECT_EQ(videosIn(f.frame(1500)).size(), 1U);
  SegmentFixture manual({}, ReframeMode::autoFaceMulti,
                        segmentWith([](ReelSegment& s) { s.manualCrop = true; }));
  manual.splits = f.splits;
  EXPECT_EQ(videosIn(manual.frame(500)).size(), 1U);

  // A segment's own plan is on the source's clock: source 1500..2500 of a
  // segment starting at 1000 is split between 500 and 1500 ms into it.
  const auto own = withSettings({}, "s1", [](SegmentSettings& s) {
    s.reframe = ReframeSettings{.mode = ReframeMode::autoFaceMulti,
                                .split = SplitScreenLayout{.ranges = {{1500, 2500}}}};
  });
  // The times asked for count from the segment's start, so 400, 1000 and 1600 are source times
  // 1400, 2000 and 2600; just the middle one lies in 1500..2500.
  SegmentFixture planned(own, ReframeMode::center, seg("s1", 1000, 5000));
  EXPECT_EQ(videosIn(planned.frame(400)).size(), 1U);
  EXPECT_EQ(videosIn(planned.frame(1000)).size(), 2U);
  EXPECT_EQ(videosIn(planned.frame(1600)).size(), 1U);
}

TEST(SegmentFrameTest, FittedFramesLieOverTheirCanvasFill) {
  ReelComposition composition;
  // The top byte is alpha, followed by red, green and blue, which gives the background value
  // below.
  composition.backgroundColor = 0xFF102030;
  const SceneColor background{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1};

  // fitBlur without fills of its own: the cover view blurred by 45 % of the
  // 4 % of the canvas height, under the contained view.
  SegmentFixture blurred(composition, ReframeMode::fitBlur);
  const SceneNodePtr blur = blurred.frame();
  const auto blurs = nodesOf<BlurNode>(blur);
  ASSERT_EQ(blurs.size(), 1U);
  // Comes to 11.52 canvas units; the 45 % is the amount used when the segment sets none.
  EXPECT_DOUBLE_EQ(blurs[0]->sigma, 0.45 * 0.04 * 640);
  EXPECT_EQ(videosIn(blurs[0]->child), std::vector<VideoOutput*>{&blurred.output});
  const auto videos = nodesOf<VideoNode>(blur);
  ASSERT_EQ(videos.size(), 2U);
  // Walking order is drawing order, so the first video is the blurred copy at the back and the
  // second the picture on top of it.
  EXPECT_EQ(videos[0]->fit, VideoFit::cover);
  EXPECT_EQ(videos[1]->fit, VideoFit::contain);
  EXPECT_FALSE(videos[1]->fillBlack) << "its black would hide the fill";

  // fitBlack: the background colour, nothing blurred.
  SegmentFixture black(composition, ReframeMode::fitBlack);
  const SceneNodePtr bars = black.frame();
  EXPECT_EQ(countOf<BlurNode>(bars), 0);
  ASSERT_EQ(nodesOf<SolidNode>(bars).size(), 1U);
  EXPECT_EQ(nodesOf<SolidNode>(bars)[0]->color, background);
  EXPECT_EQ(onlyVideo(bars).fit, VideoFit::contain);

  // An image fill without a picture counts as colour; the segment's own
  // fill wins over the reel's.
  const auto imageless = withSettings(composition, "s1", [](SegmentSettings& s) {
    s.canvasBackground = CanvasBackground{.fill = CanvasFill::image, .imagePath = ""};
  });
  // The reel asks for a blur here, so finding no blur node shows that the segment's own image fill
  // was chosen, and that without a path it fell back to the colour.
  SegmentFixture own(imageless, ReframeMode::fitBlur);
  EXPECT_EQ(countOf<BlurNode>(own.frame()), 0);
  EXPECT_EQ(nodesOf<SolidNode>(own.frame()).size(), 1U);
}

// A frame that is faded or moved no longer covers the canvas, so something has to lie beneath it.
// These checks settle when the layer brings its own fill and when it leaves that to the reel's
// background.
TEST(SegmentFrameTest, ATransformedSegmentLiesOverItsFill) {
  const auto halfOpacity = withSettings({}, "s1", [](SegmentSettings& s) { s.opacity = 0.5; });
  // Over a blur fill: the fill of the frame, then the faded frame.
  SegmentFixture blurred(halfOpacity, ReframeMode::fitBlur);
  const SceneNodePtr layer = blurred.layer();
  const auto& stack = std::get<StackNode>(layer->value).children;
  ASSERT_EQ(stack.size(), 2U);
  EXPECT_EQ(countOf<BlurNode>(stack[0]), 2) << "the blurred frame holds its own blurred fill";
  const auto* faded = std::get_if<OpacityNode>(&stack[1]->value);
  ASSERT_TRUE(faded);
  EXPECT_DOUBLE_EQ(faded->opacity, 0.5);

  // Over a colour fill only the faded frame: the background lies beneath.
  SegmentFixture cropped(halfOpacity, ReframeMode::center);
  const SceneNodePtr croppedLayer = cropped.layer();
  const auto& alone = std::get<StackNode>(croppedLayer->value).children;
  ASSERT_EQ(alone.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<OpacityNode>(alone[0]->value));

  // Moved, scaled and turned: the canvas centre goes to the offset, a point
  // right of it turns downwards.
  const auto moved = withSettings({}, "s1", [](SegmentSettings& s) {
    s.offsetX = 0.25;
    s.offsetY = -0.1;
    s.scale = 2;
    s.scaleY = 0.5;
    s.rotation = 90;
  });
  SegmentFixture f(moved);
  const SceneNodePtr movedLayer = f.layer();
  const auto transforms = nodesOf<TransformNode>(movedLayer);
  ASSERT_FALSE(transforms.empty());
  const SceneAffine& t = transforms[0]->transform;
  // Applies the matrix as the scene defines it: (a, b) is where the x axis goes, (c, d) where the
  // y axis goes, and (e, f) is the shift.
  const auto apply = [&](double x, double y) {
    return CanvasPoint{t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f};
  };
  // The offsets are fractions of the canvas: 0.25 × 360 = 90 to the right and -0.1 × 640 = 64
  // upwards.
  EXPECT_NEAR(apply(180, 320).x, 180 + 90, 1e-9);
  EXPECT_NEAR(apply(180, 320).y, 320 - 64, 1e-9);
  // Ten units right of the centre become 20 at scale 2, and the quarter turn points them down, so
  // x stays at 270 and y gains 20.
  EXPECT_NEAR(apply(190, 320).x, 270, 1e-9);
  EXPECT_NEAR(apply(190, 320).y, 256 + 20, 1e-9);
  // Vertically the scale is 2 × 0.5 = 1, so ten units below the centre stay ten and turn to the
  // left.
  EXPECT_NEAR(apply(180, 330).x, 270 - 10, 1e-9) << "y scaled by scale × sy";

  // Without a transform the layer is the frame itself.
  SegmentFixture plain({});
  EXPECT_EQ(countOf<OpacityNode>(plain.layer()), 0);
  EXPECT_EQ(countOf<TransformNode>(plain.layer()), 0);
}

// The scene is unwrapped from the outside in, so the steps appear in reverse: levels are applied
// first, then colour adjustment, tone, sharpening, and the zoom last. std::get throws if a step is
// missing or out of place, which fails the test at once.
TEST(SegmentFrameTest, FinishingStepsApplyInOrderAndOnlyWhenSet) {
  const auto finished = withSettings({}, "s1", [](SegmentSettings& s) {
    s.levels = std::vector<double>{0.1, 0.9, 0, 1, 0, 1};
    s.brightness = 0.1;
    s.shadows = 0.2;
    s.sharpen = 0.5;
    s.zoomStart = 2;
    s.zoomEnd = 2;
    s.zoomX = 0.9;
    s.zoomY = 0.5;
  });
  SegmentFixture f(finished);
  SceneNodePtr node = f.frame();
  const auto zoom = std::get<TransformNode>(node->value);
  // A zoom of 2 centred at (0.9, 0.5) is fixed at (1, 0.5) of the canvas.
  const SceneAffine expected = SceneAffine::scalingAbout(360, 320, 2, 2);
  EXPECT_DOUBLE_EQ(zoom.transform.e, expected.e);
  EXPECT_DOUBLE_EQ(zoom.transform.f, expected.f);
  EXPECT_DOUBLE_EQ(zoom.transform.a, 2);
  const auto& sharpen = std::get<ShaderPassNode>(zoom.child->value);
  EXPECT_EQ(sharpen.asset, "shaders/sharpen.frag");
  EXPECT_FLOAT_EQ(sharpen.floats[1], 1.0f / 3) << "canvas pixels per output pixel";
  const auto& tone = std::get<ShaderPassNode>(sharpen.child->value);
  EXPECT_EQ(tone.asset, "shaders/tone.frag");
  EXPECT_FLOAT_EQ(tone.floats[0], 0.2f);
  const auto& adjust = std::get<ColorMatrixNode>(tone.child->value);
  EXPECT_NEAR(adjust.matrix[4], 0.1 * 255, 1e-3) << "brightness as an offset";
  const auto& levels = std::get<ColorMatrixNode>(adjust.child->value);
  // Stretching the input range 0.1..0.9 to the full range is a gain of 1 / 0.8 = 1.25.
  EXPECT_FLOAT_EQ(levels.matrix[0], 1.25f);
  EXPECT_TRUE(std::holds_alternative<ClipNode>(levels.child->value));

  // Levels of another length, neutral colour and a zoom of 1 add nothing.
  const auto neutral = withSettings({}, "s1", [](SegmentSettings& s) {
    // Five values instead of six: the list is ignored as a whole, and the clipped video is left as
    // the outermost node.
    s.levels = std::vector<double>{0.1, 0.9, 0, 1, 0};
  });
  SegmentFixture plain(neutral);
  EXPECT_TRUE(std::holds_alternative<ClipNode>(plain.frame()->value));

  // The segment's effects go over the finished frame.
  const auto inverted = withSettings({}, "s1", [](SegmentSettings& s) {
    s.effects = std::vector<ClipEffect>{{EffectType::invert, 1}};
  });
  SegmentFixture effect(inverted);
  const SceneNodePtr effectLayer = effect.layer();
  const auto* matrix = std::get_if<ColorMatrixNode>(&effectLayer->value);
  ASSERT_TRUE(matrix);
  EXPECT_FLOAT_EQ(matrix->matrix[0], -1);
}

// The face ellipse is tracked in fractions of the source, while the shader needs fractions of the
// canvas, where a contained picture fills just a band.
TEST(SegmentFrameTest, BeautifyMapsFacesIntoTheContainedContent) {
  const auto beautified = withSettings({}, "s1", [](SegmentSettings& s) {
    s.beauty = BeautySettings{.smooth = 50, .brighten = 20, .shine = 10};
  });
  SegmentFixture f(beautified, ReframeMode::fitBlack);
  EXPECT_EQ(countOf<ShaderPassNode>(f.frame()), 0) << "no faces tracked";
  f.faces["s1"] = FaceTrackSet{{FaceEllipseTrack{{{0, {0.5, 0.5, 0.1, 0.1}}}}}, 1920, 1080, 0.2};
  const SceneNodePtr frame = f.frame();
  const auto passes = nodesOf<ShaderPassNode>(frame);
  ASSERT_EQ(passes.size(), 1U);
  const auto& floats = passes[0]->floats;
  EXPECT_EQ(passes[0]->asset, "shaders/beauty.frag");
  EXPECT_FLOAT_EQ(floats[0], 0.425f);
  EXPECT_FLOAT_EQ(floats[1], 0.2f);
  EXPECT_FLOAT_EQ(floats[4], 1);
  // The content band of a 16:9 source on a 9:16 canvas: 0.3418..0.6582.
  EXPECT_FLOAT_EQ(floats[5], 0.5f);
  EXPECT_FLOAT_EQ(floats[6], 0.5f);
  EXPECT_FLOAT_EQ(floats[7], 0.1f);
  // The picture spans the canvas width, so the horizontal radius stays 0.1. Its band is 202.5 of
  // 640 units high, so the vertical radius shrinks by 0.3164 to about 0.0316.
  EXPECT_FLOAT_EQ(floats[8], static_cast<float>(0.1 * kCropWidth));
}

TEST(SegmentFrameTest, StabilisationShiftsAndScalesEveryView) {
  const auto steady = withSettings({}, "s1", [](SegmentSettings& s) {
    // At 1000 ms, halfway between the keys, the shift is the mean of (0.1, 0) and (0.3, 0.2), that
    // is (0.2, 0.1).
    s.stabilization = StabilizationData{.zoom = 1.2, .path = {{0, 0.1, 0}, {2000, 0.3, 0.2}}};
  });
  SegmentFixture fitted(steady, ReframeMode::fitBlur);
  const SceneNodePtr frame = fitted.frame(1000);
  const auto transforms = nodesOf<TransformNode>(frame);
  ASSERT_EQ(transforms.size(), 2U) << "the blurred copy and the picture";
  // At 1000 ms the shift is (0.2, 0.1) of the 360 × 640 view: the point it
  // moves to the centre is that far right of and below it.
  const SceneAffine& t = transforms[1]->transform;
  const double x = 180 + 0.2 * 360;
  const double y = 320 + 0.1 * 640;
  EXPECT_NEAR(t.a * x + t.c * y + t.e, 180, 1e-9);
  EXPECT_NEAR(t.b * x + t.d * y + t.f, 320, 1e-9);
  EXPECT_DOUBLE_EQ(t.a, 1.2);
}

// Picture decodes held until the test lets them run.
struct HeldDecodes {
  std::deque<std::function<void()>> jobs;

  // The returned runner keeps a pointer to this object, so the object must stay in place and
  // outlive the cache; the test declares it before the cache for that reason.
  PictureCache::DecodeRunner runner() {
    return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
  }
  // Runs the held jobs on the calling thread, then turns the main loop until the cache counts no
  // decode in flight. A job is dropped after it has run, and one queued meanwhile is run too. A
  // failed assertion here leaves this function but not the calling test.
  void finish(const PictureCache& cache) {
    for (; !jobs.empty(); jobs.pop_front()) jobs.front()();
    ASSERT_TRUE(runMainLoopUntil([&] { return cache.decodesInFlight() == 0; }, 5000));
  }
};

TEST(SegmentFrameTest, AnImageFillShowsItsPictureAndKeepsItWhileTheNextLoads) {
  testing::TempDir dir;
  const auto picture = [&](const std::string& colour) {
    const std::string file = (dir / (colour + ".png")).string();
    testing::runTestFfmpeg(
        {"-f", "lavfi", "-i", "color=c=" + colour + ":s=32x18", "-frames:v", "1", file});
    return file;
  };
  const std::string yellow = picture("yellow");
  const std::string cyan = picture("cyan");
  const std::string fifo = (dir / "fifo.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  HeldDecodes decodes;
  PictureCache cache(decodePictureFile, kDefaultPictureCacheBytes, decodes.runner());
  ReelComposition composition;
  composition.backgroundColor = 0xFF102030;
  // Each call builds a new fixture around the one shared cache, so whatever carries over between
  // frames comes from the cache. The fixture is gone on return: look at images, blurs and colours
  // in the scene, but don't follow its video outputs.
  const auto frameWith = [&](const std::string& path, double blur = 45) {
    SegmentFixture f(withSettings(composition, "s1",
                                  [&](SegmentSettings& s) {
                                    s.canvasBackground = CanvasBackground{.fill = CanvasFill::image,
                                                                          .blurAmount = blur,
                                                                          .imagePath = path};
                                  }),
                     ReframeMode::fitBlack);
    f.pictures = &cache;
    return f.frame();
  };
  const auto imageIn = [](const SceneNodePtr& frame) -> std::shared_ptr<const ScenePixels> {
    const auto images = nodesOf<ImageNode>(frame);
    return images.empty() ? nullptr : images.front()->pixels;
  };

  // Nothing to show yet: the background colour, then the picture.
  const SceneNodePtr loading = frameWith(yellow);
  EXPECT_FALSE(imageIn(loading));
  EXPECT_EQ(nodesOf<SolidNode>(loading).size(), 1U);
  decodes.finish(cache);
  const SceneNodePtr shown = frameWith(yellow);
  const auto images = nodesOf<ImageNode>(shown);
  ASSERT_EQ(images.size(), 1U);
  EXPECT_EQ(images[0]->pixels->width, 32);
  // Cover-fitted: as high as the canvas, centred across it.
  EXPECT_NEAR(images[0]->box.height, 640, 1e-9);
  // The 32 × 18 picture scaled to 640 high is 1137.78 wide, so it starts at -388.89 and overhangs
  // both sides equally.
  EXPECT_NEAR(images[0]->box.left, (360 - 32 * 640 / 18.0) / 2, 1e-9);
  ASSERT_EQ(nodesOf<BlurNode>(shown).size(), 1U);
  EXPECT_DOUBLE_EQ(nodesOf<BlurNode>(shown)[0]->sigma, 0.45 * 0.04 * 640);
  EXPECT_EQ(countOf<BlurNode>(frameWith(yellow, 0)), 0);

  // Another picture: the last one stays until the new one is decoded.
  const auto old = imageIn(shown);
  EXPECT_EQ(imageIn(frameWith(cyan)), old);
  decodes.finish(cache);
  const auto next = imageIn(frameWith(cyan));
  ASSERT_TRUE(next);
  EXPECT_NE(next, old);
  // Yellow has next to no blue, so a high blue value tells the two pictures apart.
  EXPECT_GT(next->rgba[2], 200) << "cyan";

  // A file that is gone, or a FIFO, which is never read: the colour.
  for (const std::string& unreadable : {(dir / "gone.png").string(), fifo}) {
    const SceneNodePtr frame = frameWith(unreadable);
    EXPECT_FALSE(imageIn(frame)) << unreadable;
    ASSERT_EQ(nodesOf<SolidNode>(frame).size(), 1U);
    EXPECT_EQ(nodesOf<SolidNode>(frame)[0]->color,
              (SceneColor{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}));
  }
  // finish() isn't called after these frames, so zero means that neither path left a decode
  // pending.
  EXPECT_EQ(cache.decodesInFlight(), 0);
}

// Pixels of segments drawn offscreen on a 90 × 160 canvas from a 160 × 90
// frame FFmpeg makes: red on the left half, blue on the right.
class SegmentPixelsTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 90;
  static constexpr int kHeight = 160;

  void SetUp() override {
    // The last argument, 0, keeps a directory that the environment already names.
    setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
    try {
      gl_.emplace(kWidth, kHeight);
    } catch (const std::exception& error) {
      // Without an offscreen context the test is skipped, not failed. TearDown still runs then,
      // and resetting an empty optional does nothing.
      GTEST_SKIP() << error.what();
    }
    renderer_.emplace();
    still_.emplace(testing::lavfiFrame(
        dir_.path() / "halves.rgba",
        "color=c=red:s=160x90,drawbox=x=80:y=0:w=80:h=90:color=blue:t=fill", 160, 90));
    testing::drawStillVideos(*renderer_, {&*still_});
  }
  void TearDown() override {
    // Both go while gl_ still exists, as it is destroyed later with the test object.
    still_.reset();
    renderer_.reset();
  }

  // The whole canvas of the fixture's reel at the time, output swapped for
  // the still.
  void draw(SegmentFixture& f, int64_t timeMs = 500) {
    PreviewCompositor compositor = f.at(timeMs);
    compositor.mainVideoOutput = &still_->output();
    renderer_->draw(compositor.build({kWidth, kHeight}), gl_->framebuffer(), kWidth, kHeight, 1);
    pixels_ = gl_->readPixels();
  }
  void expectColour(int x, int y, int r, int g, int b, const char* what) const {
    // Four bytes per pixel, rows from the top: (45, 10) starts at byte (10 × 90 + 45) × 4 = 3780.
    // Alpha isn't compared.
    const auto* p = &pixels_[(static_cast<size_t>(y) * kWidth + x) * 4];
    EXPECT_NEAR(p[0], r, 8) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 8) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 8) << what << " at " << x << "," << y;
  }

  testing::TempDir dir_;
  std::optional<OffscreenGl> gl_;
  std::optional<SceneRenderer> renderer_;
  std::optional<testing::StillVideoOutput> still_;
  std::vector<std::uint8_t> pixels_;
};

TEST_F(SegmentPixelsTest, ACoverCropShowsTheSideItsCentreNames) {
  struct Side {
    const char* name;
    double cx;
    int red, blue;
  };
  // The crop is 50.6 of the 160 source columns wide. At centre 0 it ends well before the colour
  // change at column 80, and at centre 1 it starts at 109.4, so each canvas is one flat colour
  // right into its corners.
  for (const Side& side : {Side{"cx 0", 0, 255, 0}, Side{"cx 1", 1, 0, 255}}) {
    SegmentFixture f({}, ReframeMode::manual,
                     segmentWith([&](ReelSegment& s) { s.cropX = side.cx; }));
    draw(f);
    for (const auto& [x, y] : {std::pair{1, 1}, {45, 80}, {88, 158}}) {
      expectColour(x, y, side.red, 0, side.blue, side.name);
    }
  }
}

TEST_F(SegmentPixelsTest, ASplitScreenShowsOneSideInEachPanel) {
  SegmentFixture f({}, ReframeMode::autoFaceMulti);
  f.splits["s1"] = SplitScreenLayout{.ranges = {{0, 1000}},
                                     .top = {.height = 0.5, .keyframes = {{0, 0}}},
                                     .bottom = {.height = 0.5, .keyframes = {{0, 1}}}};
  draw(f);
  expectColour(45, 10, 255, 0, 0, "top panel");
  // The panels meet at row 80; two rows to either side avoid blending at the seam while still
  // catching a misplaced edge.
  expectColour(45, 78, 255, 0, 0, "top panel's last rows");
  expectColour(45, 82, 0, 0, 255, "bottom panel");
  expectColour(45, 150, 0, 0, 255, "bottom panel");
}

TEST_F(SegmentPixelsTest, FittedFramesShowTheirFillAroundThePicture) {
  ReelComposition green;
  green.backgroundColor = 0xFF00FF00;
  SegmentFixture bars(green, ReframeMode::fitBlack);
  // The picture covers rows 54.7 to 105.3, with its colour change at column 45, so the points
  // chosen are well away from both edges.
  draw(bars);
  // The picture is 90 × 50.6 in the middle of the 160 rows.
  expectColour(45, 10, 0, 255, 0, "top bar");
  expectColour(45, 150, 0, 255, 0, "bottom bar");
  expectColour(20, 80, 255, 0, 0, "picture, left");
  expectColour(70, 80, 0, 0, 255, "picture, right");

  SegmentFixture blurred(green, ReframeMode::fitBlur);
  draw(blurred);
  // Above the picture: the cover-fitted frame blurred, red to the left.
  const auto* p = &pixels_[(size_t{10} * kWidth + 5) * 4];
  EXPECT_GT(p[0], 200);
  EXPECT_LT(p[2], 60);
  expectColour(70, 80, 0, 0, 255, "picture over the blur");
}

TEST_F(SegmentPixelsTest, HalfOpacityShowsTheBackgroundThrough) {
  ReelComposition faded = withSettings({}, "s1", [](SegmentSettings& s) { s.opacity = 0.5; });
  faded.backgroundColor = 0xFFFFFFFF;
  SegmentFixture f(faded, ReframeMode::manual, segmentWith([](ReelSegment& s) { s.cropX = 0; }));
  draw(f);
  // Red is full in both colours and stays 255, while green and blue are half of white's 255.
  expectColour(45, 80, 255, 128, 128, "red at half over white");
}

TEST_F(SegmentPixelsTest, BeautifyFindsItsFacesOnACanvasInsideALargerView) {
  // A 45 × 80 canvas at (40, 60) of the view, as in a preview wider than
  // the reel, showing a grey source of the canvas's aspect with one face
  // on its left.
  const auto beautified = withSettings(
      {}, "s1", [](SegmentSettings& s) { s.beauty = BeautySettings{.brighten = 100}; });
  SegmentFixture f(beautified);
  f.reel.addAsset("asset", 1080, 1920);
  f.faces["s1"] = FaceTrackSet{{FaceEllipseTrack{{{0, {0.3, 0.5, 0.25, 0.15}}}}}, 1080, 1920, 0.3};
  testing::StillVideoOutput grey(
      testing::lavfiFrame(dir_.path() / "grey.rgba", "color=c=gray:s=90x160", 90, 160));
  testing::drawStillVideos(*renderer_, {&grey});
  PreviewCompositor compositor = f.at(500);
  compositor.mainVideoOutput = &grey.output();
  // The scene is drawn through a translation instead of draw(), so canvas and framebuffer
  // coordinates differ and a face placed by framebuffer position would be missed.
  renderer_->draw(
      sceneNode(TransformNode{SceneAffine::translation(40, 60), compositor.build({45, 80})}),
      gl_->framebuffer(), kWidth, kHeight, 1);
  pixels_ = gl_->readPixels();
  // Full brightening is a gamma of 1.45, which lifts mid-grey 128 to about 159, well beyond the
  // tolerance of 8.
  const int lifted = static_cast<int>(std::lround(255 * std::pow(128 / 255.0, 1 / 1.45)));
  // The face is centred at (13.5, 40) on the small canvas with radii 11.25 and 12. Column 13 is
  // inside it, and column 38, which is 24.5 away from the centre, is outside.
  expectColour(40 + 13, 60 + 40, lifted, lifted, lifted, "inside the face");
  expectColour(40 + 38, 60 + 40, 128, 128, 128, "right of the face");
}

// The beauty the preview draws against the render's FFmpeg filter for the
// same ellipses, made from a face track, on a mid-grey 90 × 160 source
// shown whole: a table of points inside and outside the face.
TEST_F(SegmentPixelsTest, BeautyMatchesTheRendersFilterInsideAndOutsideTheFace) {
  const BeautySettings levels{.smooth = 50, .brighten = 100, .shine = 100};
  const auto beautified = withSettings({}, "s1", [&](SegmentSettings& s) { s.beauty = levels; });
  SegmentFixture f(beautified);
  f.reel.addAsset("asset", 90, 160);
  FaceTrackData track;
  track.width = 90;
  track.height = 160;
  track.endMs = 1000;
  track.fps = 1;
  const FaceBox face{0.3, 0.25, 0.4, 0.25, 0.9};
  // The face doesn't move between the samples. That makes the two pictures comparable, since the
  // preview is drawn at 500 ms and the render delivers its first frame.
  track.samples = std::vector<FaceTrackSample>{{0, {face}}, {1000, {face}}};
  f.faces["s1"] = FaceTrackSet::fromTrackData(track, 0, 1000, 90, 160);
  ASSERT_EQ(f.faces["s1"].tracks.size(), 1U);

  const std::string source = "color=c=0x808080:s=90x160";
  testing::StillVideoOutput grey(testing::lavfiFrame(dir_.path() / "grey.rgba", source, 90, 160));
  testing::drawStillVideos(*renderer_, {&grey});
  PreviewCompositor compositor = f.at(500);
  compositor.mainVideoOutput = &grey.output();
  renderer_->draw(compositor.build({kWidth, kHeight}), gl_->framebuffer(), kWidth, kHeight, 1);
  pixels_ = gl_->readPixels();

  const auto graph = beautyFilter(levels, 1000, f.faces["s1"], 30, "0:v", "out", false, "0");
  ASSERT_TRUE(graph);
  const auto rendered = dir_.path() / "rendered.rgba";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", source + ":r=30:d=1", "-filter_complex", *graph,
                          "-map", "[out]", "-frames:v", "1", "-pix_fmt", "rgba", "-f", "rawvideo",
                          rendered.string()});
  const std::vector<std::uint8_t> expected = testing::readRawFile(rendered);
  // The same offsets index both buffers below, so differing sizes have to end the test here.
  ASSERT_EQ(expected.size(), pixels_.size());

  // The ellipse: centre (45, 57.6), radii 22.3 × 28.8 pixels.
  struct Point {
    const char* name;
    int x, y;
    bool inside;
  };
  for (const Point& point : {Point{"centre", 45, 58, true}, Point{"left of centre", 35, 58, true},
                             Point{"above centre", 45, 45, true}, Point{"below", 45, 120, false},
                             Point{"corner", 3, 3, false}, Point{"right edge", 86, 60, false}}) {
    SCOPED_TRACE(point.name);
    const size_t at = (static_cast<size_t>(point.y) * kWidth + point.x) * 4;
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(pixels_[at + c], expected[at + c], 6) << "channel " << c;
    }
    // Checks the reference itself: the render must change the grey inside the face and leave it
    // alone outside. Without this, two pictures that both lack the effect would match and pass.
    EXPECT_EQ(std::abs(int(expected[at]) - 0x80) > 8, point.inside) << int(expected[at]);
  }
}

}  // namespace
}  // namespace tandrel
