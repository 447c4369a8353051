/*
 * Checks copying the look of one timeline item and pasting it onto others. A copy holds either the
 * settings of a segment or the look of a video or image, and a paste reaches only those selected
 * items that take that form. The tests start from a board whose items have distinctive values, so
 * a field that was wrongly kept or overwritten is visible. The paste tests read results back
 * through copyAttributes, so they rely on the copy test.
 */
#include <gtest/gtest.h>

#include "item_board.h"
#include "timeline/ops/item_attributes.h"
#include "timeline/selected_item.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::itemBoard;
using testing::openBoard;

// The board with a styled video "v" and image "img", and segment "s1" with
// settings of its own.
ReelComposition styledBoard() {
  ReelComposition board = itemBoard();
  auto videos = board.videos.toVector();
  // Refers into a local copy of the list, so the changes reach the board only through the
  // assignment to board.videos.
  VideoClip& v = videos[0];
  v.blend = OverlayBlend::screen;
  v.clipEffects = {{EffectType::shake, 0.5}};
  v.x = 0.2;
  v.y = 0.3;
  v.width = 0.4;
  v.rotation = 10;
  v.opacity = 0.6;
  v.scaleY = 1.5;
  v.keyframes = {{.time = 0}};
  board.videos = videos;
  auto images = board.images.toVector();
  ImageOverlay& i = images[0];
  i.blend = OverlayBlend::multiply;
  i.x = 0.7;
  i.width = 0.25;
  i.keyframes = {{.time = 10}};
  board.images = images;
  return testing::withSettings(board, "s1", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.transitionMs = 600;
    s.volume = 0.5;
    s.linkId = "own";
    s.keyframes = {{.time = 0}};
    s.brightness = 0.1;
  });
}

TEST(CopyAttributes, OfSegmentsVideosAndImagesOnly) {
  auto controller = openBoard(styledBoard());
  using K = SelectionKind;
  EXPECT_EQ(copyAttributes(*controller, {K::segment, "s1"}),
            CopiedAttributes(controller->composition().segmentSettings("s1")));
  // s2 has nothing but a link set. Settings are copied whole, link included; what must not travel
  // is held back when pasting.
  EXPECT_EQ(copyAttributes(*controller, {K::segment, "s2"}),
            CopiedAttributes(controller->composition().segmentSettings("s2")));
  // The inner braces hold opacity, rotation, width, x and y in this order, and scaleY follows
  // them.
  EXPECT_EQ(copyAttributes(*controller, {K::video, "v"}),
            CopiedAttributes(ItemAttributes{
                OverlayBlend::screen, {{EffectType::shake, 0.5}}, {0.6, 10, 0.4, 0.2, 0.3}, 1.5}));
  // The board sets only blend, x, width and keyframes on the image, so opacity 1, rotation 0, y
  // 0.5 and scaleY 1 are defaults. The list of clip effects is empty for an image.
  EXPECT_EQ(
      copyAttributes(*controller, {K::image, "img"}),
      CopiedAttributes(ItemAttributes{OverlayBlend::multiply, {}, {1, 0, 0.25, 0.7, 0.5}, 1}));
  // These give no copy: kinds without a look to copy, an id that no video has, and a segment
  // selection without an id.
  for (const SelectedItem& item : std::vector<SelectedItem>{{K::text, "txt"},
                                                            {K::audio, "va"},
                                                            {K::effect, "fx1"},
                                                            {K::captions, {}},
                                                            {K::video, "nope"},
                                                            {K::segment, {}}}) {
    EXPECT_EQ(copyAttributes(*controller, item), std::nullopt) << item.id.value_or("no id");
  }
}

TEST(PasteAttributes, SegmentSettingsKeepTheTargetsTransitionVolumeAndLink) {
  auto controller = openBoard(styledBoard());
  SegmentSettings copied = defaultSegmentSettings();
  copied.contrast = 1.3;
  copied.speed = 2;
  copied.scale = 1.2;
  copied.transition = TransitionType::wipeLeft;
  copied.volume = 2;
  copied.keyframes = {{.time = 50}};
  // Segment settings do not fit the selected video, which is skipped and not counted.
  const int count = pasteAttributes(*controller, copied,
                                    {{SelectionKind::segment, "s1"}, {SelectionKind::video, "v"}});
  EXPECT_EQ(count, 1);
  // Starts from the copied settings and puts back what the target keeps. Defaults in the copy win
  // too, so the brightness 0.1 of s1 is lost. Keyframes come from neither side: the one at 0 in s1
  // and the copied one at 50 are both dropped.
  SegmentSettings expected = copied;
  expected.transition = TransitionType::fade;
  expected.transitionMs = 600;
  expected.volume = 0.5;
  expected.linkId = "own";
  expected.keyframes = {};
  EXPECT_EQ(controller->composition().segmentSettings("s1"), expected);
  EXPECT_EQ(controller->composition().videos, styledBoard().videos);
  EXPECT_EQ(controller->undoCount(), 1u);
}

TEST(PasteAttributes, AnOverlaysLookGoesOntoVideosAndImagesOnly) {
  const ItemAttributes look{
      OverlayBlend::overlay, {{EffectType::glitch, 1}}, {0.9, 5, 0.8, 0.1, 0.2}, 2};
  const ItemAttributes imageLook{OverlayBlend::normal, {}, {1, 0, 0.3, 0.5, 0.5}, 1};
  struct Case {
    const char* name;
    ItemAttributes attributes;
    std::vector<SelectedItem> selection;
    int count;
  };
  using K = SelectionKind;
  const std::vector<Case> cases = {
      {"a mixed selection", look, {{K::segment, "s1"}, {K::video, "v"}, {K::text, "txt"}}, 1},
      {"an image's look removes a video's clip effects", imageLook, {{K::video, "v"}}, 1},
      {"videos and images", look, {{K::video, "v"}, {K::image, "img"}}, 2},
      {"nothing that takes it", look, {{K::audio, "va"}, {K::effect, "fx1"}, {K::text, {}}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = openBoard(styledBoard());
    EXPECT_EQ(pasteAttributes(*controller, c.attributes, c.selection), c.count);
    // Two changed items still make one undo step, and a paste that fits nothing makes none.
    EXPECT_EQ(controller->undoCount(), c.count > 0 ? 1u : 0u);
    const ReelComposition& after = controller->composition();
    EXPECT_EQ(after.texts, styledBoard().texts);
    EXPECT_EQ(after.segmentSettings("s1"), styledBoard().segmentSettings("s1"));
    for (const SelectedItem& s : c.selection) {
      if (s.kind == K::video) {
        const VideoClip& v = after.videos[0];
        EXPECT_EQ(copyAttributes(*controller, s), CopiedAttributes(c.attributes));
        // Keyframes are not part of the copied look, so the comparison above cannot see them. The
        // paste has to remove the one the board put on v.
        EXPECT_TRUE(v.keyframes.empty());
        EXPECT_EQ(v.clipEffects, c.attributes.clipEffects);
      } else if (s.kind == K::image) {
        // An image takes everything except the clip effects, so the glitch in the pasted look must
        // not show up when it is read back.
        ItemAttributes withoutEffects = c.attributes;
        withoutEffects.clipEffects = {};
        EXPECT_EQ(copyAttributes(*controller, s), CopiedAttributes(withoutEffects));
        EXPECT_TRUE(after.images[0].keyframes.empty());
      }
    }
  }
}

}  // namespace
}  // namespace tandrel
