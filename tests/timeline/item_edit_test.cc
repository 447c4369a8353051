/*
 * Opens a controller on the shared board, edits a copy of one item and hands it to commitItemEdit,
 * then reads back the stored item, its linked clip or main-track segment, and the undo count.
 * Timing is the common measure, because video and audio clips name their source position
 * differently. The copy has to be edited before the commit, since the commit is what carries the
 * change into the controller.
 */
#include <gtest/gtest.h>

#include "item_board.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/item_edit.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

using testing::itemBoard;
using testing::openBoard;

// Start, length and source position of a clip.
struct Timing {
  int64_t start = 0;
  int64_t duration = 0;
  int64_t source = 0;
  bool operator==(const Timing&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Timing& t) {
  return out << t.start << "+" << t.duration << " @" << t.source;
}

// The id must name a video or audio clip that exists: the lookup result is dereferenced directly,
// and std::get throws std::bad_variant_access for another kind of item.
Timing timingOf(const TimelineController& controller, const std::string& id) {
  const auto item = findItemById(controller.composition(), id);
  if (const auto* v = std::get_if<const VideoClip*>(&*item)) {
    return {(*v)->start, (*v)->duration, (*v)->sourceIn};
  }
  const AudioClip& a = *std::get<const AudioClip*>(*item);
  return {a.start, a.duration, a.sourceOffset};
}

VideoClip videoV(const TimelineController& controller) {
  return controller.composition().videos[0];
}

TEST(CommitItemEdit, EdgeChangesCarryToLinkedClips) {
  struct Case {
    const char* name;
    std::function<void(VideoClip&)> edit;
    std::function<void(ReelComposition&)> adjust;
    bool linkage = true;
    Timing sound;
  };
  // Puts the sound on the locked track "aL". The list is copied out, changed and assigned back as
  // a whole.
  const auto lockSound = [](ReelComposition& c) {
    auto clips = c.audioClips.toVector();
    clips[0].trackId = "aL";
    c.audioClips = clips;
  };
  const std::vector<Case> cases = {
      {"start trimmed later",
       [](VideoClip& v) {
         // Start, length and source position change together, so the end stays at 3000. The linked
         // sound gets the same shift: 1000+2000 @500 becomes 1400+1600 @900.
         v.start += 400;
         v.duration -= 400;
         v.sourceIn += 400;
       },
       {},
       true,
       {1400, 1600, 900}},
      {"end trimmed earlier", [](VideoClip& v) { v.duration -= 500; }, {}, true, {1000, 1500, 500}},
      {"moved", [](VideoClip& v) { v.start += 500; }, {}, true, {1500, 2000, 500}},
      {"partners keep 200 ms", [](VideoClip& v) { v.duration = 100; }, {}, true, {1000, 200, 500}},
      {"partner on a locked track",
       [](VideoClip& v) { v.start += 500; },
       lockSound,
       true,
       {1000, 2000, 500}},
      {"linkage off", [](VideoClip& v) { v.start += 500; }, {}, false, {1000, 2000, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition board = itemBoard();
    if (c.adjust) c.adjust(board);
    auto controller = openBoard(board);
    controller->setLinkage(c.linkage);
    VideoClip edited = videoV(*controller);
    c.edit(edited);
    commitItemEdit(*controller, edited, "trim-v");
    // The edited clip is stored exactly as given, even at 100 ms; the 200 ms minimum shows up in
    // the linked sound alone.
    EXPECT_EQ(videoV(*controller), edited);
    EXPECT_EQ(timingOf(*controller, "va"), c.sound);
    EXPECT_EQ(controller->undoCount(), 1u);
    controller->undo();
    // The clip and its partner were changed in one step, so a single undo has to bring back both.
    EXPECT_EQ(controller->composition(), board);
  }
}

TEST(CommitItemEdit, ATrimmedSoundKeepsItsFadesWithinItself) {
  auto controller = openBoard();
  AudioClip edited = controller->composition().audioClips[0];
  edited.duration = 250;
  commitItemEdit(*controller, edited, "trim-va");
  const AudioClip& stored = controller->composition().audioClips[0];
  // Each fade is limited to the clip's length on its own, not their sum: both may be 250 in a clip
  // of 250.
  EXPECT_EQ(std::make_pair(stored.fadeIn, stored.fadeOut),
            std::make_pair(int64_t(250), int64_t(250)));
  EXPECT_EQ(timingOf(*controller, "v"), (Timing{1000, 250, 500}));
}

TEST(CommitItemEdit, OneDragIsOneStepAndAMissingItemStillCommits) {
  auto controller = openBoard();
  for (int64_t step : {100, 200, 300}) {
    // Each step starts from the untouched board clip, as a drag measures from where it began. The
    // last one wins, 2000 - 300 = 1700; the steps do not add up to 600.
    VideoClip edited = itemBoard().videos[0];
    edited.duration -= step;
    commitItemEdit(*controller, edited, "trim-v");
  }
  EXPECT_EQ(controller->undoCount(), 1u);
  EXPECT_EQ(videoV(*controller).duration, 1700);

  auto other = openBoard();
  commitItemEdit(*other, EffectClip{.id = "gone", .start = 5}, "trim-gone");
  EXPECT_EQ(other->undoCount(), 1u);
  EXPECT_EQ(other->composition(), itemBoard());
}

TEST(CommitItemEdit, ASoundLinkedToASegmentEditsTheSegment) {
  struct Case {
    const char* name;
    bool magnet;
    std::function<void(AudioClip&)> edit;
    int64_t segmentStart, sourceStart, sourceEnd;
    Timing sound;
  };
  const std::vector<Case> cases = {
      {"end with the magnet: ripple",
       true,
       [](AudioClip& a) { a.duration = 1500; },
       2000,
       0,
       1500,
       {2000, 1500, 0}},
      {"start with the magnet: ripple",
       true,
       [](AudioClip& a) {
         // With the magnet on, the segment stays at 2000 and loses 300 from its source start. The
         // sound was asked to start at 2300 but is put back to 2000 with its segment.
         a.start += 300;
         a.duration -= 300;
       },
       2000,
       300,
       2000,
       {2000, 1700, 300}},
      {"start without the magnet: the segment keeps its place",
       false,
       [](AudioClip& a) {
         // The same edit without the magnet leaves the end at 4000: the segment now starts at 2300
         // and plays source 300..2000.
         a.start += 300;
         a.duration -= 300;
       },
       2300,
       300,
       2000,
       {2300, 1700, 300}},
      {"same length: moves the segment",
       false,
       [](AudioClip& a) { a.start += 400; },
       2400,
       0,
       2000,
       {2400, 2000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = openBoard();
    controller->setMainMagnet(c.magnet);
    AudioClip edited = controller->composition().audioClips[1];
    c.edit(edited);
    commitItemEdit(*controller, edited, "trim-sa", [](const std::string&) { return 2000; });
    EXPECT_EQ(controller->undoCount(), 1u);
    const PlacedSegment* s2 = controller->layout().placementOf("s2");
    EXPECT_EQ(s2->startMs, c.segmentStart);
    EXPECT_EQ(std::make_pair(s2->segment.startMs, s2->segment.endMs),
              std::make_pair(c.sourceStart, c.sourceEnd));
    EXPECT_EQ(timingOf(*controller, "sa"), c.sound);
  }
}

}  // namespace
}  // namespace tandrel
