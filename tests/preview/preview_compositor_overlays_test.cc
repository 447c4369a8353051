/*
 * Checks the scenes the preview compositor builds for video clips and picture overlays. A fixture
 * supplies assets, layer players and a picture cache; a test asks for a layer at a time, then
 * walks the resulting node tree, gathering transform and opacity on the way down, to see what is
 * drawn and where it lands on the canvas. Layers that need a picture file are built twice, once to
 * start the decode and again after it has settled. The last test goes further: it renders a keyed
 * layer with OpenGL and compares the pixels with FFmpeg's filters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>

#include "canvas_fixtures.h"
#include "color/crop_rect.h"
#include "core/main_loop.h"
#include "ffmpeg_frames.h"
#include "preview/picture_cache.h"
#include "preview/preview_compositor.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/picture_file_decoder.h"
#include "preview/ui/scene_renderer.h"
#include "preview/video_output.h"
#include "render/overlay_filters.h"
#include "still_video_output.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/clip_color_matrix.h"
#include "timeline/segment_settings.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

using testing::imageAt;
using testing::videoAt;

// Every node of a scene with the transform and opacity it is drawn under,
// parents before children.
struct Visit {
  // A reference into the tree, valid only during the visit unless the caller keeps the scene
  // alive.
  const SceneNode& node;
  SceneAffine transform;
  double opacity;
};
// Depth-first walk that hands each node the state built up by its ancestors. A transform or
// opacity node is itself visited with the state outside it; its own value applies from its child
// on. An empty pointer ends the branch, so optional children need no check.
void walkPlaced(const SceneNodePtr& node, SceneAffine transform, double opacity,
                const std::function<void(const Visit&)>& visit) {
  if (!node) return;
  visit({*node, transform, opacity});
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, StackNode>) {
          for (const auto& child : value.children) walkPlaced(child, transform, opacity, visit);
        } else if constexpr (std::is_same_v<T, TransformNode>) {
          // The parent's matrix stands on the left, so a point goes through the inner transform
          // first and the outer one after it.
          walkPlaced(value.child, transform * value.transform, opacity, visit);
        } else if constexpr (std::is_same_v<T, OpacityNode>) {
          // Nested opacities multiply: 0.5 inside 0.5 reaches the content as 0.25.
          walkPlaced(value.child, transform, opacity * value.opacity, visit);
        } else if constexpr (requires { value.child; }) {
          // Any other node type with a `child` member passes the state on unchanged; one without
          // it is treated as a leaf.
          walkPlaced(value.child, transform, opacity, visit);
        }
      },
      node->value);
}

// Finds the nodes of one type in drawing-tree order, parents first, which tests rely on when they
// index the result. The pointers lead into the tree, so the root must outlive them.
template <typename T>
std::vector<const T*> nodesOf(const SceneNodePtr& root) {
  std::vector<const T*> found;
  walkPlaced(root, {}, 1, [&](const Visit& v) {
    if (const auto* n = std::get_if<T>(&v.node.value)) found.push_back(n);
  });
  return found;
}

std::vector<const ShaderPassNode*> passesOf(const SceneNodePtr& root, const std::string& asset) {
  std::vector<const ShaderPassNode*> found;
  for (const auto* pass : nodesOf<ShaderPassNode>(root)) {
    if (pass->asset == asset) found.push_back(pass);
  }
  return found;
}

CanvasPoint mapped(const SceneAffine& m, CanvasPoint p) {
  // The matrix maps x to a·x + c·y + e and y to b·x + d·y + f, so e and f are the shift.
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// Where the first content node (video, image, solid or painter) of a layer
// lands: its box's centre and size on the canvas and its opacity.
struct Landing {
  CanvasPoint centre;
  double width = 0;
  double height = 0;
  double opacity = 1;
  double rotation = 0;  // degrees
};
// Takes the first node that has a content box of its own and ignores the rest of the walk, so a
// layer with both a clip and its matte is measured by whichever comes first. It is empty when the
// layer draws none of the four kinds.
std::optional<Landing> landingOf(const SceneNodePtr& layer) {
  std::optional<Landing> landing;
  walkPlaced(layer, {}, 1, [&](const Visit& v) {
    if (landing) return;
    std::optional<CanvasRect> box;
    if (const auto* video = std::get_if<VideoNode>(&v.node.value)) box = video->box;
    if (const auto* image = std::get_if<ImageNode>(&v.node.value)) box = image->box;
    if (const auto* solid = std::get_if<SolidNode>(&v.node.value)) box = solid->rect;
    if (const auto* painter = std::get_if<PainterNode>(&v.node.value)) box = painter->box;
    if (!box) return;
    const SceneAffine& m = v.transform;
    // The length of the transformed x axis is the horizontal scale whatever the rotation, as (c,
    // d) is for the vertical; the angle of that same axis gives the rotation.
    const double sx = std::hypot(m.a, m.b);
    landing = Landing{mapped(m, box->centre()), box->width * sx, box->height * std::hypot(m.c, m.d),
                      v.opacity, std::atan2(m.b, m.a) * 180 / std::numbers::pi};
  });
  return landing;
}

// A width × height PNG of one colour, made by FFmpeg.
void savePng(const std::filesystem::path& file, int width, int height) {
  testing::runTestFfmpeg(
      {"-f", "lavfi", "-i",
       "color=c=0x3366cc:s=" + std::to_string(width) + "x" + std::to_string(height), "-frames:v",
       "1", file.string()});
}

// The overlay layers of a 360 × 640 canvas whose output is 1080 wide, with
// layer players that answer for the ids in `ready` and pictures decoded as
// soon as they are asked for.
struct OverlayFixture {
  testing::TempDir dir;
  MediaAssetMap assets;
  std::map<std::string, std::unique_ptr<VideoOutput>> outputs;
  std::set<std::string> ready;
  // Decoding happens inside the lookup, but the result is still delivered through the main loop,
  // so a layer built right after the first request does not have the picture yet. Call settle()
  // and build the layer again.
  PictureCache pictures{decodePictureFile, kDefaultPictureCacheBytes,
                        [](std::function<void()> job) { job(); }};

  // One output per id, created on first use and kept, so a test can tell by pointer which layer a
  // video node belongs to.
  VideoOutput* output(const std::string& id) {
    auto& made = outputs[id];
    if (!made) made = std::make_unique<VideoOutput>(nullptr);
    return made.get();
  }
  MediaAsset& addAsset(const std::string& id, int64_t width, int64_t height) {
    MediaAsset& asset = assets[id];
    asset.id = id;
    asset.width = width;
    asset.height = height;
    return asset;
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  // Lets the decodes started end.
  void settle() {
    ASSERT_TRUE(runMainLoopUntil([&] { return pictures.decodesInFlight() == 0; }, 5000));
  }
  // The compositor points into this fixture, including through the player callback, so it must not
  // outlive it.
  PreviewCompositor at(int64_t timeMs) {
    PreviewCompositor compositor;
    compositor.assets = &assets;
    compositor.timeMs = timeMs;
    compositor.pictures = &pictures;
    compositor.layerPlayers = [this](const std::string& id) {
      // A null answer stands for a player that is not ready, which is what sends a clip to its
      // thumbnail.
      return ready.contains(id) ? output(id) : nullptr;
    };
    return compositor;
  }
  // The canvas is 360 × 640, so a fraction of 0.5 across is 180 and 0.5 down is 320. The output is
  // three times as wide, 1080.
  static EffectContext build(int64_t timeMs) { return {timeMs, {360, 640}, 1080, 1}; }
  SceneNodePtr video(const VideoClip& clip, int64_t timeMs) {
    return at(timeMs).videoClipLayer(clip, build(timeMs));
  }
  SceneNodePtr image(const ImageOverlay& image, int64_t timeMs) {
    return at(timeMs).imageLayer(image, build(timeMs));
  }
};

TEST(OverlayLayersTest, EntryAndExitAnimationsMoveScaleAndFadeTheLayers) {
  using A = OverlayAnimation;
  struct Case {
    const char* name;
    int64_t start, end, t;
    A entry, exit;
    double dyPixels, opacity, scale;
  } cases[] = {
      {"pop 100 ms in", 1000, 3000, 1100, A::pop, A::none, 0, 1, 0.6},
      {"fades overlapping in a 300 ms span", 1000, 1300, 1150, A::fade, A::fade, 0, 0.25, 1},
      {"slide 150 ms before the end", 1000, 3000, 2850, A::none, A::slide, 0.075 * 640, 0.5, 1},
  };
  for (const auto& c : cases) {
    OverlayFixture f;
    f.addAsset("a", 1920, 1080);
    // Centred and half the canvas wide: 180, and with a 16:9 asset 180 * 1080 / 1920 = 101.25
    // high.
    VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
    clip.assetId = "a";
    clip.start = c.start;
    clip.duration = c.end - c.start;
    clip.animationIn = c.entry;
    clip.animationOut = c.exit;
    f.ready = {"c"};
    ImageOverlay image = imageAt("i", "v1", 0.5, 0.5, 0.5);
    image.start = c.start;
    image.end = c.end;
    image.animationIn = c.entry;
    image.animationOut = c.exit;
    // The clip's box is 180 × 101.25, the image's 180 × 180, both centred.
    const struct {
      // Both kinds run through the same checks, so clips and pictures are held to the same
      // animation.
      const char* kind;
      std::optional<Landing> landing;
      double height;
    } layers[] = {{"video", landingOf(f.video(clip, c.t)), 101.25},
                  {"image", landingOf(f.image(image, c.t)), 180}};
    for (const auto& layer : layers) {
      SCOPED_TRACE(std::string(c.name) + ", " + layer.kind);
      ASSERT_TRUE(layer.landing);
      EXPECT_NEAR(layer.landing->centre.x, 180, 1e-9);
      // The slide's offset is a fraction of the canvas height: 0.075 * 640 = 48, which puts the
      // centre at 368.
      EXPECT_NEAR(layer.landing->centre.y, 320 + c.dyPixels, 1e-9);
      EXPECT_NEAR(layer.landing->opacity, c.opacity, 1e-9);
      // The scale acts on the layer's own size, so the pop at 0.6 leaves the clip 101.25 * 0.6 =
      // 60.75 high.
      EXPECT_NEAR(layer.landing->height, layer.height * c.scale, 1e-9);
    }
  }
}

TEST(OverlayLayersTest, TheMatteCutsOnlyTheClipsOwnPicture) {
  struct Case {
    const char* name;
    std::set<std::string> ready;
    bool covering;
    std::vector<std::string> videos;  // drawn, by layer id
    bool merged;
  } cases[] = {
      {"no player: the thumbnail", {}, true, {}, false},
      {"matte ready, own player not: the thumbnail alone", {"mask:c"}, true, {}, false},
      {"own player only", {"c"}, true, {"c"}, false},
      {"both ready", {"c", "mask:c"}, true, {"c", "mask:c"}, true},
      {"matte short of the span", {"c", "mask:c"}, false, {"c"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayFixture f;
    savePng(f.path("thumb.png"), 16, 9);
    f.addAsset("a", 1920, 1080).thumbnailPath = f.path("thumb.png");
    f.ready = c.ready;
    VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
    clip.assetId = "a";
    // The last value is the matte's length in the same milliseconds as the clip's span: 5000
    // covers it, while at 4000 the matte is left out and the clip is drawn uncut, even with both
    // players ready.
    clip.backgroundMatte = BackgroundMatte{"matte.mp4", 0, c.covering ? 5000 : 4000};
    // This result is dropped: the call only makes the compositor ask for the thumbnail, which is
    // decoded by the time the layer is built again.
    f.video(clip, 1000);
    f.settle();
    const SceneNodePtr layer = f.video(clip, 1000);
    std::vector<std::string> videos;
    for (const auto* video : nodesOf<VideoNode>(layer)) {
      // Translates each video node back to its layer id through the output it draws. The order of
      // the nodes counts too: the clip's own picture comes before its matte.
      for (const auto& [id, output] : f.outputs) {
        if (output.get() == video->output) videos.push_back(id);
      }
    }
    EXPECT_EQ(videos, c.videos);
    EXPECT_EQ(passesOf(layer, "shaders/mask_merge.frag").size(), c.merged ? 1U : 0U);
    // The thumbnail stands in only when no video is drawn; showing both would lay a still over the
    // moving picture.
    EXPECT_EQ(nodesOf<ImageNode>(layer).size(), c.videos.empty() ? 1U : 0U);
  }
}

TEST(OverlayLayersTest, WithoutAPlayerTheThumbnailFillsTheBoxOrATranslucentBoxShows) {
  // The clip's box centred on (180, 320): left is 180 - 90 = 90 and top is 320 - 50.625 = 269.375.
  const CanvasRect box{90, 269.375, 180, 101.25};
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(OverlayFixture&)> thumbnail;
    bool drawn;
  } cases[] = {
      {"a thumbnail",
       [](OverlayFixture& f) {
         // A square thumbnail for a 16:9 box, so that filling the box differs visibly from fitting
         // inside it.
         savePng(f.path("t.png"), 8, 8);
         return f.path("t.png");
       },
       true},
      {"no thumbnail", [](OverlayFixture&) { return std::nullopt; }, false},
      {"a deleted thumbnail", [](OverlayFixture& f) { return f.path("gone.jpg"); }, false},
      {"a FIFO",
       [](OverlayFixture& f) {
         // The path exists but is no regular file, so the layer must fall back to the plain box
         // without trying to read it.
         const std::string fifo = f.path("t.jpg");
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         return fifo;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayFixture f;
    f.addAsset("a", 1920, 1080).thumbnailPath = c.thumbnail(f);
    VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
    clip.assetId = "a";
    f.video(clip, 1000);
    f.settle();
    const SceneNodePtr layer = f.video(clip, 1000);
    const auto images = nodesOf<ImageNode>(layer);
    const auto solids = nodesOf<SolidNode>(layer);
    if (c.drawn) {
      ASSERT_EQ(images.size(), 1U);
      EXPECT_EQ(images[0]->box, box) << "stretched over the box";
      EXPECT_TRUE(solids.empty());
    } else {
      EXPECT_TRUE(images.empty());
      ASSERT_EQ(solids.size(), 1U);
      // Black at an opacity of 0x73 / 255, about 0.45, so what lies beneath stays visible.
      EXPECT_EQ(solids[0]->color, (SceneColor{0, 0, 0, 0x73 / 255.0f}));
      EXPECT_EQ(solids[0]->rect, box);
    }
  }
}

TEST(OverlayLayersTest, ShakeAndZoomsMoveTheBoxInsteadOfFilteringThePicture) {
  OverlayFixture f;
  f.ready = {"c"};
  VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
  // Three effects that move or scale at once, to show that they combine: the shake shifts the
  // centre and the two zooms multiply.
  clip.clipEffects = SharedList<ClipEffect>(std::vector<ClipEffect>{
      {EffectType::shake, 1}, {EffectType::zoomPulse, 0.5}, {EffectType::zoomIn, 2}});
  // 2.25 s in: the pulse is at its peak, zoomIn 45 % through the span.
  const SceneNodePtr layer = f.video(clip, 2250);
  const auto landing = landingOf(layer);
  ASSERT_TRUE(landing);
  // The pulse adds 0.12 * 0.5 at its peak and the zoom 0.3 * 0.45, giving 1.06 * 1.135 = 1.2031,
  // so the 180 wide box grows to about 216.6.
  const double u = (1 + 0.12 * 0.5) * (1 + 0.3 * 0.45);
  // The shake swings by 2 % of the canvas in each direction, up to 7.2 across and 12.8 down.
  // Different rates and a phase shift keep the two axes from moving in step.
  EXPECT_NEAR(landing->centre.x, 180 + 0.02 * 360 * std::sin(43 * 2.25), 1e-9);
  EXPECT_NEAR(landing->centre.y, 320 + 0.02 * 640 * std::sin(31 * 2.25 + 1.3), 1e-9);
  EXPECT_NEAR(landing->width, 180 * u, 1e-9);
  EXPECT_NEAR(landing->height, 101.25 * u, 1e-9);
  // applyEffect would have clipped them to the box.
  EXPECT_TRUE(nodesOf<ClipNode>(layer).empty());
  EXPECT_TRUE(nodesOf<AreaNode>(layer).empty());

  // Any other effect filters the picture inside the clip's box.
  clip.clipEffects = SharedList<ClipEffect>(std::vector<ClipEffect>{{EffectType::blur, 0.5}});
  const SceneNodePtr blurred = f.video(clip, 2250);
  const auto areas = nodesOf<AreaNode>(blurred);
  ASSERT_EQ(areas.size(), 1U);
  EXPECT_EQ(areas[0]->area, (CanvasRect{90, 269.375, 180, 101.25}));
  const auto blurs = nodesOf<BlurNode>(blurred);
  ASSERT_EQ(blurs.size(), 1U);
  // The blur is (2 + 9) / 3, about 3.67, at strength 0.5.
  EXPECT_NEAR(blurs[0]->sigma, (2 + 18 * 0.5) / 3, 1e-9) << "sized by the canvas";
}

// The transform that places a cropped clip's content (drawn in its box).
std::optional<SceneAffine> cropTransformOf(const SceneNodePtr& layer, CanvasRect& clipRect) {
  for (const auto* clip : nodesOf<ClipNode>(layer)) {
    clipRect = clip->rect;
    if (const auto* moved = std::get_if<TransformNode>(&clip->child->value)) {
      return moved->transform;
    }
  }
  return std::nullopt;
}

TEST(OverlayLayersTest, TheReframeCropFillsTheBoxAroundThePanPosition) {
  struct Case {
    const char* name;
    int64_t assetWidth, assetHeight;
    double aspect;
    double pan;
    CanvasRect box;
    CanvasRect placed;  // where the whole source lands
  } cases[] = {
      // Aspect 0: the source's own, so the whole source fills the box
      // whatever the pan position.
      {"aspect 0 keeps the source aspect",
       1920,
       1080,
       0,
       0.2,
       {90, 269.375, 180, 101.25},
       {90, 269.375, 180, 101.25}},
      // A square out of 16:9: 0.5625 of the width, from the left edge.
      {"square at pan 0", 1920, 1080, 1, 0, {90, 230, 180, 180}, {90, 230, 320, 180}},
      {"square at pan 1", 1920, 1080, 1, 1, {90, 230, 180, 180}, {-50, 230, 320, 180}},
      // A stored size of 0 counts as 1920 × 1080: finite, placed.
      {"zero-sized asset", 0, 0, 1, 0.5, {90, 230, 180, 180}, {20, 230, 320, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayFixture f;
    f.addAsset("a", c.assetWidth, c.assetHeight);
    f.ready = {"c"};
    VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
    clip.assetId = "a";
    ReframeSettings reframe;
    reframe.aspect = c.aspect;
    // With a single keyframe at time 0 the pan is the same at every moment, so looking at 1000 ms
    // gives exactly the value in the table.
    reframe.keyframes = SharedList<CropKeyframe>(std::vector<CropKeyframe>{{0, c.pan}});
    clip.reframe = reframe;
    const SceneNodePtr layer = f.video(clip, 1000);
    CanvasRect clipRect;
    const auto transform = cropTransformOf(layer, clipRect);
    ASSERT_TRUE(transform);
    EXPECT_EQ(clipRect, c.box);
    // The content is drawn into the box and then transformed, so the images of the box's corners
    // are the corners of the whole source, including what the clip hides.
    const CanvasPoint topLeft = mapped(*transform, {c.box.left, c.box.top});
    const CanvasPoint bottomRight = mapped(*transform, {c.box.right(), c.box.bottom()});
    EXPECT_NEAR(topLeft.x, c.placed.left, 1e-9);
    EXPECT_NEAR(topLeft.y, c.placed.top, 1e-9);
    EXPECT_NEAR(bottomRight.x, c.placed.right(), 1e-9);
    EXPECT_NEAR(bottomRight.y, c.placed.bottom(), 1e-9);
  }
}

// Keying and masking must work in the clip's own box, not the whole canvas. The shader inputs are
// checked by position, so a change to their order has to be made here as well.
TEST(OverlayLayersTest, KeysMasksAndFiltersActInsideTheClipsBox) {
  struct Case {
    const char* name;
    int64_t keyColor;
    bool despill;
    int64_t assetWidth, assetHeight;
    float spill, highDefinition;
  } cases[] = {
      {"blue key", 0xFF1020F0, true, 1280, 720, 2, 1},
      {"green key", 0xFF00FF00, true, 1280, 720, 1, 1},
      {"spill suppression off", 0xFF1020F0, false, 640, 360, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayFixture f;
    f.addAsset("a", c.assetWidth, c.assetHeight);
    f.ready = {"c"};
    VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
    clip.assetId = "a";
    clip.chromaKey = ChromaKey{c.keyColor, 0.3, 0.1, c.despill};
    const SceneNodePtr layer = f.video(clip, 1000);
    const auto keys = passesOf(layer, "shaders/chroma_key.frag");
    ASSERT_EQ(keys.size(), 1U);
    const auto& floats = keys[0]->floats;
    // Checked before indexing: a shorter list would be read past its end below.
    ASSERT_EQ(floats.size(), 7U);
    EXPECT_FLOAT_EQ(floats[2], 0.3f);
    EXPECT_FLOAT_EQ(floats[3], 0.1f);
    // The spacing of the key's samples in canvas units, two source pixels: 2 * 180 / 1280 =
    // 0.28125 for the wider asset.
    EXPECT_FLOAT_EQ(floats[4], static_cast<float>(2 * 180.0 / c.assetWidth));
    // The table expects 1 for a 1280 × 720 source and 0 for 640 × 360.
    EXPECT_EQ(floats[5], c.highDefinition);
    EXPECT_EQ(floats[6], c.spill);
    const auto areas = nodesOf<AreaNode>(layer);
    ASSERT_EQ(areas.size(), 1U);
    EXPECT_EQ(areas[0]->area.width, 180);
  }

  OverlayFixture f;
  f.ready = {"c"};
  VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 0.5);
  // The width of 0.5 reaches the shader halved, as 0.25, while the centre at 0.3 is passed on as
  // it is. The final true is expected as 1 in the eighth input.
  clip.mask = PowerWindow{MaskShape::ellipse, 0.3, 0.4, 0.5, 0.2, 90, 0.1, true};
  clip.filter = FilterPreset::mono;
  const SceneNodePtr layer = f.video(clip, 1000);
  const auto masks = passesOf(layer, "shaders/shape_mask.frag");
  ASSERT_EQ(masks.size(), 1U);
  EXPECT_EQ(masks[0]->floats[0], 1);
  EXPECT_FLOAT_EQ(masks[0]->floats[1], 0.3f);
  EXPECT_FLOAT_EQ(masks[0]->floats[3], 0.25f);
  EXPECT_EQ(masks[0]->floats[7], 1);
  const auto areas = nodesOf<AreaNode>(layer);
  ASSERT_EQ(areas.size(), 1U);
  EXPECT_EQ(areas[0]->area, (CanvasRect{90, 269.375, 180, 101.25})) << "fractions of the box";
  // The filter preset's matrix above the mask.
  const auto matrices = nodesOf<ColorMatrixNode>(layer);
  ASSERT_EQ(matrices.size(), 1U);
  SegmentSettings mono;
  mono.filter = FilterPreset::mono;
  // The expected matrix comes from the same builder that segment settings use, so an overlay's
  // preset must look like that preset on a segment.
  const ClipColorMatrix expected = buildClipColorMatrix(mono);
  // Four rows of five values; the builder's numbers are narrowed to float to match the node's.
  for (size_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(matrices[0]->matrix[i], float(expected[i])) << i;
}

TEST(OverlayLayersTest, AnUnreadableImageShowsTheBrokenImageIconPlacedAndTurned) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"deleted", [](const std::string&) {}},
      {"a FIFO", [](const std::string& path) { EXPECT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"not a picture",
       [](const std::string& path) { std::ofstream(path) << "this is no picture"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayFixture f;
    // Centre at 0.25 * 360 = 90 and 0.75 * 640 = 480, and 0.5 * 360 = 180 wide. With no readable
    // picture the box is square before stretching.
    ImageOverlay image = imageAt("i", "v1", 0.25, 0.75, 0.5);
    image.path = f.path("sticker.png");
    c.make(image.path);
    image.rotation = 30;
    image.scaleY = 2;
    image.opacity = 0.8;
    // The first build starts reading the file. The icon is expected only after that attempt has
    // settled, which for the text file means a decode that failed.
    f.image(image, 1000);
    f.settle();
    const SceneNodePtr layer = f.image(image, 1000);
    ASSERT_EQ(nodesOf<PainterNode>(layer).size(), 1U);
    EXPECT_TRUE(nodesOf<ImageNode>(layer).empty());
    const auto landing = landingOf(layer);
    ASSERT_TRUE(landing);
    EXPECT_NEAR(landing->centre.x, 90, 1e-9);
    EXPECT_NEAR(landing->centre.y, 480, 1e-9);
    EXPECT_NEAR(landing->width, 180, 1e-9);
    // Twice 180 because of the vertical stretch. The stretch is applied inside the rotation, so
    // width, height and angle can be read back separately from the combined matrix.
    EXPECT_NEAR(landing->height, 360, 1e-9) << "stretched by sy";
    EXPECT_NEAR(landing->rotation, 30, 1e-9);
    EXPECT_NEAR(landing->opacity, 0.8, 1e-9);
  }
}

TEST(OverlayLayersTest, AnImageFitsInsideItsBoxWithItsMaskKeyAndBlend) {
  OverlayFixture f;
  savePng(f.path("wide.png"), 40, 20);
  ImageOverlay image = imageAt("i", "v1", 0.5, 0.5, 0.5);
  image.path = f.path("wide.png");
  image.mask = PowerWindow{MaskShape::rect, 0.5, 0.5, 0.5, 0.5, 0, 0, false};
  image.chromaKey = ChromaKey{0xFF00FF00, 0.2, 0.1, true};
  image.blend = OverlayBlend::screen;
  // Unlike a clip without a thumbnail, a picture being read for the first time gives no layer at
  // all, so neither a placeholder nor the broken-image icon flashes up.
  EXPECT_EQ(f.image(image, 1000), nullptr) << "nothing while it is first read";
  f.settle();
  const SceneNodePtr layer = f.image(image, 1000);
  const CanvasRect box{90, 230, 180, 180};
  // A 40 × 20 picture is twice as wide as high: in the 180 square it becomes 180 × 90, with (180 -
  // 90) / 2 = 45 left free above, hence a top of 230 + 45 = 275.
  const CanvasRect fitted{90, 275, 180, 90};
  const auto images = nodesOf<ImageNode>(layer);
  ASSERT_EQ(images.size(), 1U);
  EXPECT_EQ(images[0]->box, fitted);
  // The mask's fractions are of the picture, the key's area the box.
  const auto areas = nodesOf<AreaNode>(layer);
  ASSERT_EQ(areas.size(), 2U);
  // The walk visits parents first, so the key's area comes before the mask's.
  EXPECT_EQ(areas[0]->area, box);
  EXPECT_EQ(areas[1]->area, fitted);
  const auto keys = passesOf(layer, "shaders/chroma_key.frag");
  ASSERT_EQ(keys.size(), 1U);
  // This equals 2 * 180 / 1000: the clip formula with 1000 as the source width, although the
  // picture is only 40 wide.
  EXPECT_FLOAT_EQ(keys[0]->floats[4], 180.0f / 500);
  EXPECT_EQ(keys[0]->floats[5], 0) << "not high definition";
  EXPECT_EQ(keys[0]->floats[6], 1);
  const auto blends = nodesOf<BlendBox>(layer);
  ASSERT_EQ(blends.size(), 1U);
  EXPECT_EQ(blends[0]->mode, BlendMode::screen);
}

// A 40 × 40 green screen made by FFmpeg: a testsrc2 picture, a pale green
// patch that spills, and a darker green one near the key, as raw RGBA.
std::shared_ptr<const ScenePixels> greenScreenFrame(const std::filesystem::path& file) {
  // The background is exactly the key colour, and the parts are kept apart so that each can be
  // sampled alone: patches at 2 to 13 across, and the test picture at 18 to 35 both ways.
  const std::string graph =
      "color=c=0x00ff00:s=40x40:d=1,drawbox=x=2:y=2:w=12:h=12:color=0x70c070:t=fill,"
      "drawbox=x=2:y=26:w=12:h=12:color=0x20b030:t=fill[bg];testsrc2=s=18x18:d=1[fg];"
      "[bg][fg]overlay=18:18,format=rgba";
  testing::runTestFfmpeg(
      {"-filter_complex", graph, "-frames:v", "1", "-f", "rawvideo", file.string()});
  // Raw RGBA without a header, so the file must hold exactly 40 * 40 * 4 = 6400 bytes to match the
  // size stated here.
  return std::make_shared<const ScenePixels>(ScenePixels{40, 40, testing::readRawFile(file)});
}

// The clip's key against the render's chromakey and despill filters on the
// same frame. Tolerances (0..255 per value, the frame's 1-pixel border left
// out, where FFmpeg reads beyond the frame): alpha mean 0.25, worst 2; the
// despilled colour, premultiplied, mean 0.5, worst 3 (FFmpeg goes through
// YUV and back).
TEST(OverlayLayersGlTest, TheKeyMatchesTheRendersChromaKeyAndDespill) {
  // A value already set in the environment wins, since overwriting is turned off.
  setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
  std::optional<OffscreenGl> gl;
  // Without a usable GL context the test is skipped, not failed, so machines without one can still
  // run the suite.
  try {
    gl.emplace(40, 40);
  } catch (const std::exception& error) {
    GTEST_SKIP() << error.what();
  }
  testing::TempDir dir;
  const auto frameFile = dir.path() / "green.rgba";
  const auto frame = greenScreenFrame(frameFile);
  const ChromaKey key{0xFF00FF00, 0.2, 0.1, true};
  // The reference picture: the same frame put through the filter string that the render uses, with
  // the same key settings.
  const auto expected =
      testing::ffmpegFiltered(frameFile, 40, chromaKeyFilter(key), dir.path() / "keyed.rgba");

  // An 80 × 80 source shown 40 wide: its key samples lie one pixel apart,
  // as FFmpeg's do at the frame's own size.
  OverlayFixture f;
  // In the key's sample spacing of 2 * box width / source width, this size gives 2 * 40 / 80 = 1.
  f.addAsset("a", 80, 80);
  f.ready = {"c"};
  VideoClip clip = videoAt("c", "v1", 0.5, 0.5, 1);
  clip.assetId = "a";
  clip.chromaKey = key;
  PreviewCompositor compositor = f.at(1000);
  // Supplies the test frame as if a player were showing it. It is declared before the layer is
  // built and must outlive the drawing, as the callback below hands out a pointer to its output.
  testing::StillVideoOutput still(frame);
  compositor.layerPlayers = [&](const std::string& id) {
    return id == "c" ? &still.output() : nullptr;
  };
  const SceneNodePtr layer = compositor.videoClipLayer(clip, {1000, {40, 40}, 40, 1});
  SceneRenderer renderer;
  // The still frame has to be in the video output before the layer is drawn, because the layer
  // refers to that output and not to the pixels.
  testing::drawStillVideos(renderer, {&still});
  renderer.draw(layer, gl->framebuffer(), 40, 40, 1);
  const auto drawn = gl->readPixels();
  // Equal lengths make it valid to use one index for both buffers in the loop.
  ASSERT_EQ(drawn.size(), expected.size());

  double alphaTotal = 0, colourTotal = 0;
  int alphaWorst = 0, colourWorst = 0, count = 0;
  // Rows and columns 1 to 38 leave out the border, so 38 * 38 = 1444 pixels are compared.
  for (int y = 1; y < 39; ++y) {
    for (int x = 1; x < 39; ++x) {
      const size_t i = (static_cast<size_t>(y) * 40 + x) * 4;
      const int alpha = expected[i + 3];
      const int alphaDifference = std::abs(int(drawn[i + 3]) - alpha);
      alphaTotal += alphaDifference;
      alphaWorst = std::max(alphaWorst, alphaDifference);
      for (size_t c = 0; c < 3; ++c) {
        // FFmpeg writes straight alpha while the drawn pixels are premultiplied, so the expected
        // colour is converted first: 200 at alpha 128 becomes 100. Where alpha is 0, colour
        // differences vanish.
        const int premultiplied = static_cast<int>(std::lround(expected[i + c] * alpha / 255.0));
        const int difference = std::abs(int(drawn[i + c]) - premultiplied);
        colourTotal += difference;
        colourWorst = std::max(colourWorst, difference);
      }
      ++count;
    }
  }
  EXPECT_LE(alphaTotal / count, 0.25) << "worst " << alphaWorst;
  EXPECT_LE(alphaWorst, 2) << "mean " << alphaTotal / count;
  // Three colour values are added up per pixel, hence the division by three times the count.
  EXPECT_LE(colourTotal / (3 * count), 0.5) << "worst " << colourWorst;
  EXPECT_LE(colourWorst, 3);
  // The frame keeps opaque and keyed parts, and the pale patch loses its
  // green cast.
  const size_t patch = (static_cast<size_t>(8) * 40 + 8) * 4;
  // Pixel (30, 20) belongs to the test picture and must stay opaque; (30, 1) is bare background
  // and must be fully keyed out.
  EXPECT_EQ(drawn[(static_cast<size_t>(20) * 40 + 30) * 4 + 3], 255);
  EXPECT_EQ(drawn[(static_cast<size_t>(1) * 40 + 30) * 4 + 3], 0);
  // The patch starts with 0xc0 = 192 in green, so despill has to bring it below 172.
  EXPECT_LT(drawn[patch + 1], 0xc0 - 20);
}

}  // namespace
}  // namespace tandrel
