/*
 * Checks that comparing two editor snapshots names the parts an edit replaced. One controller runs
 * through a list of edits; around each, the snapshot before and the one after are compared, and
 * the raised flags are turned into a string for a readable match. The edits build on each other,
 * so the order of the rows matters: the undo row takes back the split just before it.
 */
#include "timeline/snapshot_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "timeline/item_lookup.h"
#include "timeline/ops/library_items.h"
#include "timeline/ops/split_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::seg;

// Names are joined with single spaces in the order of the table, not in the order of the changes,
// so expected strings must follow it: a split reads "segments settings".
std::string namesOf(const SnapshotChanges& c) {
  std::string names;
  const std::pair<bool, const char*> flags[] = {
      {c.segments, "segments"}, {c.segmentSettings, "settings"},
      {c.gaps, "gaps"},         {c.captions, "captions"},
      {c.texts, "texts"},       {c.images, "images"},
      {c.videos, "videos"},     {c.effects, "effects"},
      {c.audioClips, "audio"},  {c.tracks, "tracks"},
      {c.groups, "groups"},     {c.rest(), "rest"}};
  for (const auto& [on, name] : flags) {
    if (on) names += names.empty() ? name : std::string(" ") + name;
  }
  return names;
}

// Each edit is told by the lists it replaced, and so is its undo; commits
// held together are told as one.
TEST(SnapshotChanges, TellTheListsAnEditReplaced) {
  ReelComposition composition;
  TextOverlay text;
  text.id = "t";
  text.trackId = "text-1";
  text.end = 1000;
  composition.texts = SharedList<TextOverlay>({text});
  composition.tracks = SharedList<Track>({Track{"text-1", TrackKind::text, "Teks 1"}});
  CaptionLine line;
  line.id = "l";
  line.end = 500;
  composition.captions.lines = SharedList<CaptionLine>({line});
  auto controller = testing::makeController({seg("a", 0, 3000), seg("b", 0, 2000)}, composition);
  int ids = 0;
  const MakeId makeId = [&] { return "copy-" + std::to_string(++ids); };

  struct Case {
    const char* name;
    std::function<void()> edit;
    const char* changed;
    bool onlyOverlays;
  };
  const std::vector<Case> cases = {
      {"two copies of a text, held",
       [&] {
         const auto hold = controller->holdNotifications();
         // A copy, not a reference: the first placed copy replaces the text list, and the second
         // call still needs the original's address to be valid.
         const TextOverlay original = controller->composition().texts[0];
         placeItemCopy(*controller, &original, 2000, makeId);
         placeItemCopy(*controller, &original, 4000, makeId);
       },
       "texts", true},
      {"a split", [&] { ASSERT_TRUE(splitSegmentAt(*controller, 1500)); }, "segments settings",
       false},
      {"the split undone", [&] { controller->undo(); }, "segments settings", false},
      {"captions switched on",
       [&] {
         ReelComposition next = controller->composition();
         next.captions.enabled = true;
         controller->commit(std::move(next));
       },
       "captions", false},
      {"a marker",
       [&] {
         ReelComposition next = controller->composition();
         // Markers have no flag of their own in the table above and so count as the rest.
         next.markers = SharedList<int64_t>({500});
         controller->commit(std::move(next));
       },
       "rest", false},
      {"the title",
       [&] {
         Reel reel = controller->reel();
         // The title lives in the reel, but the segment list stays the same, so committing a whole
         // reel must not raise the segments flag.
         reel.title = "another";
         controller->commitReel(std::move(reel));
       },
       "rest", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SnapshotPtr before = controller->currentSnapshot();
    // A failed ASSERT inside an edit leaves just that lambda; the checks below still run and
    // report the row.
    c.edit();
    const SnapshotChanges changes = changesBetween(*before, controller->current());
    EXPECT_EQ(namesOf(changes), c.changed);
    EXPECT_EQ(changes.onlyOverlayItems(), c.onlyOverlays);
    // A snapshot compared with itself must raise nothing, or every listener would see changes
    // after a no-op.
    EXPECT_FALSE(changesBetween(controller->current(), controller->current()).any());
  }
}

}  // namespace
}  // namespace tandrel
