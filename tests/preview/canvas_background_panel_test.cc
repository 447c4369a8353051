/*
 * Covers the canvas background, which can be set for the whole reel and for single segments.
 * canvasBackgroundPanelState turns a composition, a reframe mode and an optional segment id into
 * the rows a panel shows; CanvasBackgroundEdits writes changes back through the timeline
 * controller, where they become undo steps. No id means the reel level. A segment without its own
 * background follows the reel, and a reel without one follows the reframe mode.
 */
#include "preview/canvas_background_panel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_parse.h"
#include "render/segment_framing.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::background;
using testing::makeController;
using testing::seg;
using testing::withOwn;

TEST(CanvasBackgroundPanelTest, ReelDefaultFollowsTheReframeMode) {
  const ReelComposition plain;
  EXPECT_EQ(reelCanvasBackground(plain, ReframeMode::fitBlur), background(CanvasFill::blur));
  // Of the modes tested, only fitBlur defaults to a blurred fill. A background stored on the reel
  // wins over the mode, as the image below shows.
  for (auto mode : {ReframeMode::fitBlack, ReframeMode::center, ReframeMode::autoFace})
    EXPECT_EQ(reelCanvasBackground(plain, mode), background(CanvasFill::color));
  ReelComposition own;
  own.canvasBackground = background(CanvasFill::image, 10, "a.png");
  EXPECT_EQ(reelCanvasBackground(own, ReframeMode::fitBlur), *own.canvasBackground);
}

TEST(CanvasBackgroundPanelTest, StoredFormsReadAsThePanelShowsThem) {
  // Absent fields take defaults: no "b" gives a blur of 45 here and no "f" gives a colour fill. A
  // stored blur of -3 is raised to 0.
  struct Case {
    const char* json;
    CanvasBackground expected;
  } cases[] = {
      {R"({"f":"blur"})", background(CanvasFill::blur, 45)},
      {R"({"b":-3})", background(CanvasFill::color, 0)},
  };
  for (const auto& c : cases) {
    const Json json = parseJsonDocument(c.json);
    const auto read = canvasBackgroundFromJson(&json);
    ASSERT_TRUE(read) << c.json;
    EXPECT_EQ(*read, c.expected) << c.json;
  }
}

TEST(CanvasBackgroundPanelTest, RowsAtSegmentAndReelLevel) {
  ReelComposition composition;
  // A segment without its own background follows the reel.
  auto follows = canvasBackgroundPanelState(composition, ReframeMode::fitBlur, "s1");
  // An empty dropdown value means following the reel, so the blur, image and colour rows stay
  // hidden even though the reel itself is blurred.
  EXPECT_EQ(follows.dropdownValue(), std::nullopt);
  EXPECT_FALSE(follows.showsImageRow());
  EXPECT_FALSE(follows.showsBlurSlider());
  EXPECT_TRUE(follows.showsApplyToAll());
  EXPECT_FALSE(follows.showsColorField());
  EXPECT_EQ(follows.keyPrefix, "canvas-s1");

  // The reel offers apply-to-all only once some segment has its own.
  auto reel = canvasBackgroundPanelState(composition, ReframeMode::fitBlur, std::nullopt);
  EXPECT_EQ(reel.dropdownValue(), CanvasFill::blur);
  EXPECT_TRUE(reel.showsBlurSlider());
  EXPECT_EQ(reel.sliderValue(), 45);
  EXPECT_TRUE(reel.showsColorField());
  EXPECT_FALSE(reel.showsApplyToAll());
  EXPECT_EQ(reel.keyPrefix, "canvas-reel");

  // One segment with its own image is enough for the reel to offer apply-to-all. The mode is now
  // center, so the reel falls back to a colour and loses its slider.
  composition = withOwn(composition, "s2", background(CanvasFill::image, 20, "C:\\pics\\bg.png"));
  reel = canvasBackgroundPanelState(composition, ReframeMode::center, std::nullopt);
  EXPECT_EQ(reel.dropdownValue(), CanvasFill::color);
  EXPECT_FALSE(reel.showsBlurSlider());
  EXPECT_TRUE(reel.showsApplyToAll());

  const auto own = canvasBackgroundPanelState(composition, ReframeMode::center, "s2");
  EXPECT_EQ(own.dropdownValue(), CanvasFill::image);
  EXPECT_TRUE(own.showsImageRow());
  EXPECT_TRUE(own.showsBlurSlider());
  EXPECT_EQ(canvasImageFileName(*own.effective.imagePath), "bg.png");
}

TEST(CanvasBackgroundPanelTest, ImageFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\pics\\bg.png", "bg.png"},
      {"/home/u/bg.jpg", "bg.jpg"},
      {"bg.webp", "bg.webp"},
      {"a/b\\c.png", "c.png"},
  };
  // The name starts after the last separator of either kind, so a path that mixes both still gives
  // "c.png" and not the part after the slash.
  for (const auto& [path, name] : cases) EXPECT_EQ(canvasImageFileName(path), name) << path;
}

TEST(CanvasBackgroundPanelTest, SegmentEditsStoreUnderTheirKeys) {
  auto controller = makeController({seg("s1", 0, 4000), seg("s2", 0, 4000)});
  CanvasBackgroundEdits edits(*controller, "s1");

  // Choosing image without a picture asks for one and changes nothing; a
  // cancelled chooser changes nothing either.
  const auto before = controller->composition();
  // True tells the caller that a picture is still needed; the image fill is stored only once
  // setImage gets a path.
  EXPECT_TRUE(edits.chooseFill(CanvasFill::image));
  edits.setImage(std::nullopt);
  EXPECT_EQ(controller->composition(), before);
  EXPECT_FALSE(controller->canUndo());

  EXPECT_FALSE(edits.chooseFill(CanvasFill::blur));
  // 37.6 rounds to 38, then 37.2 to 37. The undo count of two is one step for choosing blur and
  // one for both slider moves.
  edits.setBlur(37.6);
  edits.setBlur(37.2);  // the same control within the window: one undo step
  EXPECT_EQ(controller->composition().segmentSettings("s1").canvasBackground,
            background(CanvasFill::blur, 37));
  EXPECT_EQ(controller->undoCount(), 2u);
  edits.setBlur(37.6);
  EXPECT_EQ(edits.state().sliderValue(), 38);

  // Giving a path switches the fill to image and keeps the blur of 38. The reel's own background
  // stays unset, because these edits are bound to s1.
  edits.setImage("/pics/bg.png");
  EXPECT_EQ(controller->composition().segmentSettings("s1").canvasBackground,
            background(CanvasFill::image, 38, "/pics/bg.png"));
  EXPECT_FALSE(controller->composition().canvasBackground);

  // "Same as the reel" drops the segment's own background.
  edits.chooseFill(std::nullopt);
  EXPECT_FALSE(controller->composition().segmentSettings("s1").canvasBackground);
}

TEST(CanvasBackgroundPanelTest, ApplyingToAllFromASegmentClearsEveryOwnFill) {
  ReelComposition composition;
  composition = withOwn(composition, "s1", background(CanvasFill::blur, 70));
  composition = withOwn(composition, "s2", background(CanvasFill::color, 10));
  auto controller = makeController({seg("s1", 0, 4000), seg("s2", 0, 4000)}, composition);

  // The blur fill of 70 moves from s1 to the reel, and the own backgrounds go, including the
  // different one on s2. Both segments then follow the reel, so anyOwn is false.
  CanvasBackgroundEdits(*controller, "s1").applyToAll();
  const auto& after = controller->composition();
  EXPECT_EQ(after.canvasBackground, background(CanvasFill::blur, 70));
  for (const char* id : {"s1", "s2"}) EXPECT_FALSE(after.segmentSettings(id).canvasBackground);
  EXPECT_FALSE(canvasBackgroundPanelState(after, ReframeMode::center, std::nullopt).anyOwn);
}

TEST(CanvasBackgroundPanelTest, ReelEditsAndTheBackgroundColour) {
  auto controller = makeController({seg("s1", 0, 4000)});
  CanvasBackgroundEdits edits(*controller, std::nullopt);
  edits.chooseFill(CanvasFill::blur);
  EXPECT_EQ(controller->composition().canvasBackground, background(CanvasFill::blur));
  edits.setBackgroundColor(0xFF112233);
  EXPECT_EQ(controller->composition().backgroundColor, 0xFF112233);
  // Clearing the colour brings back opaque black, 0xFF000000, rather than leaving the composition
  // without one.
  edits.setBackgroundColor(std::nullopt);
  EXPECT_EQ(controller->composition().backgroundColor, 0xFF000000);
  // The reel level cannot follow anything: none is ignored.
  edits.chooseFill(std::nullopt);
  EXPECT_EQ(controller->composition().canvasBackground, background(CanvasFill::blur));
}

}  // namespace
}  // namespace tandrel
