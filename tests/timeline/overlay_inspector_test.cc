/*
 * Runs overlay edits through a timeline controller and checks them in that controller's
 * composition and undo count. An OverlayInspector is made from a controller, an item id and a
 * playhead, and its handlers edit through the controller, so inspectors made for different
 * playheads in one test see each other's changes. The playhead is in timeline time while key times
 * count from the item's start, which is why the tests add or subtract that start. The later tests
 * need no controller: they check the choice lists and their labels, and functions that compute a
 * subtitle, a height or a changed copy from an overlay or style.
 */
#include "timeline/ops/overlay_inspector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captions/caption_style.h"
#include "item_board.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::itemBoard;
using testing::openBoard;

// Keeps the stored order of the keys, so comparing the result checks their sorting as well as
// which keys are left.
std::vector<int64_t> overlayKeyTimes(const KeyframeList& keys) {
  std::vector<int64_t> times;
  for (const Keyframe& k : keys) times.push_back(k.time);
  return times;
}

// Called again after an edit instead of holding on to the reference, as it points into the
// composition the controller had at the time of the call.
const TextOverlay& boardText(const TimelineController& controller) {
  return controller.composition().texts[0];
}

// "txt" (20..1500) with the keys given, times relative to its start.
ReelComposition boardWithTextKeys(KeyframeList keys) {
  // toVector() hands out a changeable copy, so the new keys reach the board only through the
  // assignment back to board.texts.
  ReelComposition board = itemBoard();
  auto texts = board.texts.toVector();
  texts[0].keyframes = std::move(keys);
  board.texts = texts;
  return board;
}

// A toggle first looks for keys close to the playhead: if there are some they go and it returns
// false, otherwise a key is added and it returns true.
TEST(OverlayInspectorToggle, AddsThenRemovesWithinFortyMilliseconds) {
  auto controller = openBoard();
  // The text starts at 20: playhead 520 is 500 into it.
  OverlayInspector at520{*controller, "txt", 520};
  EXPECT_TRUE(at520.toggleKeyframe());
  EXPECT_EQ(overlayKeyTimes(boardText(*controller).keyframes), std::vector<int64_t>{500});
  EXPECT_FALSE(at520.toggleKeyframe());
  EXPECT_TRUE(boardText(*controller).keyframes.empty());
  EXPECT_EQ(controller->undoCount(), 2u) << "each toggle is its own step";

  EXPECT_TRUE(at520.toggleKeyframe());
  // 550 is 530 into the text and so 30 from the key at 500, which is taken out; no second key is
  // added beside it.
  EXPECT_FALSE((OverlayInspector{*controller, "txt", 550}.toggleKeyframe())) << "30 ms after";
  EXPECT_TRUE(boardText(*controller).keyframes.empty());
  EXPECT_TRUE(at520.toggleKeyframe());
  // 561 is 541 into the text. At 41 from the key at 500 it is just out of reach, so both keys
  // stay.
  EXPECT_TRUE((OverlayInspector{*controller, "txt", 561}.toggleKeyframe())) << "41 ms after";
  EXPECT_EQ(overlayKeyTimes(boardText(*controller).keyframes), (std::vector<int64_t>{500, 541}));
  // Two steps from the first pair of toggles and four since: toggles in quick succession on one
  // item are not merged in the undo history.
  EXPECT_EQ(controller->undoCount(), 6u);
}

TEST(OverlayInspectorToggle, RemovesEveryKeyNearThePlayheadNotOnlyTheNearest) {
  // The playhead is 505 into the text, so the keys are 35, 5 and 95 away. The first two are both
  // within 40 and go in one toggle; stopping at the nearest would leave 470 behind.
  auto controller = openBoard(boardWithTextKeys(
      {{.time = 470, .x = 0.1}, {.time = 510, .x = 0.2}, {.time = 600, .x = 0.3}}));
  EXPECT_FALSE((OverlayInspector{*controller, "txt", 20 + 505}.toggleKeyframe()));
  EXPECT_EQ(overlayKeyTimes(boardText(*controller).keyframes), std::vector<int64_t>{600});
}

// Without keys an item is drawn from its own fields, so removing the last key has to write the
// sampled transform into them first, or the item would jump.
TEST(OverlayInspectorToggle, TheLastKeyGoneFreezesWhereTheItemWas) {
  const Keyframe key{.time = 100, .x = 0.3, .y = 0.7, .width = 1.5, .opacity = 0.4, .rotation = 12};
  // A text keeps x, y and rotation; its keyed scale and opacity are gone.
  auto controller = openBoard(boardWithTextKeys({key}));
  // 110 is 10 past the key at 100, near enough to remove it. A single key gives the same values at
  // any time, so the frozen values are the key's own.
  EXPECT_FALSE((OverlayInspector{*controller, "txt", 20 + 110}.toggleKeyframe()));
  const TextOverlay& text = boardText(*controller);
  EXPECT_TRUE(text.keyframes.empty());
  EXPECT_EQ(text.transformAt(130),
            (TransformSample{.opacity = 1, .rotation = 12, .scale = 1, .x = 0.3, .y = 0.7}));

  // An image keeps all five.
  ReelComposition board = itemBoard();
  auto images = board.images.toVector();
  images[0].keyframes = KeyframeList{key};
  board.images = images;
  controller = openBoard(board);
  // The image starts at 4000, so this playhead is 90 into it, 10 before the key.
  EXPECT_FALSE((OverlayInspector{*controller, "img", 4000 + 90}.toggleKeyframe()));
  const ImageOverlay& image = controller->composition().images[0];
  EXPECT_TRUE(image.keyframes.empty());
  // The key's 1.5 width and 0.4 opacity survive here, as an image has fields of its own to hold
  // them.
  EXPECT_EQ(image.transformAt(4090), key.sample());
}

TEST(OverlayInspectorToggle, AddsALinearKeyOfTheTransformOnEveryKeyableKind) {
  for (const std::string id : {"v", "img", "txt"}) {
    SCOPED_TRACE(id);
    auto controller = openBoard();
    OverlayInspector handlers{*controller, id, 1200};
    EXPECT_TRUE(handlers.toggleKeyframe());
    const ReelComposition& c = controller->composition();
    const KeyframeList& keys = id == "v"     ? c.videos[0].keyframes
                               : id == "img" ? c.images[0].keyframes
                                             : c.texts[0].keyframes;
    ASSERT_EQ(keys.size(), 1u);
    const int64_t start = id == "v" ? 1000 : id == "img" ? 4000 : 20;
    // One playhead serves three starts: 1200 is 200 into "v" and 1180 into "txt", but 2800 before
    // "img" begins. That key is stored at -2800, so the toggle does not clamp to the item's span.
    EXPECT_EQ(keys[0].time, 1200 - start);
    EXPECT_TRUE(keys[0].easing.isLinearEquivalent());
  }
}

// For these ids the handlers do nothing and report nothing, so a false from toggleKeyframe can
// also mean that there was no item to key.
TEST(OverlayInspector, ItemsWithoutATransformAreLeftAlone) {
  for (const std::string id : {"va", "fx1", "missing", "s1"}) {
    SCOPED_TRACE(id);
    auto controller = openBoard();
    // Has to be a copy: a reference would follow the controller, and the comparison below would
    // hold whatever the handlers did.
    const ReelComposition before = controller->composition();
    OverlayInspector handlers{*controller, id, 1200};
    EXPECT_FALSE(handlers.toggleKeyframe());
    handlers.setKeyframes(KeyframeList{{.time = 5}}, "k");
    handlers.onFieldChanged(TransformSample{.x = 0.1}, "x");
    EXPECT_EQ(controller->composition(), before);
    // Not even an empty undo step may be left behind by a call that changes nothing.
    EXPECT_EQ(controller->undoCount(), 0u);
  }
}

TEST(OverlayInspector, SetKeyframesSortsAndCommitsUnderTheKey) {
  auto controller = openBoard();
  OverlayInspector handlers{*controller, "img", 4100};
  handlers.setKeyframes(KeyframeList{{.time = 900}, {.time = 100}, {.time = 400}}, "img-curve");
  EXPECT_EQ(overlayKeyTimes(controller->composition().images[0].keyframes),
            (std::vector<int64_t>{100, 400, 900}));
  // Replaces the whole list, so 100, 400 and 900 are gone afterwards. The repeated "img-curve" key
  // folds this commit into the step before it.
  handlers.setKeyframes(KeyframeList{{.time = 300}, {.time = 0}}, "img-curve");
  EXPECT_EQ(overlayKeyTimes(controller->composition().images[0].keyframes),
            (std::vector<int64_t>{0, 300}));
  EXPECT_EQ(controller->undoCount(), 1u) << "one key, one step";
}

TEST(OverlayInspector, FieldChangesCommitUnderTheItemAndField) {
  auto controller = openBoard();
  OverlayInspector handlers{*controller, "img", 4100};
  handlers.onFieldChanged(TransformSample{.opacity = 1, .scale = 0.4, .x = 0.2, .y = 0.5}, "x");
  handlers.onFieldChanged(TransformSample{.opacity = 1, .scale = 0.4, .x = 0.3, .y = 0.5}, "x");
  EXPECT_EQ(controller->undoCount(), 1u);
  // Another field name starts a new undo step, while the two "x" changes above shared one, as
  // successive values of a drag would.
  handlers.onFieldChanged(TransformSample{.opacity = 1, .scale = 0.4, .x = 0.3, .y = 0.6}, "y");
  EXPECT_EQ(controller->undoCount(), 2u);
  const ImageOverlay& image = controller->composition().images[0];
  EXPECT_DOUBLE_EQ(image.x, 0.3);
  EXPECT_DOUBLE_EQ(image.y, 0.6);
  // An image has no separate scale field: the sample's scale of 0.4 is stored as its width.
  EXPECT_DOUBLE_EQ(image.width, 0.4);
  EXPECT_TRUE(image.keyframes.empty());
}

TEST(OverlayChoices, ValuesInOrderWithTheirLabels) {
  // Labels are taken from the current texts when a list is built, so the locale is set first, and
  // the lists are built again after the change to "id" below.
  setCurrentTexts(AppLocalizations::forLocale("en"));
  const auto animations = overlayAnimationChoices();
  ASSERT_EQ(animations.size(), 4u);
  const std::vector<OverlayAnimation> order = {OverlayAnimation::none, OverlayAnimation::fade,
                                               OverlayAnimation::pop, OverlayAnimation::slide};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(animations[i].first, order[i]);
  EXPECT_EQ(animations[0].second, "None");
  EXPECT_EQ(animations[3].second, "Slide");
  EXPECT_EQ(textOverlayAnimationChoices().size(), 6u);
  EXPECT_EQ(textOverlayAnimationChoices()[5].first, TextAnimation::wordPop);
  const auto loops = textLoopChoices();
  ASSERT_EQ(loops.size(), 3u);
  EXPECT_EQ(loops[1], std::make_pair(TextLoop::pulse, std::string("Pulse")));
  setCurrentTexts(AppLocalizations::forLocale("id"));
  EXPECT_EQ(overlayAnimationChoices()[0].second, "Tidak ada");
  EXPECT_EQ(textLoopChoices()[2].second, "Goyang");
}

TEST(OverlayInspectorValues, TextValues) {
  EXPECT_EQ(textOverlaySubtitle("two\nlines\nhere"), "two lines here");

  TextOverlay text = itemBoard().texts[0];
  text.animation = TextAnimation::none;
  EXPECT_FALSE(textAnimationHintShown(text));
  // Keys alone do not bring up the hint. With keys present, a loop or an animation is enough by
  // itself.
  text.keyframes = KeyframeList{{.time = 0}};
  EXPECT_FALSE(textAnimationHintShown(text));
  text.loop = TextLoop::pulse;
  EXPECT_TRUE(textAnimationHintShown(text));
  text.loop = TextLoop::none;
  text.animation = TextAnimation::fade;
  EXPECT_TRUE(textAnimationHintShown(text));

  text.x = 0.9;
  text.rotation = 30;
  const TextOverlay reset = resetTextTransform(text);
  EXPECT_EQ(reset.transformAt(reset.start), (TransformSample{.rotation = 0, .x = 0.5, .y = 0.2}));
  // The keys must go too, since a keyed item would take its transform from them and not from the
  // reset fields.
  EXPECT_TRUE(reset.keyframes.empty());

  CaptionStyle current = captionPresetStyle(CaptionPreset::clean);
  current.size = 40;
  const CaptionStyle preset = captionPresetStyle(CaptionPreset::neon);
  // The size is the one property taken over from the current style; the rest comes from the
  // preset.
  CaptionStyle expected = preset;
  expected.size = 40;
  EXPECT_EQ(presetStyleKeepingSize(preset, current), expected);

  current.size = 100;
  // Size 100 makes 130 units, a factor of 1.3, given as a share of the frame height. A height of 0
  // yields 0, which avoids the division.
  EXPECT_DOUBLE_EQ(textItemHeight(current, 1920), 130.0 / 1920);
  EXPECT_EQ(textItemHeight(current, 0), 0);
}

TEST(OverlayInspectorValues, ImageValues) {
  ReelComposition board = itemBoard();
  ImageOverlay image = board.images[0];
  struct TrackCase {
    std::string trackId;
    bool sticker;
  };
  // What counts is the track the id leads to, so an empty id or one that matches no track gives
  // false rather than an error.
  for (const auto& c : {TrackCase{"st", true}, TrackCase{"v1", false}, TrackCase{"", false},
                        TrackCase{"nowhere", false}}) {
    image.trackId = c.trackId;
    EXPECT_EQ(isStickerOverlay(board, image), c.sticker) << c.trackId;
  }

  image.rotation = 20;
  image.scaleY = 2;
  image.keyframes = KeyframeList{{.time = 0, .x = 0.1}};
  // A placement sets x, y, width and opacity and nothing else: keys, rotation and scaleY pass
  // through unchanged.
  const ImageOverlay corner = withImagePlacement(image, ImagePlacement::corner);
  EXPECT_EQ((std::vector<double>{corner.x, corner.y, corner.width, corner.opacity}),
            (std::vector<double>{0.85, 0.08, 0.18, 0.9}));
  EXPECT_EQ(corner.keyframes, image.keyframes);
  EXPECT_EQ(corner.rotation, 20);
  EXPECT_EQ(corner.scaleY, 2);
  const ImageOverlay full = withImagePlacement(image, ImagePlacement::fullWidth);
  EXPECT_EQ((std::vector<double>{full.x, full.y, full.width, full.opacity}),
            (std::vector<double>{0.5, 0.5, 1.0, 1.0}));

  image.opacity = 0.3;
  image.blend = OverlayBlend::screen;
  // The two flags select separate groups: the first resets place, size, rotation, scaleY and keys,
  // the second opacity and blend. Each call here sets one and checks that the other group is
  // untouched.
  const ImageOverlay transformOnly = resetImageOverlay(image, true, false);
  EXPECT_EQ((std::vector<double>{transformOnly.x, transformOnly.y, transformOnly.width,
                                 transformOnly.rotation, transformOnly.scaleY}),
            (std::vector<double>{0.5, 0.5, 0.3, 0, 1}));
  EXPECT_TRUE(transformOnly.keyframes.empty());
  EXPECT_EQ(transformOnly.opacity, 0.3);
  EXPECT_EQ(transformOnly.blend, OverlayBlend::screen);
  const ImageOverlay compositingOnly = resetImageOverlay(image, false, true);
  EXPECT_EQ(compositingOnly.opacity, 1);
  EXPECT_EQ(compositingOnly.blend, OverlayBlend::normal);
  EXPECT_EQ(compositingOnly.rotation, 20);
  EXPECT_EQ(compositingOnly.keyframes, image.keyframes);

  // Half of 1080 is 540, which is 0.28125 of 1920; the second argument, 2, doubles that to 0.5625
  // of the frame height.
  EXPECT_DOUBLE_EQ(imageItemHeight(0.5, 2, 1080, 1920), 0.5 * 1080 / 1920 * 2);
  EXPECT_EQ(imageItemHeight(0.5, 1, 1080, 0), 0);
}

}  // namespace
}  // namespace tandrel
