/*
 * Exercises the track operations: finding free room, choosing or making a track for an item, and
 * adding, deleting, moving and updating tracks. Most tests open an editor on the same four-track
 * composition, run an operation and read back the composition. They also count undo steps, since
 * an operation that changes nothing, one that commits and several that merge into one step must be
 * told apart.
 */
#include <gtest/gtest.h>

#include "edit_fixtures.h"
#include "timeline/ops/tracks.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using namespace testing;
using Kinds = std::vector<TrackKind>;

// v1: video track with a clip at 1000..2000; v2: an empty locked video
// track; st: an empty sticker track; tx: a text track with a text at 0..500.
ReelComposition threeTracks() {
  ReelComposition c;
  c.tracks =
      std::vector<Track>{trackOf("v1", TrackKind::video), trackOf("v2", TrackKind::video, true),
                         trackOf("st", TrackKind::sticker), trackOf("tx", TrackKind::text)};
  // The last two numbers are start and length, so this clip covers 1000..2000.
  c.videos = std::vector<VideoClip>{videoOn("v1", "clip", 1000, 1000)};
  c.texts = std::vector<TextOverlay>{textOn("tx", "title", 0, 500)};
  return c;
}

TEST(Tracks, FreeSpansTouchWithoutColliding) {
  const ReelComposition c = threeTracks();
  struct Case {
    int64_t start, end;
    std::optional<std::string> ignored;
    bool free;
  } cases[] = {
      {0, 1000, {}, true},          {2000, 3000, {}, true}, {999, 1001, {}, false},
      {1500, 1600, {}, false},      {0, 5000, {}, false},   {0, 5000, "clip", true},
      {1200, 1300, "other", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.start) + ".." + std::to_string(k.end));
    EXPECT_EQ(isTrackFree(c, "v1", k.start, k.end, k.ignored), k.free);
  }
  // Items on a track, whatever their kind, in list order.
  ReelComposition mixed = c;
  // The picture lies on a video track, yet the lookup goes by track id and returns it after the
  // clip.
  mixed.images = std::vector<ImageOverlay>{imageOn("v1", "pic", 0, 100)};
  const auto items = itemsOnTrack(mixed, "v1");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(idOf(items[0]), "clip");
  EXPECT_EQ(idOf(items[1]), "pic");
}

TEST(Tracks, TrackForSpanPrefersTheAimedTrackAndNeverTheMainTrack) {
  struct Case {
    const char* name;
    Kinds kinds;
    int64_t start, end;
    std::optional<std::string> preferred;
    std::string chosen;
  } cases[] = {
      {"free preferred", {TrackKind::video, TrackKind::sticker}, 0, 900, "st", "st"},
      {"busy preferred falls to the first fitting",
       {TrackKind::video, TrackKind::sticker},
       1500,
       1800,
       "v1",
       "st"},
      {"locked preferred is passed over", {TrackKind::video}, 0, 500, "v2", "v1"},
      {"preferred of another kind is passed over", {TrackKind::video}, 0, 500, "tx", "v1"},
      {"the main track is never chosen", {TrackKind::video}, 0, 500, "__main__", "v1"},
      {"no preferred: first fitting", {TrackKind::text}, 500, 900, std::nullopt, "tx"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto editor = openEditor({}, threeTracks());
    EXPECT_EQ(trackForSpan(*editor, k.kinds, k.start, k.end, "new", k.preferred), k.chosen);
    // Picking an existing track commits nothing. The id "new" would only be used if a track had to
    // be made.
    EXPECT_EQ(editor->undoCount(), 0u);
  }
}

TEST(Tracks, TrackForSpanMakesATrackAsItsOwnStep) {
  auto editor = openEditor({}, threeTracks());
  // The only video track in reach is busy; the main track stays out of reach
  // even when it is free.
  EXPECT_EQ(trackForSpan(*editor, {TrackKind::video}, 1500, 2500, "fresh", "__main__"), "fresh");
  EXPECT_EQ(editor->undoCount(), 1u);
  const auto made = editor->composition().trackById("fresh");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->kind, TrackKind::video);
  // Two video tracks already exist, the locked one included, so the new one gets number 3.
  EXPECT_EQ(made->name, "Video 3");
  EXPECT_EQ(editor->composition().tracks.back().id, "fresh");
}

TEST(Tracks, NewTrackNumbersCountTheTracksOfTheKind) {
  auto editor = openEditor({});
  addTrack(*editor, TrackKind::video, "a");
  addTrack(*editor, TrackKind::video, "b");
  addTrack(*editor, TrackKind::audio, "c");
  // Only one video track is left when d is added, so its number is 1 + 1 = 2. Names can therefore
  // repeat, and only the id identifies a track.
  deleteTrack(*editor, "a");
  addTrack(*editor, TrackKind::video, "d");
  std::vector<std::string> names;
  for (const Track& t : editor->composition().tracks) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Video 2", "Audio 1", "Video 2"}));
  // Four additions and one deletion, each a step of its own.
  EXPECT_EQ(editor->undoCount(), 5u);
}

TEST(Tracks, DeletingATrackTakesItsItemsAndOneUndoBringsThemBack) {
  ReelComposition c = threeTracks();
  c.images =
      std::vector<ImageOverlay>{imageOn("v1", "pic", 0, 100), imageOn("st", "sticker", 0, 9)};
  // The group joins an item on the deleted track with one on another track, so the test sees
  // whether deletion edits it.
  c.groups = {SharedList<std::string>{"clip", "title"}};
  auto editor = openEditor({seg("s", 0, 1000)}, c);
  // Taken before the deletion, so that a single undo can be compared with the whole earlier state
  // and not just the track list.
  const auto before = editor->currentSnapshot();
  deleteTrack(*editor, "v1");
  EXPECT_FALSE(editor->composition().trackById("v1"));
  // Each entry reads kind:id@track:start. Both the clip and the picture on v1 are gone; items on
  // other tracks stay.
  EXPECT_EQ(itemsText(editor->composition()), "i:sticker@st:0 t:title@tx:0");
  EXPECT_EQ(editor->composition().groups, c.groups);  // groups are left as they are
  editor->undo();
  EXPECT_EQ(editor->current(), *before);
}

TEST(Tracks, MoveTrackLimitsTheIndex) {
  struct Case {
    std::string id;
    int index;
    std::vector<std::string> order;
    size_t steps;
  } cases[] = {
      {"tx", 0, {"tx", "v1", "v2", "st"}, 1},   {"v1", 99, {"v2", "st", "tx", "v1"}, 1},
      {"v1", -3, {"v1", "v2", "st", "tx"}, 1},  {"v2", 2, {"v1", "st", "v2", "tx"}, 1},
      {"none", 0, {"v1", "v2", "st", "tx"}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id + " to " + std::to_string(k.index));
    auto editor = openEditor({}, threeTracks());
    moveTrack(*editor, k.id, k.index);
    std::vector<std::string> order;
    for (const Track& t : editor->composition().tracks) order.push_back(t.id);
    EXPECT_EQ(order, k.order);
    EXPECT_EQ(editor->undoCount(), k.steps);
  }
}

TEST(Tracks, UpdateTrackStoresInPlaceAndCoalescesByKey) {
  auto editor = openEditor({}, threeTracks());
  Track louder = *editor->composition().trackById("st");
  // Three updates with one key, as from dragging a volume control, merge into a single undo step
  // that holds the last value.
  for (double gain : {1.2, 1.5, 1.8}) {
    louder.gain = gain;
    updateTrack(*editor, louder, "mixer-vol-st");
  }
  EXPECT_EQ(editor->composition().tracks[2].gain, 1.8);
  EXPECT_EQ(editor->undoCount(), 1u);

  // The main track is kept outside the tracks list, but goes through the same call. Without a key
  // this update is a second step.
  Track main = editor->composition().mainTrack;
  main.locked = true;
  updateTrack(*editor, main);
  EXPECT_TRUE(editor->composition().mainTrack.locked);

  // An id that matches no track is not added, so updating cannot create tracks.
  updateTrack(*editor, trackOf("ghost", TrackKind::audio));
  EXPECT_FALSE(editor->composition().trackById("ghost"));
  EXPECT_EQ(editor->undoCount(), 3u);  // an unmatched track still commits
}

}  // namespace
}  // namespace tandrel
