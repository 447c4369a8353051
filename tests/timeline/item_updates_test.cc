/*
 * Checks the operations that change items without moving them: storing an edited item, swapping
 * its source path, toggling its enabled state, and finding the items that use an asset. Expected
 * results are mostly built by applying the same small change to a fresh board and comparing whole
 * compositions, which also catches unwanted changes elsewhere.
 */
#include <gtest/gtest.h>

#include "item_board.h"
#include "timeline/ops/item_updates.h"

namespace tandrel {
namespace {

using testing::itemBoard;
using testing::openBoard;

TEST(UpdateItem, StoresTheItemUnderItsKeyAlsoWhenNoItemHasItsId) {
  auto controller = openBoard();
  TextOverlay text = itemBoard().texts[0];
  // Typing is simulated by three updates under one key; they merge, so one undo would take back
  // the whole word.
  for (const char* words : {"H", "He", "Hey"}) {
    text.text = words;
    updateItem(*controller, text, "text-txt");
  }
  EXPECT_EQ(controller->composition().texts[0].text, "Hey");
  EXPECT_EQ(controller->undoCount(), 1u);

  auto other = openBoard();
  // An unknown id changes nothing in the composition, yet the commit still adds an undo step.
  updateItem(*other, ImageOverlay{.id = "gone"});
  EXPECT_EQ(other->undoCount(), 1u);
  EXPECT_EQ(other->composition(), itemBoard());
}

TEST(ReplaceItemSource, ChangesOnlyThePathOfAVideoOrImage) {
  struct Case {
    std::string id;
    bool done;
  };
  for (const auto& c : std::vector<Case>{
           {"v", true}, {"img", true}, {"txt", false}, {"va", false}, {"nope", false}}) {
    SCOPED_TRACE(c.id);
    auto controller = openBoard();
    EXPECT_EQ(replaceItemSource(*controller, c.id, "/new.file"), c.done);
    EXPECT_EQ(controller->undoCount(), c.done ? 1u : 0u);
    // Starts as the plain board, so for texts, sounds and missing ids the comparison demands that
    // nothing changed.
    ReelComposition expected = itemBoard();
    if (c.id == "v") {
      auto videos = expected.videos.toVector();
      videos[0].path = "/new.file";
      expected.videos = videos;
    } else if (c.id == "img") {
      auto images = expected.images.toVector();
      images[0].path = "/new.file";
      expected.images = images;
    }
    EXPECT_EQ(controller->composition(), expected);
  }
}

std::vector<bool> disabledFlags(const ReelComposition& c) {
  return {c.videos[0].disabled, c.audioClips[0].disabled, c.images[0].disabled,
          c.texts[0].disabled};
}

// A mixed list is switched off as a whole: with just the image off at first, the first toggle
// turns the rest off, and the second finds all off and turns all on. The unknown id "nope" has no
// say in it.
TEST(ToggleItemsEnabled, SwitchesOffUnlessAllAreOff) {
  ReelComposition board = itemBoard();
  auto images = board.images.toVector();
  images[0].disabled = true;
  board.images = images;
  auto controller = openBoard(board);
  const std::vector<std::string> ids = {"v", "va", "img", "txt", "nope"};
  toggleItemsEnabled(*controller, ids);
  EXPECT_EQ(disabledFlags(controller->composition()), (std::vector<bool>{true, true, true, true}));
  toggleItemsEnabled(*controller, ids);
  EXPECT_EQ(disabledFlags(controller->composition()),
            (std::vector<bool>{false, false, false, false}));
  toggleItemsEnabled(*controller, {"fx1", "v"});
  EXPECT_TRUE(controller->composition().videos[0].disabled);
  toggleItemsEnabled(*controller, {"fx1", "v"});
  EXPECT_TRUE(controller->composition().videos[0].disabled)
      << "an effect clip counts as enabled, so the list is switched off again";
  // The toggles do not merge, even with the same ids: four calls make four steps.
  EXPECT_EQ(controller->undoCount(), 4u);
}

TEST(ToggleItemsEnabled, EffectClipsAloneCommitAnUnchangedCompositionAndMissingIdsNothing) {
  auto controller = openBoard();
  toggleItemsEnabled(*controller, {"nope"});
  EXPECT_EQ(controller->undoCount(), 0u);
  toggleItemsEnabled(*controller, {"fx1"});
  EXPECT_EQ(controller->undoCount(), 1u);
  EXPECT_EQ(controller->composition(), itemBoard());
}

// Segments are matched by asset id, the other items by path. Giving the image the video's path
// puts it in the result, ahead of the videos and sounds.
TEST(ItemIdsUsingAsset, SegmentsThenImagesVideosAndSoundsOnce) {
  ReelComposition board = itemBoard();
  auto images = board.images.toVector();
  images[0].path = "/v.mp4";
  board.images = images;
  auto controller = openBoard(board);
  EXPECT_EQ(itemIdsUsingAsset(*controller, "asset", "/v.mp4"),
            (std::vector<std::string>{"s1", "s2", "img", "v", "va"}));
  EXPECT_EQ(itemIdsUsingAsset(*controller, "other", "/l.mp4"), std::vector<std::string>{"vlock"})
      << "items on locked tracks count";

  // Locking the main track drops its segments from the result, unlike items on locked overlay
  // tracks, which still count.
  board.mainTrack.locked = true;
  auto locked = openBoard(board);
  EXPECT_EQ(itemIdsUsingAsset(*locked, "asset", "/v.mp4"),
            (std::vector<std::string>{"img", "v", "va"}));
}

}  // namespace
}  // namespace tandrel
