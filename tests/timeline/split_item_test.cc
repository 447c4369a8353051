/*
 * Checks how a single timeline item is cut in two at a given time. Each case opens a fresh editor
 * on a shared board of items, splits one by id and gives the id for the new second piece; the
 * first piece keeps the old id. The tests then read both pieces from the composition: spans and
 * undo first, then what each kind of item keeps, drops or shifts. Times are in timeline
 * milliseconds, while offsets into the media and keyframe times are relative to the source or the
 * item.
 */
#include <gtest/gtest.h>

#include "item_board.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/split_item.h"

namespace tandrel {
namespace {

using testing::itemBoard;
using testing::openBoard;

std::pair<int64_t, int64_t> spanOf(const TimelineController& controller, const std::string& id) {
  const auto item = findItemById(controller.composition(), id);
  // Stands for a missing item and cannot be mistaken for a real span; the row with the unknown id
  // expects it.
  if (!item) return {-1, -1};
  return {itemStart(*item), itemEnd(*item)};
}

TEST(SplitItem, EveryKindSplitsIntoTwoPiecesOfAtLeast100Ms) {
  using Span = std::pair<int64_t, int64_t>;
  struct Case {
    std::string id;
    int64_t time;
    bool done;
    Span first, second;
  };
  // The item v covers 1000 to 3000. A cut at 1100 or 2900 leaves a piece of exactly 100 ms and
  // passes; 1099 and 2901 would leave 99 ms and are refused. For vlock, 500 lies well inside its
  // span, so its refusal has nothing to do with piece length.
  const std::vector<Case> cases = {
      {"v", 1100, true, {1000, 1100}, {1100, 3000}},
      {"v", 2900, true, {1000, 2900}, {2900, 3000}},
      {"v", 1099, false, {1000, 3000}, {}},
      {"v", 2901, false, {1000, 3000}, {}},
      {"va", 2000, true, {1000, 2000}, {2000, 3000}},
      {"img", 4500, true, {4000, 4500}, {4500, 5000}},
      {"txt", 700, true, {20, 700}, {700, 1500}},
      {"fx1", 600, true, {200, 600}, {600, 1000}},
      {"vlock", 500, false, {20, 1020}, {}},
      {"nope", 500, false, {-1, -1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " at " + std::to_string(c.time));
    auto controller = openBoard();
    EXPECT_EQ(splitItem(*controller, c.id, c.time, "new"), c.done);
    EXPECT_EQ(controller->undoCount(), c.done ? 1u : 0u);
    EXPECT_EQ(spanOf(*controller, c.id), c.first);
    if (c.done) {
      EXPECT_EQ(spanOf(*controller, "new"), c.second);
      controller->undo();
    }
    // Holds for both outcomes: a refused split changed nothing, and a completed one has been
    // undone just above.
    EXPECT_EQ(controller->composition(), itemBoard());
  }
}

TEST(SplitItem, ASoundWithALevelEnvelopeIsNotSplit) {
  ReelComposition board = itemBoard();
  auto clips = board.audioClips.toVector();
  // Two level points are enough to refuse the cut; the same cut at 2000 succeeds in the table
  // above, where the sound is left as the board has it.
  clips[0].volumeKeyframes = {{0, 1}, {500, 0.5}};
  board.audioClips = clips;
  auto controller = openBoard(board);
  EXPECT_FALSE(splitItem(*controller, "va", 2000, "new"));
  EXPECT_EQ(controller->undoCount(), 0u);
}

TEST(SplitItem, TheSecondVideoPieceContinuesTheSourceAndDropsPerClipLooks) {
  ReelComposition board = itemBoard();
  auto videos = board.videos.toVector();
  // This reference stays usable after the assignment below, because the list is copied into the
  // board and not moved. The expected pieces are built from it.
  VideoClip& v = videos[0];
  v.speed = 2;
  v.animationIn = OverlayAnimation::fade;
  v.animationOut = OverlayAnimation::pop;
  v.disabled = true;
  v.chromaKey = ChromaKey{};
  v.mask = PowerWindow{};
  v.reframe = ReframeSettings{};
  v.blend = OverlayBlend::screen;
  v.keyframes = {{.time = 0, .x = 0.1}, {.time = 500, .x = 0.9}};
  board.videos = videos;
  auto controller = openBoard(board);
  ASSERT_TRUE(splitItem(*controller, "v", 1300, "new"));

  const VideoClip& first = controller->composition().videos[0];
  // The first piece keeps nearly everything, the mask, key and disabled state included. Only its
  // length and its closing animation change, since the item's real end now belongs to the second
  // piece.
  VideoClip expectedFirst = v;
  expectedFirst.duration = 300;
  expectedFirst.animationOut = OverlayAnimation::none;
  EXPECT_EQ(first, expectedFirst);

  const VideoClip& second = controller->composition().videos.back();
  VideoClip expectedSecond = v;
  expectedSecond.id = "new";
  expectedSecond.start = 1300;
  expectedSecond.duration = 1700;
  // The clip starts at 500 in its source. The first piece lasts 300 ms at speed 2 and so uses up
  // 600 ms of source, which makes the second start at 1100.
  expectedSecond.sourceIn = 500 + 600;
  // Keyframe times count from the piece's start, so both move back by 300 ms. The one that becomes
  // negative is kept: without it the motion would have no starting point to continue from at the
  // cut.
  expectedSecond.keyframes = {{.time = -300, .x = 0.1}, {.time = 200, .x = 0.9}};
  expectedSecond.animationIn = OverlayAnimation::none;
  expectedSecond.disabled = false;
  expectedSecond.chromaKey.reset();
  expectedSecond.mask.reset();
  expectedSecond.reframe.reset();
  // The new link is the old one with the cut time added, so it no longer ties this piece to the
  // first half's partner.
  expectedSecond.linkId = "K@1300";
  EXPECT_EQ(second, expectedSecond);
}

TEST(SplitItem, LinkedPartnersSplitAtOneTimeStayLinkedPairwise) {
  auto controller = openBoard();
  // The picture and its sound are split by separate calls that know nothing of each other. They
  // meet again because both derive the same link from K and the time 2000; cuts at different times
  // would give different links.
  ASSERT_TRUE(splitItem(*controller, "v", 2000, "v2"));
  ASSERT_TRUE(splitItem(*controller, "va", 2000, "va2"));
  EXPECT_EQ(controller->undoCount(), 2u) << "a split never coalesces";
  const ReelComposition& c = controller->composition();
  EXPECT_EQ(c.videos.back().linkId, "K@2000");
  EXPECT_EQ(c.audioClips.back().linkId, "K@2000");
  EXPECT_EQ(c.videos[0].linkId, "K");
  EXPECT_EQ(c.audioClips[0].linkId, "K");
  EXPECT_EQ(controller->linkedItemIds("v"), std::vector<std::string>{"va"});
  EXPECT_EQ(controller->linkedItemIds("v2"), std::vector<std::string>{"va2"});
}

TEST(SplitItem, SoundPiecesKeepTheirOuterFadesWithinThemselves) {
  struct Case {
    int64_t fadeIn, fadeOut, time;
    int64_t firstFadeIn, secondFadeOut;
  };
  // The sound runs from 1000 to 3000. A cut at 1200 leaves a first piece of 200 ms, so its 1500 ms
  // fade-in shrinks to 200, while the 1800 ms fade-out just fits the second. A cut at 2800 turns
  // this round.
  const std::vector<Case> cases = {
      {300, 300, 2000, 300, 300},
      {1500, 1800, 1200, 200, 1800},
      {1500, 1800, 2800, 1500, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    ReelComposition board = itemBoard();
    auto clips = board.audioClips.toVector();
    clips[0].fadeIn = c.fadeIn;
    clips[0].fadeOut = c.fadeOut;
    clips[0].remixPieces = {{0, 400}};
    board.audioClips = clips;
    auto controller = openBoard(board);
    ASSERT_TRUE(splitItem(*controller, "va", c.time, "new"));
    const AudioClip& first = controller->composition().audioClips[0];
    const AudioClip& second = controller->composition().audioClips.back();
    // The inner edges get no fade, so the level does not dip at the cut.
    EXPECT_EQ(std::make_pair(first.fadeIn, first.fadeOut),
              std::make_pair(c.firstFadeIn, int64_t(0)));
    EXPECT_EQ(std::make_pair(second.fadeIn, second.fadeOut),
              std::make_pair(int64_t(0), c.secondFadeOut));
    // At normal speed the source advances with the timeline: for a cut at 2000 the offset is 500 +
    // 1000 = 1500.
    EXPECT_EQ(second.sourceOffset, 500 + c.time - 1000);
    EXPECT_EQ(first.remixPieces.size(), 1u);
    EXPECT_TRUE(second.remixPieces.empty());
  }
}

TEST(SplitItem, ImageAndTextPiecesStartFreshButKeepTheirLook) {
  ReelComposition board = itemBoard();
  auto images = board.images.toVector();
  images[0].animationIn = OverlayAnimation::slide;
  images[0].animationOut = OverlayAnimation::fade;
  images[0].kenBurns = true;
  images[0].mask = PowerWindow{};
  board.images = images;
  auto texts = board.texts.toVector();
  texts[0].loop = TextLoop::pulse;
  texts[0].animation = TextAnimation::fade;
  texts[0].keyframes = {{.time = 100}};
  board.texts = texts;
  auto controller = openBoard(board);
  ASSERT_TRUE(splitItem(*controller, "img", 4400, "img2"));
  ASSERT_TRUE(splitItem(*controller, "txt", 520, "txt2"));
  const ReelComposition& c = controller->composition();
  EXPECT_EQ(c.images[0].animationOut, OverlayAnimation::none);
  EXPECT_EQ(c.images[0].animationIn, OverlayAnimation::slide);
  EXPECT_EQ(c.images[1].animationIn, OverlayAnimation::none);
  EXPECT_EQ(c.images[1].animationOut, OverlayAnimation::fade);
  EXPECT_TRUE(c.images[1].kenBurns);
  // The mask stays with the first piece, while the slow zoom setting is carried over to the
  // second.
  EXPECT_FALSE(c.images[1].mask.has_value());
  EXPECT_TRUE(c.images[0].mask.has_value());
  EXPECT_EQ(c.texts[0].loop, TextLoop::pulse);
  EXPECT_EQ(c.texts[1].loop, TextLoop::none);
  EXPECT_EQ(c.texts[1].animation, TextAnimation::fade);
  // The text starts at 20, so a cut at 520 shifts its keyframe by 500 ms, from 100 to -400.
  EXPECT_EQ(c.texts[1].keyframes[0].time, -400);
  EXPECT_EQ(c.texts[1].text, "Hi");
}

}  // namespace
}  // namespace tandrel
