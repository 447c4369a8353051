/*
 * Exercises CanvasEditing without widgets: presses, drags, taps and context menus go in as points
 * of the layer, and the results are read from a TimelineController. EditingBench owns both sides
 * and runs whole drags as beginDrag, updateDrag, endDrag. beginDrag decides between selecting,
 * moving, scaling, rotating and cropping; updateDrag writes to the composition straight away, so
 * tests can inspect it in mid-drag. During a drag its key is also the controller's gesture key,
 * and the drag ends up as one undo step.
 */
#include "preview/canvas_editing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas_fixtures.h"
#include "timeline/ops/selection.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::CanvasReel;
using testing::captionAt;
using testing::imageAt;
using testing::seg;
using testing::textAt;
using testing::trackedComposition;

constexpr double kEditW = CanvasReel::kWidth;
constexpr double kEditH = CanvasReel::kHeight;
constexpr CanvasRect kCanvasRect{20, 10, kEditW, kEditH};

// A canvas point in the layer's coordinates.
CanvasPoint layer(double x, double y) { return {x + kCanvasRect.left, y + kCanvasRect.top}; }
CanvasPoint layer(CanvasPoint p) { return layer(p.x, p.y); }

// Holds a reel and the editor working on it. The editor has a raw pointer to the controller and
// clears the gesture key there when it is destroyed, so reel must stay declared before editing:
// members are destroyed in reverse order.
struct EditingBench {
  CanvasReel reel;
  std::unique_ptr<CanvasEditing> editing;

  explicit EditingBench(ReelComposition composition, std::vector<ReelSegment> segments = {},
                        ReelAspect aspect = ReelAspect::portrait9x16)
      : reel(std::move(composition), std::move(segments)) {
    // CanvasReel takes no aspect, so another one is committed through the controller before the
    // editor exists.
    if (aspect != ReelAspect::portrait9x16) {
      Reel changed = reel.controller->reel();
      changed.aspectRatio = aspect;
      reel.controller->commitReel(changed);
    }
    editing = std::make_unique<CanvasEditing>(inputs());
    // The layer is 400 x 660: the 360 x 640 canvas with margins of 20 px at the sides and 10 px
    // above and below.
    editing->setLayerSize({kEditW + 40, kEditH + 20});
  }
  // Points at the bench's own controller and asset map with the preview at 1000 ms. Tests that add
  // an asset or a callback later pass the inputs to setInputs again.
  CanvasEditing::Inputs inputs() {
    return {reel.controller.get(), 1000, kCanvasRect, &reel.assets, {}};
  }
  TimelineController& controller() { return *reel.controller; }
  const ReelComposition& composition() { return reel.controller->composition(); }
  void select(SelectionKind kind, std::string id) { controller().select(SelectedItem{kind, id}); }
  // One whole drag from a to b in canvas points.
  bool drag(CanvasPoint a, CanvasPoint b, bool shift = false, bool alt = false) {
    // A press that starts no drag returns false, although it may have changed the selection.
    if (!editing->beginDrag(layer(a), shift, alt)) return false;
    editing->updateDrag(layer(b));
    editing->endDrag();
    return true;
  }
  // The item has to be editable: for one on a locked track editTargetFor gives nothing, and there
  // would be no frame to read.
  CanvasItemFrame frameOf(const SelectedItem& item) {
    return editing->editTargetFor(item, false)->frame;
  }
};

// One image in the middle of the canvas on track "v1". The width is a fraction of the canvas
// width, so 0.3 gives 108 px.
ReelComposition oneImage(double width = 0.3) {
  ReelComposition composition = trackedComposition();
  composition.images = std::vector<ImageOverlay>{imageAt("img", "v1", 0.5, 0.5, width)};
  return composition;
}

ReelComposition captions(std::vector<CaptionLine> lines) {
  ReelComposition composition;
  composition.captions.enabled = true;
  composition.captions.lines = std::move(lines);
  return composition;
}

// The first press on a segment that is not selected starts no drag. Once it is selected, a press
// does move it, as PositionsStopAtTheirLimits relies on.
TEST(CanvasEditing, APressOnASegmentOnlySelectsIt) {
  EditingBench bench({}, {seg("s1", 0, 5000)});
  EXPECT_FALSE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, false));
  EXPECT_EQ(bench.controller().primarySelection(), (SelectedItem{SelectionKind::segment, "s1"}));
  EXPECT_EQ(bench.controller().undoCount(), 0u);
  EXPECT_FALSE(bench.controller().gestureKey());
}

TEST(CanvasEditing, APressOnAnOverlaySelectsAndMovesIt) {
  EditingBench bench(oneImage());
  // The count is shared by all editors in the process, so the expected key is built from its value
  // before the press: with 7 drags so far it is "canvas-move-img-8".
  const int64_t before = CanvasEditing::dragCount();
  ASSERT_TRUE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, false));
  EXPECT_EQ(bench.controller().primarySelection(), (SelectedItem{SelectionKind::image, "img"}));
  EXPECT_EQ(bench.editing->dragKey(), "canvas-move-img-" + std::to_string(before + 1));
  EXPECT_EQ(bench.controller().gestureKey(), bench.editing->dragKey());
  // 36 px of 360 is 0.1 and 20 px of 640 is 0.03125, so the image goes from (0.5, 0.5) to (0.6,
  // 0.53125).
  bench.editing->updateDrag(layer(kEditW / 2 + 36, kEditH / 2 + 20));
  bench.editing->endDrag();
  EXPECT_NEAR(bench.composition().images[0].x, 0.6, 1e-9);
  EXPECT_NEAR(bench.composition().images[0].y, 0.5 + 20 / kEditH, 1e-9);
  EXPECT_EQ(bench.controller().undoCount(), 1u);
  EXPECT_FALSE(bench.controller().gestureKey());
}

// Both images are centred, "img" 108 px wide and "top" 36 px. A corner of "img" is a handle while
// it is selected, and a tap there must keep that selection.
TEST(CanvasEditing, ATapOnAHandleKeepsTheSelection) {
  ReelComposition composition = oneImage();
  composition.images = std::vector<ImageOverlay>{imageAt("img", "v1", 0.5, 0.5, 0.3),
                                                 imageAt("top", "v2", 0.5, 0.5, 0.1)};
  EditingBench bench(composition);
  bench.select(SelectionKind::image, "img");
  const CanvasItemFrame frame = bench.frameOf({SelectionKind::image, "img"});
  bench.editing->selectAt(layer(frame.corners()[2]));
  EXPECT_EQ(bench.controller().primarySelection(), (SelectedItem{SelectionKind::image, "img"}));
  // Inside the frame the hit test runs again and finds the item above.
  bench.editing->selectAt(layer(kEditW / 2, kEditH / 2));
  EXPECT_EQ(bench.controller().primarySelection(), (SelectedItem{SelectionKind::image, "top"}));
  // This reel has no segment, so the corner of the canvas hits nothing and the tap clears the
  // selection.
  bench.editing->selectAt(layer(5, 5));
  EXPECT_FALSE(bench.controller().primarySelection());
}

TEST(CanvasEditing, ACaptionLineMovesAloneOrWithShiftTheWholeTrack) {
  // This line has a y of its own and shows only from 6000 ms, so it is off screen at the preview
  // time of 1000 ms. The shift drag has to move it all the same.
  CaptionLine own = captionAt("l2", {"later"});
  own.start = 6000;
  own.end = 7000;
  own.y = 0.3;
  EditingBench bench(captions({captionAt("l1", {"hello", "there"}), own}), {seg("s1", 0, 8000)});
  bench.select(SelectionKind::captions, "l1");
  const CanvasPoint start{kEditW / 2, 0.72 * kEditH};

  // The line starts at the track's y of 0.72. Moving by 36 and -64 px adds 0.1 to x and takes 0.1
  // from y, stored on the line itself; the track keeps 0.72.
  ASSERT_TRUE(bench.drag(start, {start.x + 36, start.y - 64}));
  const CaptionTrack& alone = bench.composition().captions;
  EXPECT_NEAR(*(*alone.lines)[0].y, 0.62, 1e-9);
  EXPECT_NEAR(*(*alone.lines)[0].x, 0.6, 1e-9);
  EXPECT_EQ(alone.y, 0.72);
  EXPECT_FALSE((*alone.lines)[0].style);

  // Undoing takes the line's own position away again, so the next drag finds it back at 0.72 and
  // can show that shift gives it none.
  bench.controller().undo();
  ASSERT_TRUE(bench.drag(start, {start.x, start.y - 64}, /*shift=*/true));
  const CaptionTrack& whole = bench.composition().captions;
  // With shift the track goes from 0.72 to 0.62. The first line still follows the track without a
  // y of its own, while the second has its own y shifted by the same amount, from 0.3 to 0.2.
  EXPECT_NEAR(whole.y, 0.62, 1e-9);
  EXPECT_FALSE((*whole.lines)[0].y);
  EXPECT_NEAR(*(*whole.lines)[1].y, 0.2, 1e-9);
  EXPECT_TRUE(whole.edited);
}

TEST(CanvasEditing, PositionsStopAtTheirLimits) {
  CaptionLine line = captionAt("l1", {"hello"});
  ReelComposition composition = captions({line});
  // captions() sets no tracks, but the image below needs "v1".
  composition.tracks = trackedComposition().tracks;
  composition.images = std::vector<ImageOverlay>{imageAt("img", "v1", 0.8, 0.3, 0.1)};
  EditingBench bench(composition, {seg("s1", 0, 5000)});

  bench.select(SelectionKind::captions, "l1");
  ASSERT_TRUE(bench.drag({kEditW / 2, 0.72 * kEditH}, {kEditW / 2, -2000}));
  EXPECT_EQ((*bench.composition().captions.lines)[0].y, 0.05);
  // The first drag left the caption at its upper limit, so the second has to grab it there, at y =
  // 32 px.
  ASSERT_TRUE(bench.drag({kEditW / 2, 0.05 * kEditH}, {kEditW / 2, 5000}));
  EXPECT_EQ((*bench.composition().captions.lines)[0].y, 0.95);

  bench.select(SelectionKind::image, "img");
  ASSERT_TRUE(bench.drag({0.8 * kEditW, 0.3 * kEditH}, {5000, -5000}));
  EXPECT_EQ(bench.composition().images[0].x, 1);
  EXPECT_EQ(bench.composition().images[0].y, 0);

  bench.select(SelectionKind::segment, "s1");
  // The segment is selected beforehand because a first press would only select it. The start point
  // (90, 160) is clear of the caption, now at y = 608, and of the image, now centred on the top
  // right corner.
  ASSERT_TRUE(bench.drag({kEditW / 4, kEditH / 4}, {-5000, 5000}));
  EXPECT_EQ(bench.composition().segmentSettings("s1").offsetX, -0.5);
  EXPECT_EQ(bench.composition().segmentSettings("s1").offsetY, 0.5);
}

TEST(CanvasEditing, ScalingStopsAndReadsOutByItsKind) {
  ReelComposition composition = oneImage();
  TextOverlay keyed = textAt("keyed", "Keyed", 0.5, 0.2, 72);
  // Both keyframes hold the same values, so the text stands still and a change of scale can come
  // only from the drag.
  keyed.keyframes = KeyframeList{{.time = 0, .x = 0.5, .y = 0.2, .width = 1},
                                 {.time = 4000, .x = 0.5, .y = 0.2, .width = 1}};
  composition.texts = std::vector<TextOverlay>{textAt("plain", "Plain", 0.5, 0.8, 40), keyed};
  EditingBench bench(composition);
  // Grabs a corner and moves it along the line from the frame's centre, so the pointer's distance
  // from the centre grows by exactly the factor. The frame is read anew on each call because an
  // earlier call may have resized the item.
  const auto scaleBy = [&](const SelectedItem& item, double factor) {
    bench.controller().select(item);
    const CanvasItemFrame frame = bench.frameOf(item);
    const CanvasPoint corner = frame.corners()[2];
    const CanvasPoint to{frame.centre.x + (corner.x - frame.centre.x) * factor,
                         frame.centre.y + (corner.y - frame.centre.y) * factor};
    EXPECT_TRUE(bench.editing->beginDrag(layer(corner), false, false));
    EXPECT_EQ(bench.editing->dragMode(), CanvasDragMode::scale);
    bench.editing->updateDrag(layer(to));
    const std::string readout = bench.editing->readout().value_or("");
    bench.editing->endDrag();
    return readout;
  };
  // 0.3 times 100 would be 30, so the width stops at 3 and reads "300 %".
  EXPECT_EQ(scaleBy({SelectionKind::image, "img"}, 100), "300 %");
  EXPECT_EQ(bench.composition().images[0].width, 3);
  // Starting from the width 3 left by the call above, the corner lies 540 px from the centre on
  // both axes, outside the layer, and can still be grabbed. 3 times 0.001 is 0.003, which stops at
  // 0.05.
  EXPECT_EQ(scaleBy({SelectionKind::image, "img"}, 0.001), "5 %");
  EXPECT_EQ(bench.composition().images[0].width, 0.05);
  // A text without keyframes changes its font size, 40 * 1.2 = 48, and reads out that size instead
  // of a percentage.
  EXPECT_EQ(scaleBy({SelectionKind::text, "plain"}, 1.2), "48");
  EXPECT_NEAR(bench.composition().texts[0].style.size, 48, 1e-9);
  // A text with keyframes changes its animated scale from 1 to 1.2 and keeps the style size of 72.
  EXPECT_EQ(scaleBy({SelectionKind::text, "keyed"}, 1.2), "120 %");
  EXPECT_NEAR(bench.composition().texts[1].transformAt(1000).scale, 1.2, 1e-9);
  EXPECT_EQ(bench.composition().texts[1].style.size, 72);
}

TEST(CanvasEditing, RotationSnapsToQuarterTurns) {
  struct Case {
    double turn;
    double result;
  };
  // Angles 2 and 3 degrees from a quarter turn snap, 5 degrees does not. 183 also shows the
  // wrapping: it is the same as -177, which snaps to -180.
  for (const Case& c : std::vector<Case>{{88, 90}, {95, 95}, {183, -180}, {-2, 0}}) {
    SCOPED_TRACE(c.turn);
    EditingBench bench(oneImage());
    bench.select(SelectionKind::image, "img");
    const CanvasItemFrame frame = bench.frameOf({SelectionKind::image, "img"});
    const CanvasPoint handle =
        rotationHandlePosition(frame, kCanvasRect, {kEditW + 40, kEditH + 20});
    ASSERT_TRUE(bench.editing->beginDrag(layer(handle), false, false));
    ASSERT_EQ(bench.editing->dragMode(), CanvasDragMode::rotate);
    // The handle lies straight below the centre; turn the pointer around it.
    const double angle = (90 + c.turn) * std::numbers::pi / 180;
    // With y pointing down, the handle below the centre lies at 90 degrees and a positive turn
    // goes clockwise on screen. The radius of 80 px equals the handle's distance: half of 108 px
    // plus 26.
    bench.editing->updateDrag(
        layer(frame.centre.x + 80 * std::cos(angle), frame.centre.y + 80 * std::sin(angle)));
    EXPECT_NEAR(bench.composition().images[0].rotation, c.result, 1e-9);
    // The turn of -2 must read "0°", without a minus sign.
    EXPECT_EQ(bench.editing->readout(), std::to_string(int(c.result)) + "°");
    bench.editing->endDrag();
  }
}

TEST(CanvasEditing, ACaptionSnapsToTheSafeZoneOfAReel) {
  EditingBench bench(captions({captionAt("l1", {"hello"})}), {seg("s1", 0, 5000)});
  bench.select(SelectionKind::captions, "l1");
  const CanvasItemFrame frame = bench.frameOf({SelectionKind::captions, "l1"});
  const double half = frame.size.height / 2;
  // 0.12 * 640 is 76.8 px.
  const double safeTop = 0.12 * kEditH;
  // Dropped with its top edge 5 px below the 12 % line.
  ASSERT_TRUE(bench.editing->beginDrag(layer(frame.centre), false, false));
  // The drag began at the frame's centre, so the pointer position is where the centre would go
  // without snapping. The top edge would then lie at 81.8 px and is pulled up to 76.8.
  bench.editing->updateDrag(layer(frame.centre.x, safeTop + half + 5));
  const CanvasOverlayView view = bench.editing->overlayView();
  ASSERT_TRUE(view.safeZone);
  EXPECT_NEAR(view.safeZone->top, safeTop, 1e-9);
  EXPECT_NEAR(view.safeZone->left, 0.06 * kEditW, 1e-9);
  // The guide is given in canvas coordinates, without the 10 px by which the canvas is set down in
  // the layer.
  EXPECT_EQ(bench.editing->horizontalGuides(), std::vector<double>{safeTop});
  EXPECT_NEAR(*(*bench.composition().captions.lines)[0].y, (safeTop + half) / kEditH, 1e-9);
  bench.editing->endDrag();
  EXPECT_FALSE(bench.editing->overlayView().safeZone);
  EXPECT_TRUE(bench.editing->horizontalGuides().empty());
}

// The canvas rectangle is still 360 x 640 here, so it is the reel's aspect that keeps the zone
// away, not the shape of the canvas.
TEST(CanvasEditing, ASquareReelDrawsNoSafeZone) {
  EditingBench bench(captions({captionAt("l1", {"hello"})}), {seg("s1", 0, 5000)},
                     ReelAspect::square1x1);
  bench.select(SelectionKind::captions, "l1");
  ASSERT_TRUE(bench.editing->beginDrag(layer(kEditW / 2, 0.72 * kEditH), false, false));
  EXPECT_FALSE(bench.editing->overlayView().safeZone);
}

ReelComposition reframed(const std::string& segmentId) {
  ReelComposition composition;
  SegmentSettings settings;
  settings.reframe = ReframeSettings{.mode = ReframeMode::manual};
  // The settings come back in a new composition, so the result has to be returned; the local one
  // is not the place to look for them.
  return composition.withSegmentSettings(segmentId, settings);
}

TEST(CanvasEditing, AnAltDragOnMediaNoWiderThanTheCanvasIsAPlainPress) {
  EditingBench bench(reframed("s1"), {seg("s1", 0, 5000, SegmentType::clip, "tall")});
  // 1080 / 1920 is 0.5625, the same as 360 / 640, so the picture has no hidden width to shift and
  // alt falls back to moving.
  bench.reel.addAsset("tall", 1080, 1920);
  bench.editing->setInputs(bench.inputs());
  bench.select(SelectionKind::segment, "s1");
  ASSERT_TRUE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, /*altHeld=*/true));
  EXPECT_EQ(bench.editing->dragMode(), CanvasDragMode::move);
  EXPECT_TRUE(bench.editing->dragKey().starts_with("canvas-move-s1-"));
  bench.editing->endDrag();
}

TEST(CanvasEditing, ACropFollowsThePointerOneToOne) {
  EditingBench bench(reframed("s1"), {seg("s1", 0, 5000, SegmentType::clip, "wide")});
  // 1920 / 1080 is wider than the canvas, so part of the picture lies outside the crop window and
  // alt can shift it.
  bench.reel.addAsset("wide", 1920, 1080);
  bench.editing->setInputs(bench.inputs());
  bench.select(SelectionKind::segment, "s1");
  ASSERT_TRUE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, /*altHeld=*/true));
  EXPECT_EQ(bench.editing->dragMode(), CanvasDragMode::crop);
  EXPECT_TRUE(bench.editing->dragKey().starts_with("canvas-crop-s1-"));
  bench.editing->updateDrag(layer(kEditW / 2 + 10, kEditH / 2));
  const auto& keys = bench.composition().segmentSettings("s1").reframe->keyframes;
  // The settings started without keyframes; the drag stores its crop centre as one at the preview
  // time.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].time, 1000);
  // The crop window shows G of the picture's width; the picture is drawn
  // kEditW / G wide, and its left edge lies at -centre x (1 - G) of that width.
  const double g = (kEditW / kEditH) / (1920.0 / 1080.0);
  // g is 0.3164, so the picture is drawn 1137.8 px wide and 777.8 px of it are hidden. A shift of
  // 10 px to the right lowers the centre by 10 / 777.8, from 0.5 to 0.4871, hence the readout of
  // 49%.
  const double pictureShift = (0.5 - keys[0].x) * (1 - g) * (kEditW / g);
  EXPECT_NEAR(pictureShift, 10, 1e-9);
  EXPECT_EQ(bench.editing->readout(), "49%");
  bench.editing->endDrag();
}

TEST(CanvasEditing, OneDragIsOneUndoStepHoweverLongItLasts) {
  EditingBench bench(oneImage());
  bench.select(SelectionKind::image, "img");
  ASSERT_TRUE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, false));
  for (int step = 1; step <= 3; ++step) {
    // 900 ms pass before each move, yet the edits stay one step because they share the drag's key
    // and not because they follow quickly.
    bench.reel.clock->advance(900);
    bench.editing->updateDrag(layer(kEditW / 2 + 10 * step, kEditH / 2));
  }
  bench.editing->endDrag();
  EXPECT_EQ(bench.controller().undoCount(), 1u);
  // The key can still be read after endDrag; it changes with the next drag.
  const std::string firstKey = bench.editing->dragKey();

  ASSERT_TRUE(bench.drag({kEditW / 2 + 30, kEditH / 2}, {kEditW / 2 + 40, kEditH / 2}));
  EXPECT_NE(bench.editing->dragKey(), firstKey);
  EXPECT_EQ(bench.controller().undoCount(), 2u);
  // The first undo takes back only the second drag, leaving the 30 px of the first; the second one
  // returns to exactly 0.5.
  bench.controller().undo();
  EXPECT_NEAR(bench.composition().images[0].x, 0.5 + 30 / kEditW, 1e-9);
  bench.controller().undo();
  EXPECT_EQ(bench.composition().images[0].x, 0.5);
}

TEST(CanvasEditing, DisposalMidDragLeavesNoGestureKey) {
  EditingBench bench(oneImage());
  ASSERT_TRUE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, false));
  EXPECT_TRUE(bench.controller().gestureKey());
  // Destroyed without endDrag, the editor has to clear the key itself, or the controller would go
  // on holding the key of a drag that no longer exists.
  bench.editing.reset();
  EXPECT_FALSE(bench.controller().gestureKey());
}

TEST(CanvasEditing, ItemsOnLockedTracksAreNotEdited) {
  ReelComposition composition = oneImage();
  composition.tracks = std::vector<Track>{{.id = "v1", .kind = TrackKind::video, .locked = true}};
  EditingBench bench(composition);
  // Selected through the controller, because a press cannot pick an item on a locked video track.
  // Being selected must not make it editable either.
  bench.select(SelectionKind::image, "img");
  EXPECT_FALSE(bench.editing->editTargetFor(bench.controller().primarySelection(), false));
  EXPECT_FALSE(bench.editing->beginDrag(layer(kEditW / 2, kEditH / 2), false, false));
}

TEST(CanvasEditing, ASecondaryTapSelectsAndOpensTheMenu) {
  EditingBench bench(oneImage());
  std::optional<CanvasPoint> openedAt;
  CanvasEditing::Inputs inputs = bench.inputs();
  inputs.onCanvasMenu = [&](CanvasPoint global) { openedAt = global; };
  bench.editing->setInputs(inputs);
  // The first point is looked up in the layer and the second is handed to the callback unchanged.
  // Nothing lies at (5, 5), so the menu stays closed.
  bench.editing->openContextMenuAt(layer(5, 5), {1, 2});
  EXPECT_FALSE(openedAt);
  bench.editing->openContextMenuAt(layer(kEditW / 2, kEditH / 2), {300, 400});
  EXPECT_EQ(openedAt, (CanvasPoint{300, 400}));
  EXPECT_TRUE(isSelected(bench.controller(), {SelectionKind::image, "img"}));
}

}  // namespace
}  // namespace tandrel
