/*
 * Checks what a commit does to things that depend on the main sequence: a sound linked to a
 * segment, and captions with times of their own. A test edits a copy of the current snapshot and
 * passes it to commitSnapshot, or calls splitSegmentAt, then compares the committed composition
 * with expected times. With commitSnapshot the adjustment happens inside the commit, so the edits
 * change segments, gaps or settings and leave the sound and lines alone, except where a test is
 * about an edit that sets them itself.
 */
#include <gtest/gtest.h>

#include "timeline/ops/split_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

// Holds the timing and link of a sound with a memberwise ==, so that whole lists compare in one
// expectation. Ids and paths are left out, since a split gives the second piece a new id.
struct Clip {
  int64_t start, duration, sourceOffset, fadeIn, fadeOut;
  std::optional<std::string> linkId;
  bool operator==(const Clip&) const = default;
};

std::vector<Clip> clipsOf(const ReelComposition& c) {
  std::vector<Clip> clips;
  for (const AudioClip& a : c.audioClips) {
    clips.push_back({a.start, a.duration, a.sourceOffset, a.fadeIn, a.fadeOut, a.linkId});
  }
  return clips;
}

// One 2000 ms segment "s" with its sound detached as the linked clip "snd".
ReelComposition linkedComposition(const std::function<void(AudioClip&, Track&)>& adjust = {}) {
  ReelComposition c = testing::withSettings({}, "s", [](SegmentSettings& s) { s.linkId = "L"; });
  AudioClip sound{.linkId = "L",
                  .id = "snd",
                  .path = "/s.wav",
                  .trackId = "aud",
                  .start = 0,
                  .duration = 2000,
                  .fadeIn = 100,
                  .fadeOut = 200};
  Track track{.id = "aud", .kind = TrackKind::audio};
  // Must run before the sound and track are copied into the composition, or its changes would be
  // lost. An empty function converts to false and is skipped.
  if (adjust) adjust(sound, track);
  c.audioClips = std::vector<AudioClip>{sound};
  c.tracks = std::vector<Track>{track};
  return c;
}

class LinkedEdits : public ::testing::Test {
 protected:
  void open(ReelComposition c, std::vector<ReelSegment> segments = {seg("s", 0, 2000)}) {
    controller = std::make_unique<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                      EditorSnapshot{reelOf(segments), c},
                                                      std::make_shared<testing::ManualClock>());
  }
  // Needs a split first: the default reel has one segment, so index 1 would be out of range.
  std::string secondPieceId() const { return controller->reel().segments[1].id; }
  std::unique_ptr<TimelineController> controller;
};

// The cut at 800 divides the 2000 ms sound like its segment: 800 ms from offset 0 and 1200 ms from
// offset 800. Each fade stays at its outer end, 100 in on the first piece and 200 out on the
// second, with none at the cut. The new link id "L@800" ties the second sound to the second
// segment and no longer to the first.
TEST_F(LinkedEdits, SplittingASegmentSplitsItsLinkedSound) {
  open(linkedComposition());
  ASSERT_TRUE(splitSegmentAt(*controller, 800));
  const ReelComposition& c = controller->composition();
  EXPECT_EQ(c.segmentSettings("s").linkId, "L");
  EXPECT_EQ(c.segmentSettings(secondPieceId()).linkId, "L@800");
  EXPECT_EQ(clipsOf(c),
            (std::vector<Clip>{{0, 800, 0, 100, 0, "L"}, {800, 1200, 800, 0, 200, "L@800"}}));
  EXPECT_EQ(c.audioClips[0].id, "snd");
  EXPECT_NE(c.audioClips[1].id, "snd");
  EXPECT_EQ(c.audioClips[1].trackId, "aud");
  EXPECT_EQ(c.audioClips[1].path, "/s.wav");
  EXPECT_EQ(controller->undoCount(), 1u);
  EXPECT_EQ(controller->primarySelection(),
            (SelectedItem{SelectionKind::segment, secondPieceId()}));
}

// In these cases the sound remains one 2000 ms clip linked as "L", so it stays tied to the first
// half, while the second half carries a link id that no sound shares.
TEST_F(LinkedEdits, SoundStaysWhereItCannotOrMayNotFollow) {
  struct Case {
    const char* name;
    std::function<void(AudioClip&, Track&)> adjust;
    bool linkage;
  };
  const std::vector<Case> cases = {
      {"linkage off", {}, false},
      {"locked track", [](AudioClip&, Track& t) { t.locked = true; }, true},
      {"remixed sound",
       [](AudioClip& a, Track&) {
         a.remixPieces = {{0, 500}, {900, 1400}};
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(linkedComposition(c.adjust));
    controller->setLinkage(c.linkage);
    const auto before = clipsOf(controller->composition());
    ASSERT_TRUE(splitSegmentAt(*controller, 800));
    EXPECT_EQ(clipsOf(controller->composition()), before);
    EXPECT_EQ(controller->composition().segmentSettings(secondPieceId()).linkId, "L@800")
        << "link ids are renamed whatever happens to the sound";
  }
}

// The trim to 500..2000 alone would give the sound offset 500 and a length of 1500. Because the
// same snapshot also replaces the sound with a louder one, the commit keeps its start, length and
// offset as given.
TEST_F(LinkedEdits, ASoundTheEditChangedItselfIsLeftAsEdited) {
  open(linkedComposition());
  EditorSnapshot next = controller->current();
  next.reel = next.reel.withSegments({seg("s", 500, 2000)});
  AudioClip louder = next.composition.audioClips[0];
  louder.volume = 2;
  next.composition.audioClips = std::vector<AudioClip>{louder};
  controller->commitSnapshot(next);
  EXPECT_EQ(clipsOf(controller->composition()), clipsOf(next.composition));
}

// A trimmed start changes the offset and not the position: with 600 cut off, the segment still
// begins at 0, so the sound does too, 1400 ms long from offset 600. A gap does the reverse and
// moves only the start, to 300.
TEST_F(LinkedEdits, TrimsAndMovesCarryTheSound) {
  struct Case {
    const char* name;
    std::function<void(EditorSnapshot&)> edit;
    Clip expected;
  };
  const std::vector<Case> cases = {
      {"trimmed end",
       [](EditorSnapshot& s) { s.reel = s.reel.withSegments({seg("s", 0, 1500)}); },
       {0, 1500, 0, 100, 200, "L"}},
      {"trimmed start",
       [](EditorSnapshot& s) { s.reel = s.reel.withSegments({seg("s", 600, 2000)}); },
       {0, 1400, 600, 100, 200, "L"}},
      {"moved by a gap",
       [](EditorSnapshot& s) {
         s.composition.gaps = std::map<std::string, int64_t>{{"s", 300}};
       },
       {300, 2000, 0, 100, 200, "L"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(linkedComposition());
    EditorSnapshot next = controller->current();
    c.edit(next);
    controller->commitSnapshot(next);
    EXPECT_EQ(clipsOf(controller->composition()), std::vector<Clip>{c.expected});
  }
}

// The first piece is exactly as long as the fade in, which stays 1500. The second has only 2000 -
// 1500 = 500 ms, so its fade out shrinks from 1900 to 500.
TEST_F(LinkedEdits, APieceNeverKeepsAFadeLongerThanItself) {
  open(linkedComposition([](AudioClip& a, Track&) {
    a.fadeIn = 1500;
    a.fadeOut = 1900;
  }));
  ASSERT_TRUE(splitSegmentAt(*controller, 1500));
  for (const AudioClip& a : controller->composition().audioClips) {
    EXPECT_LE(a.fadeIn, a.duration);
    EXPECT_LE(a.fadeOut, a.duration);
  }
  EXPECT_EQ(clipsOf(controller->composition()),
            (std::vector<Clip>{{0, 1500, 0, 1500, 0, "L"}, {1500, 500, 1500, 0, 500, "L@1500"}}));
}

// Three 1000 ms segments under unsynced caption lines at 100, 1100 and 2100.
class CaptionShift : public ::testing::Test {
 protected:
  CaptionShift() {
    ReelComposition c;
    c.captions.enabled = true;
    c.captions.lines = SharedList<CaptionLine>{{.id = "1", .start = 100, .end = 500},
                                               {.id = "2", .start = 1100, .end = 1500},
                                               {.id = "3", .start = 2100, .end = 2500}};
    controller = std::make_unique<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{reelOf({seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000)}), c},
        std::make_shared<testing::ManualClock>());
  }
  std::vector<int64_t> lineStarts() const {
    std::vector<int64_t> starts;
    for (const auto& l : *controller->composition().captions.lines) starts.push_back(l.start);
    return starts;
  }
  std::unique_ptr<TimelineController> controller;
};

// Lines behind the edited place move by the change in length. With the first segment cut by 500,
// the lines at 1100 and 2100 move to 600 and 1600, while the one at 100 stays. When the middle
// segment is replaced or removed, the line at 1100 inside it stays and only the one at 2100 moves.
// Changed gaps and a new order move no line, and synced captions are left alone too.
TEST_F(CaptionShift, LinesAfterAnEditFollowTheMainSequence) {
  struct Case {
    const char* name;
    std::function<void(EditorSnapshot&)> edit;
    std::vector<int64_t> starts;
  };
  const std::vector<Case> cases = {
      {"trimmed first segment",
       [](EditorSnapshot& s) {
         s.reel = s.reel.withSegments({seg("a", 0, 500), seg("b", 0, 1000), seg("c", 0, 1000)});
       },
       {100, 600, 1600}},
      {"segment added at the start",
       [](EditorSnapshot& s) {
         s.reel = s.reel.withSegments(
             {seg("n", 0, 300), seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000)});
       },
       {400, 1400, 2400}},
      {"middle segment replaced by two shorter ones",
       [](EditorSnapshot& s) {
         s.reel = s.reel.withSegments(
             {seg("a", 0, 1000), seg("x", 0, 200), seg("y", 0, 300), seg("c", 0, 1000)});
       },
       {100, 1100, 1600}},
      {"removed middle segment",
       [](EditorSnapshot& s) {
         s.reel = s.reel.withSegments({seg("a", 0, 1000), seg("c", 0, 1000)});
       },
       {100, 1100, 1100}},
      {"slower last segment",
       [](EditorSnapshot& s) {
         s.composition =
             testing::withSettings(s.composition, "c", [](SegmentSettings& x) { x.speed = 0.5; });
       },
       {100, 1100, 2100}},
      {"changed gaps",
       [](EditorSnapshot& s) {
         s.composition.gaps = std::map<std::string, int64_t>{{"b", 400}};
       },
       {100, 1100, 2100}},
      {"reordered segments",
       [](EditorSnapshot& s) {
         s.reel = s.reel.withSegments({seg("b", 0, 500), seg("a", 0, 1000), seg("c", 0, 1000)});
       },
       {100, 1100, 2100}},
      {"synced captions",
       [](EditorSnapshot& s) {
         s.composition.captions.synced = true;
         s.reel = s.reel.withSegments({seg("a", 0, 500), seg("b", 0, 1000), seg("c", 0, 1000)});
       },
       {100, 1100, 2100}},
      {"lines replaced in the same edit",
       [](EditorSnapshot& s) {
         // toVector gives an equal but separate list, so the commit treats the lines as set by
         // this edit and does not shift them, although no time in them differs.
         s.composition.captions.lines = s.composition.captions.lines->toVector();
         s.reel = s.reel.withSegments({seg("a", 0, 500), seg("b", 0, 1000), seg("c", 0, 1000)});
       },
       {100, 1100, 2100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSnapshot next = controller->current();
    c.edit(next);
    controller->commitSnapshot(next);
    EXPECT_EQ(lineStarts(), c.starts);
    const auto& line = (*controller->composition().captions.lines)[1];
    EXPECT_EQ(line.end - line.start, 400);
    // All cases share the controller made in the constructor, so each edit is taken back before
    // the next one starts.
    controller->undo();
  }
}

}  // namespace
}  // namespace tandrel
