/*
 * Checks which scene layers a preview compositor builds for a moment of a reel, how it fits the
 * canvas into a view, which colour node it highlights and how a pick maps back onto the canvas.
 * The scene tests go through one fixture, which owns the reel and the video outputs and hands out
 * compositors that borrow them. They pick a time, mark some layer players as ready, then search
 * the resulting node trees for video outputs, masks or colour matrices. Outputs are compared by
 * address, so the fixture has to outlive the compositors and scenes it produces.
 */
#include "preview/preview_compositor.h"

#include <gtest/gtest.h>

#include "timeline/color_studio_controller.h"

#include <limits>

#include "canvas_fixtures.h"
#include "preview/video_output.h"
#include "scene_walk.h"
#include "timeline/placed_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::CanvasReel;
using testing::countOf;
using testing::seg;
using testing::videosIn;
using testing::withSettings;

// Stands for a view axis with no limit in the geometry cases.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A reel on a 360 × 640 canvas with a main output and layer players that
// answer for the ids in `ready`.
struct CompositorFixture {
  CanvasReel reel;
  VideoOutput main{nullptr};
  // Filled on demand by layer(); holding each output through a pointer keeps its address fixed,
  // which the comparisons rely on.
  std::map<std::string, std::unique_ptr<VideoOutput>> layers;
  // Looked up when the compositor asks for a player, so a test can change it between two frames of
  // the same fixture.
  std::set<std::string> ready;

  explicit CompositorFixture(ReelComposition composition, std::vector<ReelSegment> segments)
      : reel(std::move(composition), std::move(segments)) {}

  // Creates the output on first request and returns the same pointer afterwards. A test may
  // therefore call it before or after building the scene and still compare against the object the
  // compositor received.
  VideoOutput* layer(const std::string& id) {
    auto& output = layers[id];
    if (!output) output = std::make_unique<VideoOutput>(nullptr);
    return output.get();
  }
  // Wires a fresh compositor to the fixture's own objects. It holds raw pointers and a callback
  // that captures this, so it must not be used after the fixture is gone.
  PreviewCompositor at(int64_t timeMs) {
    PreviewCompositor compositor;
    compositor.controller = reel.controller.get();
    compositor.mainVideoOutput = &main;
    compositor.assets = &reel.assets;
    compositor.timeMs = timeMs;
    compositor.layerPlayers = [this](const std::string& id) {
      // An id that is not ready yields null, which is how a player that cannot show a frame yet is
      // simulated.
      return ready.contains(id) ? layer(id) : nullptr;
    };
    return compositor;
  }
  // Returns the layers bottom first, using the placement the compositor itself finds at that time.
  std::vector<SceneNodePtr> layersAt(int64_t timeMs) {
    const PreviewCompositor compositor = at(timeMs);
    return compositor.canvasLayers(compositor.placementUnderTime(), {360, 640},
                                   ReframeMode::center);
  }
};

// The canvas takes the largest 9:16 rectangle that fits and is centred in the box. For 1000 x 1000
// the scale is min(1000/360, 1000/640) = 1.5625, giving 562.5 x 1000 with (1000 - 562.5) / 2 =
// 218.75 on the left. An unbounded or NaN axis sets no limit and the box shrinks to the canvas
// there: height 320 alone gives 180 x 320, and no limit at all gives 360 x 640.
TEST(PreviewCompositorTest, CanvasGeometryKeepsTheReelsAspect) {
  CompositorFixture f({}, {seg("s1", 0, 1000)});
  const PreviewCompositor c = f.at(0);
  struct Case {
    double maxWidth, maxHeight;
    CanvasRect canvas;
    CanvasSize box;
  } cases[] = {
      {kInf, kInf, {0, 0, 360, 640}, {360, 640}},
      {std::nan(""), kInf, {0, 0, 360, 640}, {360, 640}},
      {1000, 1000, {218.75, 0, 562.5, 1000}, {1000, 1000}},
      {360, 2000, {0, 680, 360, 640}, {360, 2000}},
      {kInf, 320, {0, 0, 180, 320}, {180, 320}},
  };
  for (const auto& k : cases) {
    const auto g = c.geometryFor(k.maxWidth, k.maxHeight);
    EXPECT_EQ(g.canvas, k.canvas) << k.maxWidth << " x " << k.maxHeight;
    EXPECT_EQ(g.box, k.box) << k.maxWidth << " x " << k.maxHeight;
  }
}

TEST(PreviewCompositorTest, UncoveredTimesShowOnlyTheBackgroundColour) {
  ReelComposition composition = testing::trackedComposition();
  // Packed as alpha, red, green, blue; the expected SceneColor below divides each byte by 255.
  composition.backgroundColor = 0xFF336699;
  composition.gaps =
      SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{"s1", 500}, {"s2", 500}});
  VideoClip overlay = testing::videoAt("o", "v1", 0.5, 0.5, 0.5);
  overlay.duration = 6000;
  composition.videos = SharedList<VideoClip>(std::vector<VideoClip>{overlay});
  // s1 plays 500..1500, s2 2000..3000; the overlay runs to 6000.
  ReelComposition hidden = composition;
  hidden.mainTrack.hidden = true;
  struct Case {
    const char* name;
    bool hideMain;
    int64_t timeMs;
  } cases[] = {
      {"before the first segment", false, 200},
      {"in a gap", false, 1700},
      {"in the overlay tail", false, 4000},
      {"main track hidden", true, 1000},
  };
  for (const auto& k : cases) {
    CompositorFixture f(k.hideMain ? hidden : composition,
                        {seg("s1", 0, 1000), seg("s2", 0, 1000)});
    // With the overlay's player ready, exactly two layers are expected: the plain background and
    // the overlay. A main video would show up in the first one and fail the SolidNode check.
    f.ready = {"o"};
    const auto layers = f.layersAt(k.timeMs);
    ASSERT_EQ(layers.size(), 2U) << k.name;
    const auto* solid = std::get_if<SolidNode>(&layers[0]->value);
    ASSERT_TRUE(solid) << k.name;
    EXPECT_EQ(solid->color, (SceneColor{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1})) << k.name;
    EXPECT_EQ(videosIn(layers[1]), std::vector<VideoOutput*>{f.layer("o")}) << k.name;
  }
  // Covered: the main video over the background.
  CompositorFixture f(composition, {seg("s1", 0, 1000), seg("s2", 0, 1000)});
  EXPECT_EQ(videosIn(f.layersAt(1000)[0]), std::vector<VideoOutput*>{&f.main});
}

TEST(PreviewCompositorTest, ATransitionWaitsForItsPlayerAndStartsAtProgressZero) {
  const auto composition = withSettings({}, "s2", [](SegmentSettings& s) {
    s.transition = TransitionType::wipeLeft;
    s.transitionMs = 400;
  });
  // s2 overlaps the last 400 ms of s1: 2600..3000.
  CompositorFixture f(composition, {seg("s1", 0, 3000), seg("s2", 1000, 3000)});
  // During the overlap the placement under the time is still the outgoing segment; the incoming
  // one is only drawn on top of it.
  EXPECT_EQ(f.at(2700).placementUnderTime()->segment.id, "s1");
  EXPECT_EQ(videosIn(f.layersAt(2700)[0]), std::vector<VideoOutput*>{&f.main})
      << "not ready: the outgoing segment alone";
  EXPECT_EQ(countOf<GradientMaskNode>(f.layersAt(2700)[0]), 0);

  // The incoming segment is played by a layer player whose id is "transition:" followed by the
  // segment id.
  f.ready = {"transition:s2"};
  VideoOutput* incoming = f.layer("transition:s2");
  // Collects the alphas of the last gradient mask in the bottom layer, or an empty list if there
  // is none.
  const auto alphasAt = [&](int64_t t) {
    std::vector<float> alphas;
    testing::walk(f.layersAt(t)[0], [&](const SceneNode& n) {
      if (const auto* mask = std::get_if<GradientMaskNode>(&n.value)) alphas = mask->alphas;
    });
    return alphas;
  };
  EXPECT_EQ(videosIn(f.layersAt(2600)[0]), (std::vector<VideoOutput*>{&f.main, incoming}));
  EXPECT_EQ(alphasAt(2600), std::vector<float>(49, 0.0f)) << "progress 0 shows none of it";
  // Half way the right half shows the incoming segment.
  const auto half = alphasAt(2800);
  ASSERT_EQ(half.size(), 49U);
  // At 2800 the progress is (2800 - 2600) / 400 = 0.5. Index 24 is the middle of the 49 entries
  // and is still hidden, while its right neighbour is fully shown, so the wipe has a hard edge.
  EXPECT_EQ(half[24], 0);
  EXPECT_EQ(half[25], 1);
  // After the overlap the incoming segment is the main player's.
  EXPECT_EQ(videosIn(f.layersAt(3000)[0]), std::vector<VideoOutput*>{&f.main});
}

// Tracks are listed bottom to top. The effect wraps the main video and the lower overlay in one
// node, while the overlay above it stays a separate layer.
TEST(PreviewCompositorTest, EffectClipsActOnlyOnWhatLiesBelowThem) {
  ReelComposition composition;
  composition.tracks =
      std::vector<Track>{{.id = "v1", .kind = TrackKind::video},
                         {.id = "fx", .kind = TrackKind::effect},
                         {.id = "v2", .kind = TrackKind::video},
                         {.id = "hidden", .kind = TrackKind::video, .hidden = true},
                         {.id = "t1", .kind = TrackKind::text},
                         {.id = "a1", .kind = TrackKind::audio}};
  std::vector<VideoClip> videos{testing::videoAt("low", "v1", 0.5, 0.5, 0.5),
                                testing::videoAt("high", "v2", 0.5, 0.5, 0.5),
                                testing::videoAt("unseen", "hidden", 0.5, 0.5, 0.5),
                                testing::videoAt("text", "t1", 0.5, 0.5, 0.5),
                                testing::videoAt("audio", "a1", 0.5, 0.5, 0.5)};
  composition.videos = SharedList<VideoClip>(videos);
  composition.effects = SharedList<EffectClip>(std::vector<EffectClip>{
      {.id = "e", .trackId = "fx", .type = EffectType::invert, .start = 500, .duration = 1000}});
  CompositorFixture f(composition, {seg("s1", 0, 3000)});
  // The players for the hidden, text and audio tracks are ready too, so their clips can only be
  // missing because of their track.
  f.ready = {"low", "high", "unseen", "text", "audio"};

  const auto inEffect = f.layersAt(1000);
  ASSERT_EQ(inEffect.size(), 2U);
  const auto* inverted = std::get_if<ColorMatrixNode>(&inEffect[0]->value);
  ASSERT_TRUE(inverted);
  EXPECT_EQ(videosIn(inEffect[0]), (std::vector<VideoOutput*>{&f.main, f.layer("low")}));
  EXPECT_EQ(videosIn(inEffect[1]), std::vector<VideoOutput*>{f.layer("high")});

  // Outside its span the effect is gone; hidden, text and audio tracks
  // never draw.
  const auto after = f.layersAt(1500);
  ASSERT_EQ(after.size(), 3U);
  EXPECT_EQ(countOf<ColorMatrixNode>(after[0]), 0);
}

// A highlight needs an attached studio, the matte switched on, a matching target and, for clips,
// the segment under the compositor's time. Here s1 plays 0..1000 and s2 1000..2000, so 1500
// selects s2.
TEST(PreviewCompositorTest, AClosedColourStudioHighlightsNothing) {
  CompositorFixture f({}, {seg("s1", 0, 1000), seg("s2", 0, 1000)});
  PreviewCompositor c = f.at(1500);
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::timeline, std::nullopt), std::nullopt);
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::clip, "s2"), std::nullopt);

  ColorStudioController studio(*f.reel.controller);
  studio.selectNode("n1");
  studio.setShowMatte(true);
  // The compositor only borrows the studio, and later changes to it show up in the next query
  // without attaching it again.
  c.colorStudio = &studio;
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::clip, "s2"), "n1") << "the clip shown at the time";
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::clip, "s1"), std::nullopt);
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::timeline, std::nullopt), std::nullopt);
  studio.setShowMatte(false);
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::clip, "s2"), std::nullopt);
  studio.setShowMatte(true);
  // Switching the target moves the highlight from the clip to the timeline, so the clip query
  // below turns empty although s2 is still under the time.
  studio.setTarget(ColorTarget::timeline);
  studio.selectNode("n4");
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::timeline, std::nullopt), "n4");
  EXPECT_EQ(c.highlightedNodeFor(ColorTarget::clip, "s2"), std::nullopt);
}

// Points are first pushed through the zoom and then picked, so the pick has to undo the zoom
// before it scales to the canvas's 0..1 range.
TEST(PreviewCompositorTest, APickMapsThroughThePreviewZoom) {
  const CanvasSize box{400, 700};
  const CanvasRect canvas{20, 30, 360, 640};
  const PreviewZoomTransform zoom{2, {-150, -250}};
  // Where the canvas's bottom-right corner is shown at 200 %.
  const ZoomVector shown = zoom.apply({canvas.right(), canvas.bottom()}, {box.width, box.height});
  EXPECT_EQ(pickPointAt({shown.x, shown.y}, zoom, box, canvas), (CanvasPoint{1, 1}));
  // The box centre (200, 350) is also the canvas centre, 20 + 360/2 and 30 + 640/2, hence 0.5 on
  // both axes.
  const ZoomVector middle = zoom.apply({200, 350}, {box.width, box.height});
  EXPECT_EQ(pickPointAt({middle.x, middle.y}, zoom, box, canvas), (CanvasPoint{0.5, 0.5}));
  // A pick outside the canvas is clamped per axis to the nearest edge: far left gives 0, far below
  // gives 1.
  EXPECT_EQ(pickPointAt({-500, 9000}, zoom, box, canvas), (CanvasPoint{0, 1}));
}

}  // namespace
}  // namespace tandrel
